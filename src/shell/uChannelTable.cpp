/*
 * Builds the list of channels the project's instruments read and send on. TChannelTable owns a
 * scroll area with a content panel holding two title rows. Show compiles the instruments, collects
 * each compiled instrument's input channels and nonzero output channel into two TChSetList lists
 * without duplicates, sorts and stacks them with the output title between, and sizes the content
 * to fit. A row's mouse events call Select and Hover on the table, which keeps the selected row as
 * a guarded pointer and colours the rows. Startup steps create the table once the main form exists
 * and reset it when the program is done.
 */
#include "shell/uChannelTable.h"

#include "core/uTerminal.h"
#include "elements/uDWControls.h"
#include "elements/uDrawHelpers.h"
#include "elements/uDynaFunctionManager.h"
#include "elements/uEditMode.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "elements/uSheet.h"
#include "shell/uMainForm.h"
#include "shell/uStartup.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

std::unique_ptr<TChannelTable> ChannelTable;

namespace
{

constexpr int RowWidth = 400;
constexpr int RowHeight = 25;
// 26 is one row height plus the 1-pixel gap below the title.
constexpr int ListTop = 26;     // first input row, below the input title
constexpr int EmptyBottom = 25; // bottom of an empty input list
constexpr TColor ContainerColor = 0xF0F0F0;

const char *const InputTitleKey = "uchanneltable.schtverwein";
const char *const OutputTitleKey = "uchanneltable.schtverwaus";

QLabel *AddRowLabel(QWidget *row, int width, const QString &text)
{
    auto *l = NewPlainLabel(row, text);
    l->setGeometry(10, 2, width, 20);
    // A click on the label acts on the row.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

TColorPanel *AddTitle(QWidget *parent, const char *name, QLabel *&caption)
{
    auto *title = new TColorPanel(parent, ChRowColor);
    title->setObjectName(QString::fromLatin1(name));
    title->setGeometry(0, 0, RowWidth, RowHeight);
    // The caption label is handed back through `caption` so that LangUpdate can set its text
    // later.
    caption = AddRowLabel(title, 350, QString());
    QFont f = caption->font();
    f.setBold(true);
    caption->setFont(f);
    return title;
}

// The instrument that stands for `e` in the selection: a hidden part stands
// for the instrument that owns it.
TDWElement *SelectionTarget(TDWElement *e)
{
    // A parent that is no TDWElement makes the result null, so nothing is selected for it.
    while (e && e->Embedded)
        e = qobject_cast<TDWElement *>(e->parentWidget());
    return e;
}

} // namespace

// ---- TChannelSet --------------------------------------------------------------

TChannelSet::TChannelSet(QWidget *parent, TChannelTable *table, int channel, TChKind kind)
    : TColorPanel(parent, ChRowColor), Channel(channel), Kind(kind), FTable(table)
{
    setObjectName(QStringLiteral("ChannelSet%1").arg(channel));
    setGeometry(0, 0, RowWidth, RowHeight);
    Label = AddRowLabel(this, 150, QStringLiteral("#%1").arg(channel));
}

void TChannelSet::mousePressEvent(QMouseEvent *e)
{
    TColorPanel::mousePressEvent(e);
    // Only the left button selects; the base handler runs first either way.
    if (e->button() == Qt::LeftButton)
        FTable->Select(this);
}

void TChannelSet::enterEvent(QEnterEvent *e)
{
    TColorPanel::enterEvent(e);
    FTable->Hover(this, true);
}

void TChannelSet::leaveEvent(QEvent *e)
{
    TColorPanel::leaveEvent(e);
    FTable->Hover(this, false);
}

// ---- TChSetList -----------------------------------------------------------------

void TChSetList::AddChannel(QWidget *parent, int channel)
{
    // Rows already deleted are null and skipped; an existing channel adds nothing.
    for (const auto &row : Rows)
        if (row && row->Channel == channel)
            return;
    auto *row = new TChannelSet(parent, FTable, channel, Kind);
    row->show();
    Rows.emplace_back(row);
}

void TChSetList::Clear()
{
    for (auto &row : Rows)
        delete row.data();
    Rows.clear();
}

void TChSetList::Sort()
{
    std::sort(Rows.begin(), Rows.end(),
              [](const auto &a, const auto &b) { return a->Channel < b->Channel; });
}

void TChSetList::Arrange(int top)
{
    for (auto &row : Rows) {
        row->move(0, top);
        // Rows 26 pixels apart: starting at 26 they lie at 26, 52 and 78.
        top += RowHeight + 1;
    }
}

int TChSetList::Bottom(int empty) const
{
    if (Rows.empty() || !Rows.back())
        return empty;
    return Rows.back()->y() + Rows.back()->height();
}

// ---- TChannelTable --------------------------------------------------------------

TChannelTable::TChannelTable(QWidget *area, QWidget *box) : Area(area)
{
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    Scroll = new QScrollArea(box);
    Scroll->setObjectName(QStringLiteral("ChannelScroll"));
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Content keeps the size Show gives it; when it is taller than the box, the scroll area
    // scrolls.
    Scroll->setWidgetResizable(false);
    // The container's colour below the last row too (the viewport would
    // take the silver of the window).
    QPalette pal = Scroll->palette();
    pal.setColor(QPalette::Window, ColorToQColor(ContainerColor));
    Scroll->setPalette(pal);
    Scroll->viewport()->setPalette(pal);
    Scroll->viewport()->setAutoFillBackground(true);
    layout->addWidget(Scroll);
    Content = new TColorPanel(nullptr, ContainerColor);
    Content->setObjectName(QStringLiteral("ChannelContent"));
    // Room for the two title rows before the first Show.
    Content->resize(RowWidth, 2 * RowHeight + 2);
    Scroll->setWidget(Content);
    InputTitle = AddTitle(Content, "ChannelInputTitle", FInputCaption);
    OutputTitle = AddTitle(Content, "ChannelOutputTitle", FOutputCaption);
    // 27 is two pixels below an empty input list, as Show places it for no inputs.
    OutputTitle->move(0, EmptyBottom + 2);
    RegisterLangText(InputTitleKey, "Verwendete Eingangskanäle");
    RegisterLangText(OutputTitleKey, "Verwendete Ausgangskanäle");
    LangUpdate();
}

TChannelTable::~TChannelTable()
{
    Inputs.Clear();
    Outputs.Clear();
}

void TChannelTable::LangUpdate()
{
    FInputCaption->setText(LangText(InputTitleKey));
    FOutputCaption->setText(LangText(OutputTitleKey));
}

void TChannelTable::Show()
{
    // Cleared before the rows are deleted, so the table never colours a deleted row.
    FSelected = nullptr;
    Inputs.Clear();
    Outputs.Clear();
    // Compiling first brings CompiledOk and each instrument's channel lists up to date.
    TDynaFunctionManager::CompileAndInit();
    for (TSheet *sheet : SheetList)
        for (TDWElement *e : sheet->Elements)
            if (e->CompiledOk)
                for (int i = 0; i < e->InputChannels.Count; ++i)
                    Inputs.AddChannel(Content, e->InputChannels.Items[std::size_t(i)]);
    for (TSheet *sheet : SheetList)
        for (TDWElement *e : sheet->Elements)
            if (e->CompiledOk && e->OutputChannel != 0)
                Outputs.AddChannel(Content, e->OutputChannel);
    Inputs.Sort();
    Inputs.Arrange(ListTop);
    const int bottom = Inputs.Bottom(EmptyBottom);
    // With three input rows ending at 103, the output title lies at 105 and ends at 130, and the
    // output rows start at 131. With no inputs the bottom is 25, and the title lands at 27 as in
    // the constructor.
    OutputTitle->move(0, bottom + 2);
    Outputs.Sort();
    Outputs.Arrange(bottom + 28);
    // With no output rows the content ends at the output title's bottom.
    Content->resize(RowWidth, Outputs.Bottom(bottom + 27));
    if (Area) {
        // The main window ends its working area where the column begins: the
        // sheet's scroll bars and its tab strip stay beside the column.
        Area->show();
        Area->raise();
    }
}

void TChannelTable::Hide()
{
    FSelected = nullptr;
    if (Area)
        Area->hide();
}

void TChannelTable::Select(TChannelSet *row)
{
    // The previous row goes back to the plain row colour; a deleted one is null and skipped.
    if (FSelected)
        FSelected->SetColor(ChRowColor);
    FSelected = row;
    row->SetColor(ChSelectedColor);
    // A channel outside the terminal's range is still marked, but selects no instrument.
    if (row->Channel < 0 || row->Channel >= ChannelCount)
        return;
    const TKanal &channel = Terminal.Channels[row->Channel];
    // An input row selects the channel's readers, an output row its writers.
    const TPtrList &list = row->Kind == chInput ? channel.Readers : channel.Writers;
    // The edit-mode selection is replaced, not extended.
    TEditPanel::ClearSelection();
    for (void *p : list.Items)
        if (TDWElement *e = SelectionTarget(static_cast<TDWElement *>(p)))
            TEditPanel::SelectElement(e);
}

void TChannelTable::Hover(TChannelSet *row, bool inside)
{
    // The selected row keeps its colour while the mouse passes over it.
    if (row == FSelected)
        return;
    row->SetColor(inside ? ChHoverColor : ChRowColor);
}

void HideChannelTable()
{
    if (ChannelTable)
        ChannelTable->Hide();
    else if (MainForm && MainForm->PanelChannelArea)
        MainForm->PanelChannelArea->hide();
}

namespace
{

void InitChannelTable()
{
    // Without a main form no table is made and the hooks stay unset.
    if (!MainForm)
        return;
    ChannelTable =
        std::make_unique<TChannelTable>(MainForm->PanelChannelArea, MainForm->ScrollBox1);
    // The hooks call HideChannelTable, so they still work after ChannelTableDone resets the table.
    PageHooks.HideChannelTable = [] { HideChannelTable(); };
    EditUiHooks.HideChannelTable = [] { HideChannelTable(); };
}

void ChannelTableDone()
{
    ChannelTable.reset();
}

// Runs when this file's statics are initialized, so both steps are registered before the startup
// phases run.
const bool StepsRegistered = [] {
    AddStartupStep(TStartupPhase::GlobalInit, {13, "channel table", InitChannelTable});
    AddStartupStep(TStartupPhase::Done, {3, "channel table", ChannelTableDone});
    return true;
}();

} // namespace
