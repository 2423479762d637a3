/*
 * Builds the terminal and console pages in the main window's working area and ties their ribbon
 * controls to the global `Term` and `Cons` objects. The step list registered below runs
 * `InitTerminalPage` and then `InitConsolePage` during global init. It then binds the console's
 * options to the project's general settings, and at the Done phase `MonitorPagesDone` unbinds them
 * and deletes both objects. Ribbon handlers read the globals when they fire, and each connection
 * uses its sheet as context, so it ends when that sheet is destroyed.
 */
#include "shell/uMonitorPages.h"

#include "core/uHubHooks.h"
#include "elements/uColorShapes.h"
#include "elements/uRibbonButton.h"
#include "files/uProjectGeneral.h"
#include "interfaces/monitor/uCons.h"
#include "interfaces/monitor/uTerm.h"
#include "shell/uMainForm.h"
#include "shell/uStartup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace
{

// A page form in the working area, filling it, hidden until its tab is
// chosen.
template <class Sheet> Sheet *CreatePage()
{
    QWidget *area = MainForm->Panel1;
    auto *page = new Sheet(area);
    // The geometry must be set before `Anchor`, which records the distances to the edges at the
    // current size (all zero here), so the page keeps filling `Panel1` as it resizes.
    page->setGeometry(0, 0, area->width(), area->height());
    MainForm->Anchor(page, TMainForm::akLeft | TMainForm::akTop | TMainForm::akRight |
                               TMainForm::akBottom);
    page->setFont(MainForm->font());
    page->hide();
    return page;
}

// The outline around a switch of the ribbon that tells its state (lime on
// and connected, yellow on, grey off): a shape in the page's colour beneath
// the switch.
TColorShape *IndicatorFrame(QWidget *around, const char *name)
{
    // The frame is a sibling of the switch, so the switch's geometry is usable directly. Example:
    // a 100×20 box at (10,10) gets a frame at (5,7) of size 110×26.
    auto *frame = new TColorShape(around->parentWidget());
    frame->setObjectName(QString::fromLatin1(name));
    // Clicks pass through the frame to the switch it surrounds.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->setGeometry(around->geometry().adjusted(-5, -3, 5, 3));
    if (auto *page = qobject_cast<TColorPanel *>(around->parentWidget()))
        frame->SetBrushColor(page->Color());
    frame->SetPenColor(0xB4B4B4);
    frame->show();
    // The switch is painted over the frame, so only the 5/3-pixel margin shows as the outline.
    frame->stackUnder(around);
    return frame;
}

// Paints the outline or the fill of a shape that may be gone.
std::function<void(TColor)> PenOf(TColorShape *shape)
{
    // The `QPointer` turns a callback on a destroyed shape into a no-op instead of a call on a
    // dead widget.
    return [s = QPointer<TColorShape>(shape)](TColor c) {
        if (s)
            s->SetPenColor(c);
    };
}
std::function<void(TColor)> BrushOf(TColorShape *shape)
{
    return [s = QPointer<TColorShape>(shape)](TColor c) {
        if (s)
            s->SetBrushColor(c);
    };
}

// A control's signal runs an operation of the monitor or the console, while
// that object exists.
template <class T, class Sender, class Signal>
void Forward(Sender *sender, Signal signal, QObject *context, T *const *object, void (T::*run)())
{
    // The lambda captures the address of the global pointer, not its value, so each signal reaches
    // whichever object is current then and does nothing while it is null.
    QObject::connect(sender, signal, context, [object, run] {
        if (*object)
            ((*object)->*run)();
    });
}

// The console's project options are its own (they survive a new project).
void BindConsoleOptions(TCons *cons)
{
    TProjectGeneralSettings *g = TProjectGeneralSettings::Instance();
    if (!g)
        return;
    // The getters use the console given at binding, while the setters go through the global
    // `Cons`.
    g->ConsoleActive.Get = [cons] { return cons->Active.load(); };
    // Checking the box fires its `toggled` handler, which already calls `SetActive`. The
    // comparison below catches the case where the box already had that state, emitted nothing, and
    // the console still differs.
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
        // Every option is emptied so the settings no longer hold closures that capture the console
        // about to be deleted.
        g->ConsoleActive = {};
        g->ConsoleRecActive = {};
        g->ConsoleRecFile = {};
        g->ConsoleFont = {};
        g->ConsoleBackColor = {};
    }
}

// Runs once during static initialization of this unit; the flag only forces the registration to
// happen.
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
    // The terminal reads its on/off state and port selection straight from these ribbon controls.
    term->ActiveBox = f->CheckBox1;
    term->PortChoice = f->ComboPortChoice;
    term->PaintIndicator = PenOf(IndicatorFrame(f->CheckBox1, "StatusFrame"));
    term->Install();
    term->Clear();
    term->UpdateIndicator();

    // Pending hub events are processed before `Activate`, and `Term` is read afresh after that
    // call.
    QObject::connect(f->CheckBox1, &QCheckBox::toggled, sheet, [] {
        HubProcessEvents();
        if (Term)
            Term->Activate();
    });
    Forward(f->ButtonClear, &TRibbonButton::clicked, sheet, &Term, &TTerm::Clear);
    // A new port choice both activates the terminal and clears it.
    Forward(f->ComboPortChoice, &QComboBox::currentIndexChanged, sheet, &Term,
            &TTerm::ActivateAndClear);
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
    // Each switch gets its own outline and painter, so the display and recording states are shown
    // separately.
    cons->PaintDisplayIndicator = PenOf(IndicatorFrame(f->CheckBoxConsActive, "StatusFrame1"));
    cons->PaintRecIndicator = PenOf(IndicatorFrame(f->CheckBoxConsRec, "StatusFrameConsRec"));
    cons->ShowFontColor = BrushOf(f->ConsFontColor);
    cons->ShowBackColor = BrushOf(f->ConsBackColor);
    // Show the starting font and colours on the colour fields.
    cons->SetFont(cons->Font());
    cons->SetBackColor(cons->BackColor());
    cons->Install();
    cons->Clear();
    cons->UpdateIndicators();

    // The toggled state is passed on directly, so the console follows the box both for user clicks
    // and for `setChecked` from the option setters.
    QObject::connect(f->CheckBoxConsActive, &QCheckBox::toggled, sheet, [](bool b) {
        if (Cons)
            Cons->SetActive(b);
    });
    QObject::connect(f->CheckBoxConsRec, &QCheckBox::toggled, sheet, [](bool b) {
        if (Cons)
            Cons->SetRecActive(b);
    });
    Forward(f->ButtonClear1, &TRibbonButton::clicked, sheet, &Cons, &TCons::Clear);
    Forward(f->ConsFontColor, &TColorShape::clicked, sheet, &Cons, &TCons::ChooseFontColor);
    Forward(f->ConsBackColor, &TColorShape::clicked, sheet, &Cons, &TCons::ChooseBackColor);
    Forward(f->ButtonConsFont, &TRibbonButton::clicked, sheet, &Cons, &TCons::ChooseFont);
    Forward(f->ButtonConsFile, &TRibbonButton::clicked, sheet, &Cons, &TCons::ChooseRecFile);
    // Keeping the newest console lines visible when the page is shown; skipped once the sheet is
    // gone.
    PageHooks.ConsolePageShown = [sheet = QPointer<TConsoleSheet>(sheet)] {
        if (sheet) {
            QScrollBar *bar = sheet->Memo1->verticalScrollBar();
            bar->setValue(bar->maximum());
        }
    };
}

void MonitorPagesDone()
{
    // Unbinding must come before `delete Cons`, or the settings' getters would still call into the
    // freed console.
    UnbindConsoleOptions();
    delete Term;
    delete Cons;
}
