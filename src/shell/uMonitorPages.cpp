#include "shell/uMonitorPages.h"

#include "core/uHubHooks.h"
#include "elements/uDrawHelpers.h"
#include "elements/uRibbonButton.h"
#include "files/uProjectGeneral.h"
#include "interfaces/monitor/uCons.h"
#include "interfaces/monitor/uTerm.h"
#include "shell/uMainForm.h"
#include "shell/uStartup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>

// ----------------------------------------------------------- TIndicatorFrame

TIndicatorFrame::TIndicatorFrame(QWidget *around, const char *name)
    : QWidget(around->parentWidget())
{
    setObjectName(QString::fromLatin1(name));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(around->geometry().adjusted(-5, -3, 5, 3));
    show();
    stackUnder(around);
}

void TIndicatorFrame::SetPenColor(TColor c)
{
    if (c == FPen)
        return;
    FPen = c;
    update();
}

void TIndicatorFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(ColorToQColor(FPen));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

namespace
{

// A page form in the working area, filling it, hidden until its tab is
// chosen.
template <class Sheet> Sheet *CreatePage()
{
    QWidget *area = MainForm->Panel1;
    auto *page = new Sheet(area);
    page->setGeometry(0, 0, area->width(), area->height());
    MainForm->Anchor(page, TMainForm::akLeft | TMainForm::akTop | TMainForm::akRight |
                               TMainForm::akBottom);
    page->setFont(MainForm->font());
    page->hide();
    return page;
}

void PaintFrame(TIndicatorFrame *frame, TColor c)
{
    if (frame)
        frame->SetPenColor(c);
}

// The console's project options are its own (they survive a new project).
void BindConsoleOptions(TCons *cons)
{
    TProjectGeneralSettings *g = TProjectGeneralSettings::Instance();
    if (!g)
        return;
    g->ConsoleActive.Get = [cons] { return cons->Active.load(); };
    g->ConsoleActive.Set = [](const bool &b) {
        // The switch's handler stores the flag and repaints the indicator.
        if (MainForm && MainForm->CheckBoxConsActive)
            MainForm->CheckBoxConsActive->setChecked(b);
        if (Cons && Cons->Active.load() != b)
            Cons->SetActive(b);
    };
    g->ConsoleRecActive.Get = [cons] { return cons->RecActive.load(); };
    g->ConsoleRecActive.Set = [](const bool &b) {
        if (MainForm && MainForm->CheckBoxConsRec)
            MainForm->CheckBoxConsRec->setChecked(b);
        if (Cons && Cons->RecActive.load() != b)
            Cons->SetRecActive(b);
    };
    g->ConsoleRecFile.Get = [cons] { return cons->RecFileName; };
    g->ConsoleRecFile.Set = [cons](const std::string &s) { cons->RecFileName = s; };
    g->ConsoleFont.Get = [cons] { return cons->Font(); };
    g->ConsoleFont.Set = [cons](const TDWFont &f) { cons->SetFont(f); };
    g->ConsoleBackColor.Get = [cons] { return cons->BackColor(); };
    g->ConsoleBackColor.Set = [cons](const TColor &c) { cons->SetBackColor(c); };
}

void UnbindConsoleOptions()
{
    if (TProjectGeneralSettings *g = TProjectGeneralSettings::Instance()) {
        g->ConsoleActive = {};
        g->ConsoleRecActive = {};
        g->ConsoleRecFile = {};
        g->ConsoleFont = {};
        g->ConsoleBackColor = {};
    }
}

const bool StepsRegistered = [] {
    AddStartupStep(TStartupPhase::GlobalInit, {15, "terminal page", InitTerminalPage});
    AddStartupStep(TStartupPhase::GlobalInit, {16, "console page", InitConsolePage});
    // After the general section exists, before the main window takes the
    // options that have no owner.
    AddStartupStep(TStartupPhase::GlobalInit, {31, "console options", [] {
                                                   if (Cons)
                                                       BindConsoleOptions(Cons);
                                               }});
    AddStartupStep(TStartupPhase::Done, {3, "monitor and console", MonitorPagesDone});
    return true;
}();

} // namespace

void InitTerminalPage()
{
    delete Term; // a second start-up in the same process
    TMainForm *f = MainForm;
    auto *sheet = CreatePage<TTerminalSheet>();
    f->TerminalSheet = sheet;
    auto *term = new TTerm(sheet);
    term->ActiveBox = f->CheckBox1;
    term->PortChoice = f->ComboPortChoice;
    auto *frame = new TIndicatorFrame(f->CheckBox1, "StatusFrame");
    term->PaintIndicator = [frame = QPointer<TIndicatorFrame>(frame)](TColor c) {
        PaintFrame(frame, c);
    };
    term->Install();
    term->Clear();
    term->UpdateIndicator();

    QObject::connect(f->CheckBox1, &QCheckBox::toggled, sheet, [] {
        HubProcessEvents();
        if (Term)
            Term->Activate();
    });
    QObject::connect(f->ButtonClear, &TRibbonButton::clicked, sheet, [] {
        if (Term)
            Term->Clear();
    });
    QObject::connect(f->ComboPortChoice, &QComboBox::currentIndexChanged, sheet, [] {
        if (Term)
            Term->ActivateAndClear();
    });
    PageHooks.TerminalPageShown = [] {
        if (Term)
            Term->FillPortList();
    };
}

void InitConsolePage()
{
    delete Cons;
    TMainForm *f = MainForm;
    auto *sheet = CreatePage<TConsoleSheet>();
    f->ConsoleSheet = sheet;
    auto *cons = new TCons(sheet);
    cons->DialogParent = f;
    auto *display = new TIndicatorFrame(f->CheckBoxConsActive, "StatusFrame1");
    auto *rec = new TIndicatorFrame(f->CheckBoxConsRec, "StatusFrameConsRec");
    cons->PaintDisplayIndicator = [frame = QPointer<TIndicatorFrame>(display)](TColor c) {
        PaintFrame(frame, c);
    };
    cons->PaintRecIndicator = [frame = QPointer<TIndicatorFrame>(rec)](TColor c) {
        PaintFrame(frame, c);
    };
    QPointer<TColorShape> fontShape = f->ConsFontColor;
    QPointer<TColorShape> backShape = f->ConsBackColor;
    cons->ShowFontColor = [fontShape](TColor c) {
        if (fontShape)
            fontShape->SetBrushColor(c);
    };
    cons->ShowBackColor = [backShape](TColor c) {
        if (backShape)
            backShape->SetBrushColor(c);
    };
    // Show the starting font and colours on the colour fields.
    cons->SetFont(cons->Font());
    cons->SetBackColor(cons->BackColor());
    cons->Install();
    cons->Clear();
    cons->UpdateIndicators();

    QObject::connect(f->CheckBoxConsActive, &QCheckBox::toggled, sheet, [](bool b) {
        if (Cons)
            Cons->SetActive(b);
    });
    QObject::connect(f->CheckBoxConsRec, &QCheckBox::toggled, sheet, [](bool b) {
        if (Cons)
            Cons->SetRecActive(b);
    });
    QObject::connect(f->ButtonClear1, &TRibbonButton::clicked, sheet, [] {
        if (Cons)
            Cons->Clear();
    });
    QObject::connect(f->ConsFontColor, &TColorShape::clicked, sheet, [] {
        if (Cons)
            Cons->ChooseFontColor();
    });
    QObject::connect(f->ConsBackColor, &TColorShape::clicked, sheet, [] {
        if (Cons)
            Cons->ChooseBackColor();
    });
    QObject::connect(f->ButtonConsFont, &TRibbonButton::clicked, sheet, [] {
        if (Cons)
            Cons->ChooseFont();
    });
    QObject::connect(f->ButtonConsFile, &TRibbonButton::clicked, sheet, [] {
        if (Cons)
            Cons->ChooseRecFile();
    });
    PageHooks.ConsolePageShown = [sheet = QPointer<TConsoleSheet>(sheet)] {
        if (sheet) {
            QScrollBar *bar = sheet->Memo1->verticalScrollBar();
            bar->setValue(bar->maximum());
        }
    };
}

void MonitorPagesDone()
{
    UnbindConsoleOptions();
    delete Term;
    delete Cons;
}
