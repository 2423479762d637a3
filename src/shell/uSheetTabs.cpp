#include "shell/uSheetTabs.h"

#include "core/uHubHooks.h"
#include "core/uTerminal.h"
#include "elements/uClipboard.h"
#include "elements/uDWControls.h"
#include "elements/uDrawHelpers.h"
#include "elements/uEditMode.h"
#include "elements/uLangText.h"
#include "elements/uManyShown.h"
#include "elements/uPropertyEntries.h"
#include "expression/uBuiltinFunctions.h"
#include "shell/uEventPass.h"
#include "shell/uRunSheet.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <atomic>
#include <cstdlib>

TSheetTabs *SheetTabs = nullptr;

namespace
{

// The number of the shown tab, for the expression function "sheet" on
// receiving threads.
std::atomic<int> ShownNumber{1};

// The selection the function "sheet" asked for last, and whether one is
// queued to the GUI thread and not yet taken there: requests that come
// faster than the GUI thread takes them are carried out once, with the
// index asked for last. Any thread.
std::atomic<int> SheetAskedFor{0};
std::atomic<bool> SheetSelectionQueued{false};

// A selection kept for after a step or for after the user's answer (the
// index asked for last); -1 when none waits. GUI thread.
int KeptSelection = -1;

void SelectKept()
{
    const int index = KeptSelection;
    if (SheetTabs && index >= 0)
        SheetTabs->SelectTabNow(index);
}

constexpr int StripHeight = 20;
constexpr int StripGap = 21; // from the host's bottom edge to the strip's top

QFont StripFont(const QWidget *w, bool bold)
{
    QFont f = w->font();
    f.setBold(bold);
    return f;
}

int TextWidth(const QString &s, const QFont &f)
{
    return QFontMetrics(f).horizontalAdvance(s);
}

int TextHeight(const QFont &f)
{
    return QFontMetrics(f).height();
}

void FillImage(QImage &img, TColor c)
{
    img.fill(ColorToQColor(c));
}

void SetPixel(QImage &img, int x, int y, TColor c)
{
    if (x >= 0 && y >= 0 && x < img.width() && y < img.height())
        img.setPixelColor(x, y, ColorToQColor(c));
}

// An arrow pointing left or right, centred in 21 x 20.
QImage ArrowPicture(bool left, bool active)
{
    QImage img(SheetArrowWidth, SheetArrowHeight, QImage::Format_RGB32);
    FillImage(img, clSheetTabsBack);
    CanvasLine(img, 0, 0, SheetArrowWidth, 0, clSheetTabLine);
    const TColor c = active ? TColor(0x404040) : TColor(0xB4B4B4);
    // A filled triangle 5 pixels long and 9 high around the centre.
    const int cx = SheetArrowWidth / 2;
    const int cy = SheetArrowHeight / 2;
    for (int i = 0; i < 5; ++i) {
        const int x = left ? cx - 2 + i : cx + 2 - i;
        for (int y = cy - i; y <= cy + i; ++y)
            SetPixel(img, x, y, c);
    }
    return img;
}

} // namespace

QImage SheetTabPicture(std::string_view name)
{
    if (name == "aktiv_links")
        return ArrowPicture(true, true);
    if (name == "inaktiv_links")
        return ArrowPicture(true, false);
    if (name == "aktiv_rechts")
        return ArrowPicture(false, true);
    if (name == "inaktiv_rechts")
        return ArrowPicture(false, false);
    return QImage();
}

// ---------------------------------------------------------------------------
// TTab

TTab::TTab(TSheetTabs *strip) : QWidget(strip), FStrip(strip)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void TTab::UpdateShape()
{
    const int w = width();
    const int h = height();
    if (!Active || w <= 0 || h <= 0) {
        clearMask();
        return;
    }
    // Below the diagonal from (0, 0) to (H, H) the tab is cut away.
    QRegion shape;
    for (int y = 0; y < h; ++y)
        shape += QRect(std::min(y, w), y, std::max(0, w - y), 1);
    setMask(shape);
}

int TTab::CaptionWidth(const QFont &f) const
{
    if (FMeasuredWidth < 0 || FMeasuredCaption != Caption || FMeasuredFont != f) {
        FMeasuredCaption = Caption;
        FMeasuredFont = f;
        FMeasuredWidth = TextWidth(Caption, f);
    }
    return FMeasuredWidth;
}

void TTab::resizeEvent(QResizeEvent *)
{
    UpdateShape();
}

void TTab::paintEvent(QPaintEvent *)
{
    const int W = width();
    const int H = height();
    if (W <= 0 || H <= 0)
        return;
    Bitmap = QImage(W, H, QImage::Format_RGB32);
    if (Active) {
        FillImage(Bitmap, FStrip->TabColor);
        const QFont f = StripFont(this, true);
        const int tw = TextWidth(Caption, f);
        CanvasTextOut(Bitmap, (W + H / 2 - tw + 3) / 2, (H - TextHeight(f)) / 2, Caption, f,
                      clBlack);
        CanvasLine(Bitmap, 0, 0, H, H, clSheetTabLine);
        CanvasLine(Bitmap, 1, 0, H, H - 1, clSheetTabLight);
        CanvasLine(Bitmap, H - 1, H - 1, W - 1, H - 1, clSheetTabLine);
        CanvasLine(Bitmap, W - 1, H - 1, W - 1, -1, clSheetTabLine);
    } else {
        FillImage(Bitmap, clSheetTabInactive);
        const QFont f = StripFont(this, false);
        const int tw = TextWidth(Caption, f);
        CanvasTextOut(Bitmap, (W + H / 6 - tw) / 2, (H - TextHeight(f)) / 2, Caption, f, clBlack);
        const int h2 = H / 2;
        // The corner below the short diagonal shows the strip.
        for (int x = 0; x < h2; ++x)
            for (int y = h2 + x + 1; y < H; ++y)
                SetPixel(Bitmap, x, y, clSheetTabsBack);
        CanvasLine(Bitmap, 0, h2, h2, H, clSheetTabLine);
        CanvasLine(Bitmap, 0, h2 - 1, h2, H - 1, clSheetTabLight);
        CanvasLine(Bitmap, h2, H - 1, W - 1, H - 1, clSheetTabLine);
        CanvasLine(Bitmap, W - 1, H - 1, W - 1, 0, clSheetTabLine);
        CanvasLine(Bitmap, W - 1, 0, -1, 0, clSheetTabLine);
    }
    QPainter p(this);
    p.drawImage(0, 0, Bitmap);
}

void TTab::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    PressPoint = e->position().toPoint();
    PressButton = e->button();
    Dragged = false;
    FStrip->CancelRename();
}

void TTab::mouseMoveEvent(QMouseEvent *e)
{
    e->accept();
    const QPoint p = e->position().toPoint();
    if (std::abs(p.x() - PressPoint.x()) > SheetTabClickSlack ||
        std::abs(p.y() - PressPoint.y()) > SheetTabClickSlack)
        Dragged = true;
}

void TTab::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    if (e->button() != PressButton || Dragged) {
        PressButton = Qt::NoButton;
        return;
    }
    PressButton = Qt::NoButton;
    if (e->button() == Qt::LeftButton)
        FStrip->SelectClickedTab(FStrip->IndexOf(this));
    else if (e->button() == Qt::RightButton)
        FStrip->OpenMenu(this, e->globalPosition().toPoint());
}

// ---------------------------------------------------------------------------
// TTabDummy

TTabDummy::TTabDummy(TSheetTabs *strip) : QWidget(strip), FStrip(strip)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTabDummy::paintEvent(QPaintEvent *)
{
    const int W = width();
    const int H = height();
    if (W <= 0 || H <= 0)
        return;
    Bitmap = QImage(W, H, QImage::Format_RGB32);
    if (AtStart) {
        FillImage(Bitmap, clSheetTabsBack);
        for (int i = 0; i <= H / 2 - 1; ++i)
            SetPixel(Bitmap, 10 + i, i, clSheetTabLine);
        for (int i = 0; i <= H / 2 - 2; ++i)
            SetPixel(Bitmap, 11 + i, i, clSheetTabLight);
        for (int i = 0; i <= H / 2 - 3; ++i)
            for (int y = 0; y <= i + 1; ++y)
                SetPixel(Bitmap, 12 + i, y, clSheetTabInactive);
        CanvasLine(Bitmap, 0, 0, W, 0, clSheetTabLine);
    } else {
        FillImage(Bitmap, clSheetTabInactive);
        CanvasLine(Bitmap, 0, 0, W, 0, clSheetTabLine);
        CanvasLine(Bitmap, W - 1, 0, W - 1, H, clSheetTabLine);
        CanvasLine(Bitmap, 0, H - 1, W, H - 1, clSheetTabLine);
    }
    QPainter p(this);
    p.drawImage(0, 0, Bitmap);
}

void TTabDummy::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    if (e->button() == Qt::LeftButton)
        FStrip->StartCapClick();
}

// ---------------------------------------------------------------------------
// TTabArrow

TTabArrow::TTabArrow(TSheetTabs *strip, TArrowDirection direction)
    : QWidget(strip), Direction(direction), FStrip(strip)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(SheetArrowWidth, SheetArrowHeight);
    ArrowActive = true;
    SetArrowActive(false);
}

void TTabArrow::SetArrowActive(bool active)
{
    if (active == ArrowActive && !Picture.isNull())
        return;
    ArrowActive = active;
    const char *name = Direction == adLeft ? (active ? "aktiv_links" : "inaktiv_links")
                                           : (active ? "aktiv_rechts" : "inaktiv_rechts");
    Picture = SheetTabPicture(name);
    update();
}

void TTabArrow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(clSheetTabsBack));
    p.drawImage(0, 0, Picture);
}

void TTabArrow::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    if (e->button() != Qt::LeftButton)
        return;
    if (Direction == adLeft)
        FStrip->LeftArrowClick();
    else
        FStrip->RightArrowClick();
}

// ---------------------------------------------------------------------------
// TSheetTabs

TSheetTabs::TSheetTabs(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("SheetTabs"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (owner)
        setFont(owner->font());
    resize(owner ? owner->width() : 300, StripHeight);
    Overlap = height() / 2;

    LeftArrow = new TTabArrow(this, adLeft);
    LeftArrow->move(0, 0);
    RightArrow = new TTabArrow(this, adRight);
    RightArrow->move(width() - RightArrow->width(), 0);
    StartCap = new TTabDummy(this);
    StartCap->setGeometry(LeftArrow->width(), 0, height() / 2 + 10, height());

    TTab *first = NewTab(SheetCaption(1));
    first->Active = true;
    first->setGeometry(30, 0, 150, height());
    first->UpdateShape();
    Tabs.push_back(first);
    Relayout();

    Menu = new QMenu(this);
    Menu->setObjectName(QStringLiteral("SheetTabsMenu"));
    MenuItemNew = Menu->addAction(QString());
    MenuItemDelete = Menu->addAction(QString());
    Menu->addSeparator();
    MenuItemLeft = Menu->addAction(QString());
    MenuItemRight = Menu->addAction(QString());
    Menu->addSeparator();
    MenuItemRename = Menu->addAction(QString());
    LangUpdate();
    connect(MenuItemNew, &QAction::triggered, this, [this] { AddTab(); });
    connect(MenuItemDelete, &QAction::triggered, this, [this] { DeleteMenuTab(); });
    connect(MenuItemLeft, &QAction::triggered, this, [this] { MoveMenuTabLeft(); });
    connect(MenuItemRight, &QAction::triggered, this, [this] { MoveMenuTabRight(); });
    connect(MenuItemRename, &QAction::triggered, this, [this] { RenameMenuTab(); });

    RenameEdit = new QLineEdit(this);
    RenameEdit->setObjectName(QStringLiteral("SheetTabsRename"));
    RenameEdit->setFrame(false);
    RenameEdit->setAlignment(Qt::AlignCenter);
    RenameEdit->hide();
    // While the user types the name, a sheet chosen from outside waits.
    MarkAsEditedField(RenameEdit);
    connect(RenameEdit, &QLineEdit::editingFinished, this, [this] { FinishRename(); });

    Publish();
    Ready = true;
}

TSheetTabs::~TSheetTabs()
{
    FRenaming = false;
    if (SheetTabsLink == this)
        SheetTabsLink = nullptr;
    if (SheetTabs == this) {
        SheetTabs = nullptr;
        SheetSelectHook = nullptr;
        SheetCurrentHook = nullptr;
    }
}

QString TSheetTabs::SheetCaption(int number) const
{
    return RegisterLangText("usheettabs.sblatt", "Blatt") + QLatin1Char(' ') +
           QString::number(number);
}

TTab *TSheetTabs::NewTab(const QString &caption)
{
    auto *tab = new TTab(this);
    tab->Caption = caption;
    tab->resize(SheetTabMinWidth, height());
    tab->show();
    FShownTabs.emplace_back(tab);
    // Stacked under the right arrow by the layout that follows.
    return tab;
}

int TSheetTabs::IndexOf(const TTab *tab) const
{
    const auto it = std::find(Tabs.begin(), Tabs.end(), tab);
    return it == Tabs.end() ? -1 : static_cast<int>(it - Tabs.begin());
}

int TSheetTabs::TabWidth(int index) const
{
    const TTab *tab = Tabs[static_cast<std::size_t>(index)];
    const int H = height();
    int w = tab->CaptionWidth(StripFont(this, true)) + H / 2 + 6;
    w = std::clamp(w, SheetTabMinWidth, SheetTabMaxWidth);
    if (tab->Active)
        w += Overlap;
    return w;
}

void TSheetTabs::Relayout()
{
    for (int i = 0; i < static_cast<int>(Tabs.size()); ++i)
        Tabs[static_cast<std::size_t>(i)]->resize(TabWidth(i), height());
    LayoutFrom(FirstVisible);
}

void TSheetTabs::LayoutFrom(int first)
{
    const int n = static_cast<int>(Tabs.size());
    first = std::clamp(first, 0, std::max(0, n - 1));
    FirstVisible = first;
    ++FLayoutRun;
    std::vector<QPointer<TTab>> shown;
    int x = StartCap->width() + LeftArrow->width();
    LastVisible = n - 1;
    for (int i = first; i < n; ++i) {
        TTab *tab = Tabs[static_cast<std::size_t>(i)];
        if (tab->Active)
            x -= Overlap;
        tab->move(x, 0);
        tab->show();
        tab->LayoutRun = FLayoutRun;
        shown.emplace_back(tab);
        x = tab->x() + tab->width();
        if (x > width() - RightArrow->width() + 10) {
            LastVisible = i - 1;
            break;
        }
        LastVisible = i;
    }
    // Every other tab is hidden; only those shown before can be visible.
    for (const QPointer<TTab> &tab : FShownTabs)
        if (tab && tab->LayoutRun != FLayoutRun)
            tab->hide();
    FShownTabs = std::move(shown);
    Restack();
    LeftArrow->SetArrowActive(FirstVisible > 0);
    StartCap->AtStart = FirstVisible == 0;
    StartCap->update();
    RightArrow->SetArrowActive(LastVisible < n - 1);
}

void TSheetTabs::Restack()
{
    // Qt finds a widget among its siblings from the first one on: each raise
    // walks the whole strip. A hidden strip is stacked when it is shown, and
    // a stacking that holds already is left alone.
    if (isHidden()) {
        FRestackPending = true;
        return;
    }
    FRestackPending = false;
    const QObjectList &order = children();
    const qsizetype n = order.size();
    // The active tab lies over its neighbours, the right arrow over all.
    const int active = ActiveIndex;
    QWidget *tab = active >= 0 && active < static_cast<int>(Tabs.size())
                       ? Tabs[static_cast<std::size_t>(active)]
                       : nullptr;
    const bool stacked = n >= 2 && order[n - 1] == RightArrow && (!tab || order[n - 2] == tab);
    if (stacked)
        return;
    if (tab)
        tab->raise();
    RightArrow->raise();
}

void TSheetTabs::showEvent(QShowEvent *)
{
    if (FRestackPending)
        Restack();
}

int TSheetTabs::FitBackward(int n) const
{
    int a = LeftArrow->width() + StartCap->width() + RightArrow->width() - 10;
    for (int i = std::min(n, static_cast<int>(Tabs.size()) - 1); i >= 0; --i) {
        const TTab *tab = Tabs[static_cast<std::size_t>(i)];
        a += tab->width() - (tab->Active ? Overlap : 0);
        if (a > width())
            return i + 1;
    }
    return 0;
}

int TSheetTabs::FitForward(int s) const
{
    if (s <= 0)
        return 0;
    const int n = static_cast<int>(Tabs.size());
    int a = LeftArrow->width() + StartCap->width() + RightArrow->width();
    for (int i = s; i < n; ++i) {
        const TTab *tab = Tabs[static_cast<std::size_t>(i)];
        a += tab->width() - (tab->Active ? Overlap : 0);
        if (a > width())
            return s;
    }
    return FitBackward(n - 1);
}

void TSheetTabs::LeftArrowClick()
{
    if (FirstVisible <= 0)
        return;
    Relayout();
    LayoutFrom(FitBackward(FirstVisible - 1));
}

void TSheetTabs::RightArrowClick()
{
    if (LastVisible >= static_cast<int>(Tabs.size()) - 1)
        return;
    Relayout();
    LayoutFrom(FitForward(LastVisible + 1));
}

void TSheetTabs::StartCapClick()
{
    if (FirstVisible <= 0)
        return;
    SelectTabNow(FirstVisible - 1);
    Relayout();
    LayoutFrom(FitForward(ActiveIndex));
}

void TSheetTabs::SelectTabOrKeep(int index)
{
    // Asked for in an event pass of a step (the show of another sheet, a
    // load, a connect attempt): carried out after the step, so that no
    // show runs inside another one; the last selection asked for counts.
    // The same while a dialog, a menu or the rename field waits for the
    // user: a show's passes would hold what the user types there.
    if (KeptForAfterStep(TKeptRequest::SheetSelection, SelectKept,
                         TKeepWhile::AStepOrTheUsersAnswer)) {
        KeptSelection = index;
        return;
    }
    SelectTabNow(index);
}

void TSheetTabs::SelectClickedTab(int index)
{
    if (KeptForAfterStep(TKeptRequest::SheetSelection, SelectKept, TKeepWhile::AStep)) {
        KeptSelection = index;
        return;
    }
    SelectTabNow(index);
}

void TSheetTabs::SelectTabNow(int index)
{
    KeptSelection = -1; // a selection kept before is outdone by this one
    const int n = static_cast<int>(Tabs.size());
    if (index == ActiveIndex || index < 0 || index > n - 1)
        return;
    PreviousIndex = ActiveIndex;
    ActiveIndex = index;
    // A hidden strip has nothing to hold back (and resuming the updates
    // would visit every tab).
    const bool hold = !isHidden();
    if (hold)
        setUpdatesEnabled(false);
    if (PreviousIndex >= 0 && PreviousIndex < n) {
        TTab *old = Tabs[static_cast<std::size_t>(PreviousIndex)];
        old->Active = false;
        old->setGeometry(old->x() + Overlap, 0, std::max(0, old->width() - Overlap), old->height());
        old->UpdateShape();
        old->update();
    }
    TTab *tab = Tabs[static_cast<std::size_t>(index)];
    tab->Active = true;
    tab->setGeometry(tab->x() - Overlap, 0, tab->width() + Overlap, tab->height());
    tab->UpdateShape();
    tab->update();
    if (hold)
        setUpdatesEnabled(true);
    Restack();
    if (index > LastVisible)
        LayoutFrom(FitBackward(index));
    else if (index < FirstVisible)
        LayoutFrom(index); // a tab scrolled away on the left comes into view
    Publish();
    if (OnSheetChange)
        OnSheetChange(this);
}

void TSheetTabs::AddTab()
{
    TTab *tab = NewTab(SheetCaption(static_cast<int>(Tabs.size()) + 1));
    int x = StartCap->width() + LeftArrow->width();
    if (!Tabs.empty())
        x = Tabs.back()->x() + Tabs.back()->width();
    Tabs.push_back(tab);
    tab->setGeometry(x, 0, TabWidth(static_cast<int>(Tabs.size()) - 1), height());
    if (OnNewSheet)
        OnNewSheet(this);
    // Only the new tab's width is new; the others keep theirs.
    LayoutFrom(FirstVisible);
}

void TSheetTabs::ClearTabs()
{
    CancelRename();
    while (Tabs.size() > 1) {
        delete Tabs.back();
        Tabs.pop_back();
    }
    ActiveIndex = 0;
    PreviousIndex = 0;
    FirstVisible = 0;
    TTab *first = Tabs.front();
    first->Active = true;
    first->Caption = SheetCaption(1);
    first->UpdateShape();
    first->update();
    Relayout();
    Publish();
}

std::string TSheetTabs::GetTabCaption(int index) const
{
    if (index < 0 || index >= static_cast<int>(Tabs.size()))
        return "-";
    return Tabs[static_cast<std::size_t>(index)]->Caption.toStdString();
}

void TSheetTabs::SetTabCaption(int index, const std::string &caption)
{
    if (index < 0 || index >= static_cast<int>(Tabs.size()))
        return;
    TTab *tab = Tabs[static_cast<std::size_t>(index)];
    tab->Caption = QString::fromStdString(caption);
    tab->update();
    // Only this tab's width can change.
    tab->resize(TabWidth(index), height());
    LayoutFrom(FirstVisible);
}

void TSheetTabs::SetTabColor(TColor c)
{
    if (c == TabColor)
        return;
    TabColor = c;
    update();
    // A hidden tab paints anew when it is shown.
    for (const QPointer<TTab> &tab : FShownTabs)
        if (tab)
            tab->update();
}

void TSheetTabs::LangUpdate()
{
    MenuItemNew->setText(RegisterLangText("usheettabs.snewsheet", "Neues Blatt"));
    MenuItemDelete->setText(RegisterLangText("usheettabs.sdeletesheet", "Blatt Löschen"));
    MenuItemLeft->setText(RegisterLangText("usheettabs.smoveleft", "Nach Links"));
    MenuItemRight->setText(RegisterLangText("usheettabs.smoveright", "Nach Rechts"));
    MenuItemRename->setText(RegisterLangText("usheettabs.srename", "Umbenennen"));
}

void TSheetTabs::OpenMenu(TTab *tab, const QPoint &globalPos)
{
    if (!Ready || !tab)
        return;
    MenuTab = tab;
    // Sheets are freed only while the hub is disconnected: the item shows
    // greyed out meanwhile, as the edit page's tab does.
    MenuItemDelete->setEnabled(!Terminal.Connected.load());
    Menu->popup(globalPos);
}

void TSheetTabs::DeleteMenuTab()
{
    const int b = IndexOf(MenuTab.data());
    if (b < 0 || Tabs.size() <= 1)
        return;
    // Instruments are freed only while the hub is disconnected.
    if (Terminal.Connected.load())
        return;
    CancelRename();
    // The shown sheet is emptied first, in steps, and hides empty: the hide
    // of a sheet that still holds its instruments walks each of them.
    if (b == ActiveIndex && OnEmptySheet) {
        // A pass between the free's last step and the neighbour's show (the
        // pictures of its handles among it): each of them walks many widgets.
        TWalkPasses walk;
        OnEmptySheet(this, b);
        if (!walk.Pass() || IndexOf(MenuTab.data()) != b || Tabs.size() <= 1)
            return;
    }
    if (b == ActiveIndex) {
        if (b > 0) {
            SelectTabNow(b - 1);
        } else {
            SelectTabNow(1);
            ActiveIndex = 0; // the tabs shift down by one
        }
    } else if (b < ActiveIndex) {
        --ActiveIndex;
    }
    delete Tabs[static_cast<std::size_t>(b)];
    Tabs.erase(Tabs.begin() + b);
    if (PreviousIndex >= static_cast<int>(Tabs.size()))
        PreviousIndex = static_cast<int>(Tabs.size()) - 1;
    Relayout();
    Publish();
    if (OnDeleteSheet)
        OnDeleteSheet(this, b);
}

void TSheetTabs::MoveMenuTabLeft()
{
    const int a = IndexOf(MenuTab.data());
    if (Tabs.size() <= 1 || a <= 0)
        return;
    std::swap(Tabs[static_cast<std::size_t>(a - 1)], Tabs[static_cast<std::size_t>(a)]);
    if (ActiveIndex == a)
        ActiveIndex = a - 1;
    else if (ActiveIndex == a - 1)
        ActiveIndex = a;
    Relayout();
    Publish();
    if (OnMoveSheet)
        OnMoveSheet(this, a - 1, a);
}

void TSheetTabs::MoveMenuTabRight()
{
    const int a = IndexOf(MenuTab.data());
    if (Tabs.size() <= 1 || a < 0 || a >= static_cast<int>(Tabs.size()) - 1)
        return;
    std::swap(Tabs[static_cast<std::size_t>(a)], Tabs[static_cast<std::size_t>(a + 1)]);
    if (ActiveIndex == a)
        ActiveIndex = a + 1;
    else if (ActiveIndex == a + 1)
        ActiveIndex = a;
    Relayout();
    Publish();
    if (OnMoveSheet)
        OnMoveSheet(this, a, a + 1);
}

void TSheetTabs::RenameMenuTab()
{
    TTab *tab = MenuTab.data();
    if (!tab)
        return;
    RenameEdit->setGeometry(tab->geometry());
    RenameEdit->setText(tab->Caption);
    FRenaming = true;
    RenameEdit->show();
    RenameEdit->raise();
    RenameEdit->setFocus();
}

void TSheetTabs::FinishRename()
{
    if (!FRenaming)
        return;
    FRenaming = false;
    const QString text = RenameEdit->text();
    RenameEdit->hide();
    if (TTab *tab = MenuTab.data()) {
        tab->Caption = text;
        tab->update();
    }
    Relayout();
}

void TSheetTabs::CancelRename()
{
    if (!FRenaming)
        return;
    // Cleared first: hiding the focused field ends its editing, which must
    // not take the text.
    FRenaming = false;
    RenameEdit->hide();
}

void TSheetTabs::Publish()
{
    ShownNumber.store(ActiveIndex + 1, std::memory_order_relaxed);
}

int TSheetTabs::ShownSheetNumber()
{
    return ShownNumber.load(std::memory_order_relaxed);
}

void TSheetTabs::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(clSheetTabsBack));
    p.fillRect(QRect(0, 0, width(), 1), ColorToQColor(clSheetTabLine));
}

void TSheetTabs::resizeEvent(QResizeEvent *)
{
    if (!RightArrow)
        return;
    RightArrow->move(width() - RightArrow->width(), 0);
    if (!Tabs.empty())
        Relayout();
}

bool TSheetTabs::eventFilter(QObject *watched, QEvent *e)
{
    // Anchored left, right and bottom on the host.
    if (watched == parentWidget() && e->type() == QEvent::Resize) {
        const QWidget *host = parentWidget();
        setGeometry(0, host->height() - StripGap, host->width(), StripHeight);
    }
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------

TSheetTabs *CreateSheetTabs(QWidget *host)
{
    auto *strip = new TSheetTabs(host);
    if (host) {
        strip->setGeometry(0, host->height() - StripGap, host->width(), StripHeight);
        host->installEventFilter(strip);
    }
    strip->OnSheetChange = [](TSheetTabs *s) { TSheet::SheetChange(s->ActiveIndex); };
    strip->OnNewSheet = [](TSheetTabs *) { TSheet::NewSheet(); };
    strip->OnDeleteSheet = [](TSheetTabs *, int index) { TSheet::SheetDelete(index); };
    strip->OnEmptySheet = [](TSheetTabs *, int index) {
        if (index >= 0 && index < static_cast<int>(SheetList.size()))
            SheetList[static_cast<std::size_t>(index)]->EmptyInSteps();
    };
    strip->OnMoveSheet = [](TSheetTabs *, int from, int to) { TSheet::SheetMove(from, to); };
    strip->show();
    strip->raise();
    SheetTabs = strip;
    SheetTabsLink = strip;
    TSheet::UpdateTabColor();

    // "sheet" runs wherever an input is evaluated; the selection is queued
    // to the GUI thread and finds the strip there. At most one is queued at
    // a time: it takes the index asked for last when it runs.
    SheetSelectHook = [](int index) {
        SheetAskedFor.store(index);
        if (SheetSelectionQueued.exchange(true))
            return;
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [] {
                    // Cleared before the index is read: a request that comes
                    // after the read queues another selection.
                    SheetSelectionQueued.store(false);
                    const int asked = SheetAskedFor.load();
                    if (SheetTabs)
                        SheetTabs->SelectTabOrKeep(asked);
                },
                Qt::QueuedConnection);
        else
            SheetSelectionQueued.store(false);
    };
    SheetCurrentHook = [] { return TSheetTabs::ShownSheetNumber(); };
    return strip;
}

void ConnectEditMode(TRunSheet *host)
{
    if (!host)
        return;
    if (!CopyPaste)
        CopyPaste = new TCopyPaste;
    QPointer<TRunSheet> guard(host);
    host->Hooks.EditModeKeyDown = [](QKeyEvent *e) { return TEditPanel::KeyDown(e); };
    host->Hooks.BringSelectedToFront = [] { TEditPanel::BringSelectedToFront(); };
    host->Hooks.SendSelectedToBack = [] { TEditPanel::SendSelectedToBack(); };
    host->Hooks.DeleteSelected = [] { TEditPanel::DeleteSelected(); };
    host->Hooks.CopyElement = [](TDWElement *e) {
        if (CopyPaste)
            CopyPaste->Copy(e);
    };
    host->Hooks.ClipboardElement = []() -> TDWElement * {
        return CopyPaste ? CopyPaste->Paste() : nullptr;
    };
    EditUiHooks.ShowElementMenu = [guard](TDWElement *e, const QPoint &pos) {
        if (!guard)
            return;
        guard->PopupTarget = e;
        guard->PopupMenu1->popup(pos);
    };
    EditUiHooks.ShowSheetMenu = [guard](const QPoint &pos) {
        if (guard)
            guard->PopupMenu2->popup(pos);
    };
    EditUiHooks.PreviewKey = [guard](QKeyEvent *e) {
        return guard ? guard->FormKeyDown(e) : TEditPanel::KeyDown(e);
    };
}
