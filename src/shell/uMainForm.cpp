/*
 * Builds the main window in code: a top strip with the four file buttons, the connection status
 * and a stacked ribbon holding one page per main tab, the groups and buttons of each ribbon page,
 * the working area with two overlapping columns at the right, the full-window and full-screen
 * bars, and the popup menus that create instruments or hold the extras. Every caption, hint and
 * menu text is bound to a key made from the object name, applied at once and kept in FTexts, so
 * ApplyTexts can set all of them again from LangText. Placement works by anchors: Anchor stores a
 * widget's distances to its parent's edges, and resizeEvent or the event filter on each parent
 * runs LayoutAnchored over that list. UpdateWorkingArea sets Panel1's right distance to the widest
 * shown column other than the property editor, and PanelPropertiesResize fits both columns to the
 * height below the ribbon and lays the editor over the current sheet's view. ShowStatus ties the
 * status display to MainCommands::UpdateCommandStates.
 */
#include "shell/uMainForm.h"

#include "core/uHubHooks.h"
#include "core/uTerminal.h"
#include "elements/uDWControls.h"
#include "elements/uDrawHelpers.h"
#include "elements/uDynaFunctionManager.h"
#include "elements/uEditMode.h"
#include "elements/uFramePanel.h"
#include "elements/uIconButton.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uRibbonButton.h"
#include "elements/uSheet.h"
#include "elements/uTabBar.h"
#include "shell/uCloseRequest.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uEventPass.h"
#include "shell/uMainCommands.h"
#include "shell/uRibbonGlyphs.h"
#include "shell/uRunSheet.h"
#include "shell/uStartup.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>

#include <algorithm>
#include <cctype>

// Global pointers to the main window and shared elements; TMainForm sets and clears MainForm
// itself, and the other three are not assigned in this file.
TMainForm *MainForm = nullptr;
TTabBar *MainTabBar = nullptr;
TSheetSelect *SheetSelect = nullptr;
TPageHooks PageHooks;

namespace
{

// Short names for the anchor bits, so the build steps read like Anchor(w, akTop | akRight);
// LayoutAnchored tests them one by one.
constexpr int akLeft = TMainForm::akLeft, akTop = TMainForm::akTop, akRight = TMainForm::akRight,
              akBottom = TMainForm::akBottom;

// Design size of the window; anchored controls keep their distances to the
// edges they are anchored to.
constexpr int DesignWidth = 954;
constexpr int DesignHeight = 524;

// RibbonButtonColor goes to every ribbon button, GroupLineColor to the line at each group's right
// end, GroupTitleColor to the group titles and SeparatorColor to the lines between the file
// buttons.
constexpr TColor RibbonButtonColor = 0xF0E9E3;
constexpr TColor GroupLineColor = 0xD5D5D5;
constexpr TColor GroupTitleColor = 0x6D6D6D;
constexpr TColor SeparatorColor = 0xB4B4B4;

// Lowercases byte by byte for the text keys; the cast to unsigned char keeps std::tolower defined
// for bytes above 127, which a plain char may hold as negative values. Example: "ButtonValReset"
// becomes "buttonvalreset".
std::string Lower(std::string s)
{
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Returns a copy of the widget's palette with only the Window role changed; the colour shows only
// where the widget also fills its background, which each caller here switches on.
QPalette FillPalette(QWidget *w, TColor c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ColorToQColor(c));
    return pal;
}

// A line is a borderless frame filled with c, so a width or height of 1 gives a vertical or
// horizontal line; only lines that need to be found later get an object name.
QFrame *AddLine(QWidget *parent, int x, int y, int w, int h, TColor c, const char *name = nullptr)
{
    auto *line = new QFrame(parent);
    if (name)
        line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    line->setPalette(FillPalette(line, c));
    line->setGeometry(x, y, w, h);
    return line;
}

} // namespace

// ---- TMainForm ---------------------------------------------------------------------

// A colour shape with its name, place, fill and frame.
static TColorShape *AddColorShape(QWidget *parent, const char *name, QRect place, TColor brush,
                                  TColor pen)
{
    auto *shape = new TColorShape(parent);
    shape->setObjectName(QString::fromLatin1(name));
    shape->setGeometry(place);
    shape->SetBrushColor(brush);
    shape->SetPenColor(pen);
    return shape;
}

TMainForm::TMainForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    // Only the first form becomes the global MainForm; a later one leaves it alone.
    if (!MainForm)
        MainForm = this;
    resize(DesignWidth, DesignHeight);
    setAutoFillBackground(true);
    setPalette(FillPalette(this, clSilver));
    // The window title is bound like every caption: set now from the registered text and again by
    // each ApplyTexts.
    BindText(this, "tmainform.caption", "Dashwerk",
             [](QObject *o, const QString &s) { static_cast<QWidget *>(o)->setWindowTitle(s); });

    // The order matters: BuildTopPanel creates the ribbon pages the four page builders fill,
    // BuildPopups may come last because the edit page's buttons read their menu pointers only when
    // clicked, and the hover hooks below need ConsFontColor and ConsBackColor from
    // BuildConsolePage.
    BuildTopPanel();
    BuildRunPage();
    BuildEditPage();
    BuildConsolePage();
    BuildTermPage();
    BuildInterfacePage();
    BuildSideAreas();
    BuildModeBars();
    BuildPopups();
    // Every close request of the window system for this window reaches
    // closeEvent, also while a dialog waits or just closed.
    TakeCloseRequests(this);

    // The console colour fields react to a click (the colour dialogs come
    // with the console options).
    ConsFontColor->OnMouseEnter = [this] { ConsFontColor->SetPenColor(0xD0A886); };
    // On leaving, the frame returns to the pen colour the shape was created with in
    // BuildConsolePage.
    ConsFontColor->OnMouseLeave = [this] { ConsFontColor->SetPenColor(0xB4B4B4); };
    ConsBackColor->OnMouseEnter = [this] { ConsBackColor->SetPenColor(0xD0A886); };
    ConsBackColor->OnMouseLeave = [this] { ConsBackColor->SetPenColor(0xB4B4B4); };
}

TMainForm::~TMainForm()
{
    // Clears the global only while it still points to this form, so destroying a second form
    // leaves the first one registered.
    if (MainForm == this)
        MainForm = nullptr;
}

// Registers the German text under key, applies the text RegisterLangText returns at once and
// stores target, key and setter, so ApplyTexts can set the text again later; entries stay in
// FTexts as long as the form lives.
void TMainForm::BindText(QObject *target, const std::string &key, const char *german,
                         std::function<void(QObject *, const QString &)> apply)
{
    apply(target, RegisterLangText(key, german));
    FTexts.push_back({target, key, std::move(apply)});
}

void TMainForm::BindCaption(QWidget *w, const char *german)
{
    // The key comes from the lowercased object name, so the name must be set before this call:
    // "ButtonValReset" gives "tmainform.buttonvalreset.caption". Two widgets with the same object
    // name share one key.
    const std::string key = "tmainform." + Lower(w->objectName().toStdString()) + ".caption";
    BindText(w, key, german, [](QObject *o, const QString &s) {
        // Only ribbon buttons, labels and check boxes take a caption; for any other widget type
        // the setter does nothing.
        if (auto *b = qobject_cast<TRibbonButton *>(o))
            b->SetCaption(s);
        else if (auto *l = qobject_cast<QLabel *>(o))
            l->setText(s);
        else if (auto *c = qobject_cast<QCheckBox *>(o))
            c->setText(s);
    });
}

void TMainForm::BindHint(QWidget *w, const char *german)
{
    // Same key scheme ending in ".hint"; the text passes through PlainToolTip before it becomes
    // the tool tip.
    const std::string key = "tmainform." + Lower(w->objectName().toStdString()) + ".hint";
    BindText(w, key, german, [](QObject *o, const QString &s) {
        static_cast<QWidget *>(o)->setToolTip(PlainToolTip(s));
    });
}

// Walks the bound texts in the order they were bound and sets the current LangText of each key.
void TMainForm::ApplyTexts()
{
    // An edit field keeps what the user typed; its text is only the start.
    for (auto &t : FTexts)
        if (t.Target && !qobject_cast<QLineEdit *>(t.Target))
            t.Apply(t.Target, LangText(t.Key));
}

void TMainForm::Anchor(QWidget *w, int anchors)
{
    // An anchor is measured against the parent, so a widget without one is not recorded.
    QWidget *parent = w->parentWidget();
    if (!parent)
        return;
    const QRect g = w->geometry();
    // Stores the four distances to the parent's edges as placed now; QRect::right() is left +
    // width - 1, hence the -1. ConnectStatus3 at x 824, 100 wide, in the 954-wide Menue keeps
    // Right = 954 - 923 - 1 = 30.
    FAnchored.push_back({w, anchors, g.left(), g.top(), parent->width() - g.right() - 1,
                         parent->height() - g.bottom() - 1});
    // The parent's resizes then reach eventFilter, which lays out again; for children of the form
    // itself resizeEvent does this instead.
    parent->installEventFilter(this);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *e)
{
    // The viewport filter is installed only by PanelPropertiesResize while the editor lies over
    // the view; its resize refits the editor and returns before the anchor pass below.
    if (watched && watched == FSheetView) {
        if (e->type() == QEvent::Resize)
            PanelPropertiesResize();
        return QWidget::eventFilter(watched, e);
    }
    if (watched && (watched == PanelProperties || watched == PanelChannelArea)) {
        // Shown again, the editor is refitted before the working area is computed.
        if (watched == PanelProperties && e->type() == QEvent::ShowToParent)
            PanelPropertiesResize();
        // Any show, hide, move or resize of either right column may change the room the working
        // area gives up.
        switch (e->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::Move:
        case QEvent::Resize:
            UpdateWorkingArea();
            break;
        default:
            break;
        }
    }
    // Resizes of the form itself are left to resizeEvent, which also refits the columns; every
    // other watched parent runs the anchor pass here.
    if (e->type() == QEvent::Resize && watched != this)
        LayoutAnchored();
    return QWidget::eventFilter(watched, e);
}

void TMainForm::Unanchor(QWidget *w)
{
    FAnchored.erase(std::remove_if(FAnchored.begin(), FAnchored.end(),
                                   [w](const TAnchored &a) { return a.W == w; }),
                    FAnchored.end());
}

void TMainForm::UpdateWorkingArea()
{
    // Panel1 comes from BuildSideAreas; before it exists there is nothing to narrow.
    if (!Panel1)
        return;
    // Only the columns at the right take room: the working area's left edge
    // stays, so the sheet does not move under the mouse when a column comes,
    // goes or changes sides. The property editor, on either side, lies over
    // the sheet's view instead, where the instrument it is open for is not:
    // a view it narrowed could grow a horizontal scroll bar over the very
    // instrument it was opened for.
    int right = 0;
    for (QWidget *column : {PanelProperties, PanelChannelArea}) {
        // Hidden columns and columns moved to another parent take no room.
        if (!column || column->isHidden() || column->parentWidget() != this)
            continue;
        if (column == TPropertyEditor::Panel())
            continue;
        right = std::max(right, column->width());
    }
    // The gap changes only when the widest shown column changes, so repeated move and resize
    // events of a column stop here.
    if (right == FRightGap)
        return;
    FRightGap = right;
    // Panel1 keeps its left edge and is anchored on all sides, so the new right distance narrows
    // or widens it: with the 400-wide channel column shown in a 954-wide form, Panel1 becomes 954
    // - 0 - 400 = 554 wide.
    for (auto &a : FAnchored)
        if (a.W == Panel1)
            a.Right = right;
    LayoutAnchored();
}

void TMainForm::LayoutAnchored()
{
    // Parents come before their children in the list, so one pass settles
    // the nested panels as well.
    for (auto &a : FAnchored) {
        if (!a.W)
            continue;
        QWidget *parent = a.W->parentWidget();
        if (!parent)
            continue;
        const int pw = parent->width(), ph = parent->height();
        int x = a.W->x(), y = a.W->y(), w = a.W->width(), h = a.W->height();
        // Anchored left and right, the widget stretches between its two stored distances; anchored
        // right only, it keeps its width and moves with the right edge, e.g. ConnectStatus3 with
        // Right 30 in a 1054-wide Menue goes to x = 1054 - 30 - 100 = 924. Anchored left only, x
        // and width stay as they are.
        if ((a.Anchors & akLeft) && (a.Anchors & akRight)) {
            x = a.Left;
            // std::max keeps the width at 0 when the parent is narrower than both distances
            // together.
            w = std::max(0, pw - a.Left - a.Right);
        } else if (a.Anchors & akRight) {
            x = pw - a.Right - w;
        }
        // The same rule vertically, with Top and Bottom.
        if ((a.Anchors & akTop) && (a.Anchors & akBottom)) {
            y = a.Top;
            h = std::max(0, ph - a.Top - a.Bottom);
        } else if (a.Anchors & akBottom) {
            y = ph - a.Bottom - h;
        }
        const QRect g(x, y, w, h);
        if (a.W->geometry() != g)
            a.W->setGeometry(g);
    }
}

void TMainForm::resizeEvent(QResizeEvent *e)
{
    // The base handler runs first; then the anchored children follow the new size and the right
    // columns and the property editor are refitted to the new height.
    QWidget::resizeEvent(e);
    LayoutAnchored();
    PanelPropertiesResize();
}

void TMainForm::PanelPropertiesResize()
{
    // Both widgets come from the build steps; resize events before they exist do nothing here.
    if (!PanelProperties || !MenueBar)
        return;
    // The columns reach from the ribbon's bottom edge to the window's bottom; MenueBar's y is
    // relative to Menue, which sits at 0,0, so 30 + 90 = 120, and a 524-high window gives 524 -
    // 120 + 1 = 405, the height the columns were built with.
    const int h = std::max(0, height() - (MenueBar->y() + MenueBar->height()) + 1);
    if (PanelChannelArea && PanelChannelArea->height() != h)
        PanelChannelArea->resize(PanelChannelArea->width(), h);
    // The property editor lies over the current sheet's view and ends where
    // the view ends, so that the horizontal scroll bar and the tab strip
    // below it stay whole and take clicks. Docked right, it ends at the
    // view's right edge, with the vertical scroll bar beside it (hidden, it
    // keeps the column's place at the window's right edge; it is placed
    // again as it is shown). The view is followed while the editor lies
    // over it: a scroll bar shown or hidden changes its size.
    QWidget *view = nullptr;
    // The view is followed only while PanelProperties is the editor's panel, the editor is not a
    // hidden right-docked one, and the current sheet is visible within this window.
    if (PanelProperties == TPropertyEditor::Panel() &&
        (!TPropertyEditor::DockedRight() || !PanelProperties->isHidden()) && CurrentSheet &&
        CurrentSheet->isVisibleTo(this))
        view = CurrentSheet->viewport();
    // The filter moves from the old view to the new one, so only one viewport reports its resizes;
    // a null view just removes it.
    if (view != FSheetView) {
        if (FSheetView)
            FSheetView->removeEventFilter(this);
        FSheetView = view;
        if (view)
            view->installEventFilter(this);
    }
    int editorHeight = h;
    if (view) {
        // The view's bottom-right corner in form coordinates.
        const QPoint viewEnd = view->mapTo(this, QPoint(view->width(), view->height()));
        // The editor ends at the view's bottom, held within 0..h; without a view it takes the full
        // column height h.
        editorHeight = std::clamp(viewEnd.y() - PanelProperties->y(), 0, h);
        if (TPropertyEditor::DockedRight()) {
            // The editor's right edge is put at the view's right edge, and its left edge never
            // goes past the form's left edge.
            const int left = std::max(0, viewEnd.x() - PanelProperties->width());
            if (PanelProperties->x() != left)
                PanelProperties->move(left, PanelProperties->y());
        }
    }
    if (PanelProperties->height() != editorHeight)
        PanelProperties->resize(PanelProperties->width(), editorHeight);
}

TIconButton *TMainForm::AddIconButton(QWidget *parent, const char *name, int left, int picture)
{
    auto *b = new TIconButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    // Icon buttons are 29 by 29 at the top of their parent with a 27-pixel glyph; callers place
    // them 30 pixels apart, leaving a one-pixel gap for a separator line.
    b->setGeometry(left, 0, 29, 29);
    b->SetAlpha(clDefault);
    b->SetPicture(DrawGlyph(TGlyph(picture), 27));
    return b;
}

void TMainForm::BuildTopPanel()
{
    Menue = new QWidget(this);
    Menue->setObjectName(QStringLiteral("Menue"));
    // Menue covers the top 121 rows: file buttons and status in rows 0..29, the ribbon in rows
    // 30..119 and the bottom line in row 120.
    Menue->setGeometry(0, 0, DesignWidth, 121);
    Anchor(Menue, akLeft | akTop | akRight);

    IconButtonNeu = AddIconButton(Menue, "IconButtonNeu", 0, glNew);
    BindHint(IconButtonNeu, "Neu");
    IconButtonOeffnen = AddIconButton(Menue, "IconButtonOeffnen", 30, glOpen);
    BindHint(IconButtonOeffnen, "Öffnen");
    IconButtonSaveAs = AddIconButton(Menue, "IconButtonSaveAs", 60, glSaveAs);
    BindHint(IconButtonSaveAs, "Speichern unter...");
    IconButtonSave = AddIconButton(Menue, "IconButtonSave", 90, glSave);
    BindHint(IconButtonSave, "Speichern");
    // The three vertical lines fill the gaps between the buttons at 0, 30, 60 and 90; the
    // horizontal one closes the row below them.
    AddLine(Menue, 29, 0, 1, 29, SeparatorColor);
    AddLine(Menue, 59, 0, 1, 29, SeparatorColor);
    AddLine(Menue, 89, 0, 1, 29, SeparatorColor);
    AddLine(Menue, 0, 29, 120, 1, SeparatorColor);
    // The project files connect the four file buttons.

    // Connection status at the right edge.
    ConnectStatus3 =
        AddColorShape(Menue, "ConnectStatus3", QRect(824, 4, 100, 22), clSilver, 0x8F8F8F);
    Anchor(ConnectStatus3, akTop | akRight);
    // The status text covers the whole shape, centred; ShowStatus changes it later.
    StatusLabel = NewPlainLabel(ConnectStatus3);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setGeometry(0, 0, 100, 22);
    StatusLabel->setAlignment(Qt::AlignCenter);
    StatusLabel->setText(RegisterLangText("uterminal.sterdiscon", "Getrennt"));

    // The small dot lies over the right end of the status shape; it starts hidden and ShowStatus
    // switches it.
    Alive = new TColorPanel(Menue, clWhite);
    Alive->setObjectName(QStringLiteral("Alive"));
    Alive->setGeometry(918, 6, 4, 4);
    Alive->hide();
    Anchor(Alive, akTop | akRight);

    // At 925 the 29-wide button ends at 953, so its right distance is 0 and it stays at the right
    // edge.
    IconButtonExtras = AddIconButton(Menue, "IconButtonExtras", 925, glExtras);
    BindHint(IconButtonExtras, "Extras");
    Anchor(IconButtonExtras, akTop | akRight);
    connect(IconButtonExtras, &TIconButton::clicked, this,
            [this] { ShowGroupPopup(IconButtonExtras, Popup_Extras, true); });

    // The ribbon: one page per main tab, and a spare page.
    MenueBar = new QStackedWidget(Menue);
    MenueBar->setObjectName(QStringLiteral("MenueBar"));
    MenueBar->setGeometry(0, 30, DesignWidth, 90);
    MenueBar->setAutoFillBackground(true);
    MenueBar->setPalette(FillPalette(MenueBar, 0xE4E4E4));
    Anchor(MenueBar, akLeft | akTop | akRight);
    // Each page is a coloured panel added to the stack in the order made below.
    auto page = [this](const char *name, TColor c) {
        auto *p = new TColorPanel(MenueBar, c);
        p->setObjectName(QString::fromLatin1(name));
        MenueBar->addWidget(p);
        return p;
    };
    PageRun = page("PageRun", 0xFCF7F1);
    PageEdit = page("PageEdit", 0xFCF7F1);
    PageConsole = page("PageConsole", 0xFCF5EF);
    PageTerm = page("PageTerm", 0xFCF5EF);
    PageInterface = page("PageInterface", 0xFCF5EF);
    PageSpare = page("PageSpare", 0xFCF5EF);

    MenueLineBottom = AddLine(Menue, 0, 120, DesignWidth, 1, 0x8F8F8F, "MenueLineBottom");
    Anchor(MenueLineBottom, akLeft | akTop | akRight);
}

QLabel *TMainForm::AddGroupTitle(QWidget *page, const char *name, const char *german, int left,
                                 int right)
{
    auto *l = NewPlainLabel(page);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    // Group titles use a font two points smaller than the label's, but never under 6 points.
    f.setPointSizeF(std::max(6.0, f.pointSizeF() - 2));
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, ColorToQColor(GroupTitleColor));
    l->setPalette(pal);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The title spans the group from left to right; the group line is drawn at right, which the
    // next group uses as its left.
    l->setGeometry(left, 0, right - left, 15);
    BindCaption(l, german);
    AddGroupLine(page, right);
    return l;
}

void TMainForm::AddGroupLine(QWidget *page, int x)
{
    AddLine(page, x, 3, 1, 84, GroupLineColor);
}

TRibbonButton *TMainForm::AddRibbonButton(QWidget *page, const char *name, const char *german,
                                          int left, int top, int width, int height, int picture)
{
    auto *b = new TRibbonButton(page);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(left, top, width, height);
    b->SetCustomColor(RibbonButtonColor);
    // The picture layout follows the button's shape: 60 high and more puts a 32-pixel picture
    // above the caption, a width up to two more than the height counts as square, and wider
    // buttons put a 24-pixel picture 3 pixels from the left, e.g. ButtonConnect at 121 by 30 gets
    // PicTop (30 - 24) / 2 = 3.
    if (height >= 60) {
        // Tall buttons: the picture above the caption.
        b->AlignHorz = false;
        b->PicTop = 6;
        b->TextTop = 42;
        b->SetPicture(DrawGlyph(TGlyph(picture), 32));
    } else if (width <= height + 2) {
        // Square buttons carry only a picture.
        b->PicLeft = (width - 24) / 2;
        // Centred on both axes: a 28 by 28 button gives (28 - 24) / 2 = 2.
        b->PicTop = (height - 24) / 2;
        b->SetPicture(DrawGlyph(TGlyph(picture), 24));
    } else {
        b->PicLeft = 3;
        b->PicTop = (height - 24) / 2;
        b->SetPicture(DrawGlyph(TGlyph(picture), 24));
    }
    // Buttons without German text get neither caption nor text key.
    if (german)
        BindCaption(b, german);
    return b;
}

QLabel *TMainForm::AddLabel(QWidget *page, const char *name, const char *german, int left, int top)
{
    auto *l = NewPlainLabel(page);
    l->setObjectName(QString::fromLatin1(name));
    BindCaption(l, german);
    l->adjustSize();
    l->move(left, top);
    return l;
}

QCheckBox *TMainForm::AddCheckBox(QWidget *page, const char *name, const char *german, int left,
                                  int top)
{
    auto *c = new QCheckBox(page);
    c->setObjectName(QString::fromLatin1(name));
    BindCaption(c, german);
    c->adjustSize();
    c->move(left, top);
    return c;
}

void TMainForm::AddInterfaceGroup(QWidget *page, const char *groupName, int left, int right,
                                  const char *connectName, const char *disconnectName,
                                  TRibbonButton *&connectButton, TRibbonButton *&disconnectButton)
{
    // The connect and disconnect pairs of the run, console and terminal pages are built alike, 8
    // pixels in from the group's left edge, returned through the two reference parameters, and all
    // call the same two handlers.
    AddGroupTitle(page, groupName, "Schnittstelle", left, right);
    connectButton =
        AddRibbonButton(page, connectName, "Verbinden", left + 8, 18, 121, 30, glConnect);
    disconnectButton =
        AddRibbonButton(page, disconnectName, "Trennen", left + 8, 52, 121, 30, glDisconnect);
    connect(connectButton, &TRibbonButton::clicked, this, [this] { ButtonConnectClick(); });
    connect(disconnectButton, &TRibbonButton::clicked, this, [this] { ButtonDisconnectClick(); });
}

void TMainForm::BuildRunPage()
{
    QWidget *p = PageRun;
    AddInterfaceGroup(p, "LabelGroupRunInterface", 0, 137, "ButtonConnect", "ButtonDisconnect",
                      ButtonConnect, ButtonDisconnect);

    AddGroupTitle(p, "LabelGroupRunInstruments", "Instrumente", 137, 290);
    ButtonValReset =
        AddRibbonButton(p, "ButtonValReset", "Werte löschen", 144, 18, 138, 30, glReset);

    AddGroupTitle(p, "LabelGroupRunCommands", "Manuelle Befehle", 290, 505);
    AddLabel(p, "LabelSimulateRecv", "Eingang", 300, 25);
    PanelRecvSimu = new TColorPanel(p);
    PanelRecvSimu->setObjectName(QStringLiteral("PanelRecvSimu"));
    PanelRecvSimu->setGeometry(368, 15, 129, 4);
    EditSimulateRecv = new QLineEdit(p);
    EditSimulateRecv->setObjectName(QStringLiteral("EditSimulateRecv"));
    EditSimulateRecv->setGeometry(368, 19, 99, 29);
    // The field starts with the German default text; ApplyTexts skips line edits, so what the user
    // types is kept.
    BindText(EditSimulateRecv, "tmainform.editsimulaterecv.text", "#1F10;",
             [](QObject *o, const QString &s) { static_cast<QLineEdit *>(o)->setText(s); });
    // ButtonValReset1 and ButtonValReset2 are the square, captionless send buttons beside the two
    // fields.
    ButtonValReset1 = AddRibbonButton(p, "ButtonValReset1", nullptr, 469, 19, 28, 28, glSend);
    AddLabel(p, "LabelSimulateSend", "Ausgang", 300, 58);
    PanelSendSimu = new TColorPanel(p);
    PanelSendSimu->setObjectName(QStringLiteral("PanelSendSimu"));
    PanelSendSimu->setGeometry(368, 48, 125, 4);
    EditSimulateSend = new QLineEdit(p);
    EditSimulateSend->setObjectName(QStringLiteral("EditSimulateSend"));
    EditSimulateSend->setGeometry(368, 52, 99, 29);
    BindText(EditSimulateSend, "tmainform.editsimulatesend.text", "#25STest;",
             [](QObject *o, const QString &s) { static_cast<QLineEdit *>(o)->setText(s); });
    ButtonValReset2 = AddRibbonButton(p, "ButtonValReset2", nullptr, 469, 52, 28, 28, glSend);

    AddGroupTitle(p, "LabelGroupRunDisplay", "Anzeige", 505, 664);
    auto *frame = new TFramePanel(p);
    frame->setObjectName(QStringLiteral("ShapeCompileState"));
    frame->setGeometry(512, 16, 145, 30);
    frame->SetColor(0xFCF7F1);
    CheckBoxCompileState = AddCheckBox(p, "CheckBoxCompileState", "Kompilierstatus", 520, 21);
    // The frame panel was created first; raise keeps the check box on top of it.
    CheckBoxCompileState->raise();
    // Checked before the connection below is made, so the start value does not call
    // CheckBoxCompileStateChange.
    CheckBoxCompileState->setChecked(true);
    connect(CheckBoxCompileState, &QCheckBox::toggled, this,
            [this](bool) { CheckBoxCompileStateChange(); });

    AddGroupTitle(p, "LabelGroupRunView", "Ansicht", 664, 817);
    ButtonFullWindow =
        AddRibbonButton(p, "ButtonFullWindow", "Vollfenster", 672, 18, 138, 30, glWindow);
    ButtonFullScreen =
        AddRibbonButton(p, "ButtonFullScreen", "Vollbild", 672, 52, 138, 30, glFullScreen);

    AddGroupTitle(p, "LabelGroupRunNotify", "Meldungen", 817, 953);
    auto notifyLabel = [&](const char *name, const char *german, int top) {
        QLabel *l = AddLabel(p, name, german, 824, top);
        // Readable whole between its place and the group's right line.
        QFont f = l->font();
        // The font shrinks by half a point until the label fits in 127 pixels (953 - 824 - 2) or
        // reaches 6 points, e.g. a label too wide at 9 points is tried at 8.5, then 8, and so on.
        while (l->width() > 953 - 824 - 2 && f.pointSizeF() > 6) {
            f.setPointSizeF(f.pointSizeF() - 0.5);
            l->setFont(f);
            l->adjustSize();
        }
        QPalette pal = l->palette();
        // Red is set for the Active and Inactive groups only; the label starts disabled, so it is
        // drawn with the Disabled group's colour until it is enabled.
        pal.setColor(QPalette::Active, QPalette::WindowText, ColorToQColor(clRed));
        pal.setColor(QPalette::Inactive, QPalette::WindowText, ColorToQColor(clRed));
        l->setPalette(pal);
        l->setEnabled(false);
        return l;
    };
    LabelNotifyRecvLoss = notifyLabel("LabelNotifyRecvLoss", "Paketverlust (Empfang)", 18);
    LabelNotifySendLoss = notifyLabel("LabelNotifySendLoss", "Paketverlust (Senden)", 40);
    LabelNotifyConnLost = notifyLabel("LabelNotifyConnLost", "Verbindungsabbruch", 62);

    // Value reset, the two simulation fields and the full-window and
    // full-screen buttons are wired by uMainCommands.
}

void TMainForm::BuildEditPage()
{
    QWidget *p = PageEdit;
    AddGroupTitle(p, "LabelGroupEditEdit", "Bearbeiten", 0, 97);
    ButtonDelete = AddRibbonButton(p, "ButtonDelete", "Entfernen", 8, 18, 81, 64, glDelete);

    AddGroupTitle(p, "LabelGroupEditAdd", "Instrumente Hinzufügen", 97, 744);
    // One row per add button: where to store it, its object name, German caption, place and the
    // member that will hold its popup menu.
    struct TGroupButton {
        TRibbonButton **Button;
        const char *Name, *German;
        int Left, Top;
        QMenu **Menu;
    };
    const TGroupButton groups[] = {
        {&ButtonInstAD, "ButtonInstAD", "Analog/Digital", 104, 18, &Popup_AnalogDigital},
        {&ButtonInstChart, "ButtonInstChart", "Diagramme", 104, 52, &Popup_Diagramme},
        {&ButtonInstText, "ButtonInstText", "Textinstrumente", 264, 18, &Popup_Textinstrum},
        {&ButtonInstSwitches, "ButtonInstSwitches", "Schaltinstrumente", 264, 52,
         &Popup_Schaltinstrum},
        {&ButtonInstOpt, "ButtonInstOpt", "Optisch/Akustisch", 424, 18, &Popup_Optische},
        {&ButtonInstExt, "ButtonInstExt", "Erweiterte Instr.", 424, 52, &Popup_Erweitert},
        {&ButtonInstBmp, "ButtonInstBmp", "Bitmap-Instr.", 584, 18, &Popup_BmpInstr},
    };
    for (const auto &g : groups) {
        TRibbonButton *b = AddRibbonButton(p, g.Name, g.German, g.Left, g.Top, 152, 30, glAdd);
        *g.Button = b;
        // The member's address is captured, not its value: the popups are made later by
        // BuildPopups, and a click reads the menu then.
        QMenu **menu = g.Menu;
        connect(b, &TRibbonButton::clicked, this, [this, b, menu] { ShowGroupPopup(b, *menu); });
    }

    AddGroupTitle(p, "LabelGroupEditTools", "Hilfsmittel", 744, 881);
    ButtonKanalliste =
        AddRibbonButton(p, "ButtonKanalliste", "Kanalliste", 752, 18, 121, 30, glList);
    ButtonHintergrund =
        AddRibbonButton(p, "ButtonHintergrund", "Hintergrund", 752, 52, 121, 30, glPicture);
    connect(ButtonDelete, &TRibbonButton::clicked, this, [this] { ButtonDeleteClick(); });
    connect(ButtonHintergrund, &TRibbonButton::clicked, this, [this] { ButtonHintergrundClick(); });
    // The channel list is wired by uMainCommands.
}

void TMainForm::BuildConsolePage()
{
    QWidget *p = PageConsole;
    AddGroupTitle(p, "LabelGroupConsAction", "Aktion", 0, 168);
    CheckBoxConsActive = AddCheckBox(p, "CheckBoxConsActive", "Konsole aktiv", 16, 21);
    ButtonClear1 = AddRibbonButton(p, "ButtonClear1", "Anzeige Löschen", 8, 52, 152, 30, glDelete);

    AddInterfaceGroup(p, "LabelGroupConsInterface", 168, 305, "ButtonConnect2", "ButtonDisconnect2",
                      ButtonConnect2, ButtonDisconnect2);

    AddGroupTitle(p, "LabelGroupConsOptions", "Optionen", 305, 512);
    AddLabel(p, "LabelConsFont", "Schriftart", 320, 22);
    // Two 30-pixel squares filled black and white, framed in the pen colour the constructor's
    // hover hooks return to.
    ConsFontColor = AddColorShape(p, "ConsFontColor", QRect(405, 18, 30, 30), clBlack, 0xB4B4B4);
    ConsBackColor = AddColorShape(p, "ConsBackColor", QRect(440, 18, 30, 30), clWhite, 0xB4B4B4);
    ButtonConsFont = AddRibbonButton(p, "ButtonConsFont", nullptr, 475, 18, 30, 30, glFont);
    CheckBoxConsRec = AddCheckBox(p, "CheckBoxConsRec", "Dateiaufzeichnung", 320, 55);
    ButtonConsFile = AddRibbonButton(p, "ButtonConsFile", nullptr, 475, 52, 30, 30, glFile);

    AddGroupTitle(p, "LabelGroupConsHelp", "Hilfe", 512, 625);
    ButtonHelpCons = AddRibbonButton(p, "ButtonHelpCons", "Hilfe", 520, 18, 97, 30, glHelp);

    // The console switches, colours, font, file and help get their commands
    // with the console page.
}

void TMainForm::BuildTermPage()
{
    QWidget *p = PageTerm;
    AddGroupTitle(p, "LabelGroupTermAction", "Aktion", 0, 168);
    CheckBox1 = AddCheckBox(p, "CheckBox1", "Terminal aktiv", 16, 21);
    ButtonClear = AddRibbonButton(p, "ButtonClear", "Anzeige Löschen", 8, 52, 152, 30, glDelete);

    AddInterfaceGroup(p, "LabelGroupTermInterface", 168, 305, "ButtonConnect3", "ButtonDisconnect3",
                      ButtonConnect3, ButtonDisconnect3);

    AddGroupTitle(p, "LabelGroupTermChoice", "Auswahl", 305, 512);
    AddLabel(p, "LabelTermPort", "Terminalschnittstelle:", 312, 24);
    ComboPortChoice = new QComboBox(p);
    ComboPortChoice->setObjectName(QStringLiteral("ComboPortChoice"));
    ComboPortChoice->setGeometry(312, 52, 192, 26);

    AddGroupTitle(p, "LabelGroupTermHelp", "Hilfe", 512, 625);
    ButtonHelpTerm = AddRibbonButton(p, "ButtonHelpTerm", "Hilfe", 520, 18, 97, 30, glHelp);

    // The monitor switch, clear, port choice and help get their commands with
    // the traffic monitor page.
}

void TMainForm::BuildInterfacePage()
{
    QWidget *p = PageInterface;
    AddGroupTitle(p, "LabelGroupInterfEdit", "Bearbeiten", 0, 104);
    BitBtnEntf = AddRibbonButton(p, "BitBtnEntf", "Entfernen", 8, 18, 89, 64, glDelete);

    AddGroupTitle(p, "LabelGroupInterfAdd", "Schnittstelle Hinzufügen", 104, 624);
    BitBtnCom = AddRibbonButton(p, "BitBtnCom", "Serielle", 112, 18, 121, 64, glAdd);
    BitBtnUDP = AddRibbonButton(p, "BitBtnUDP", "UDP-Verbindung", 240, 18, 121, 64, glAdd);
    BitBtnTCPServ = AddRibbonButton(p, "BitBtnTCPServ", "Server", 368, 18, 121, 30, glAdd);
    BitBtnTCPConn = AddRibbonButton(p, "BitBtnTCPConn", "Client", 368, 52, 121, 30, glAdd);
    BitBtnURL = AddRibbonButton(p, "BitBtnURL", "URL-Anfrage", 496, 18, 121, 64, glAdd);

    AddGroupTitle(p, "LabelGroupInterfTools", "Hilfsmittel", 624, 784);
    ButtonTest = AddRibbonButton(p, "ButtonTest", "Verbindungstest", 632, 18, 145, 30, glTest);

    AddGroupTitle(p, "LabelGroupInterfHelp", "Hilfe", 784, 897);
    ButtonHelpInterf = AddRibbonButton(p, "ButtonHelpInterf", "Hilfe", 792, 18, 97, 30, glHelp);
    // Removing, adding and testing interfaces get their commands with the
    // interface page.
}

void TMainForm::BuildSideAreas()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Panel1 fills the form under the top strip and is anchored on all sides; UpdateWorkingArea
    // changes its right distance.
    Panel1->setGeometry(0, 121, DesignWidth, DesignHeight - 121);
    Anchor(Panel1, akLeft | akTop | akRight | akBottom);

    PanelProperties = new QWidget(this);
    PanelProperties->setObjectName(QStringLiteral("PanelProperties"));
    // Both right columns start at row 120, over Menue's bottom line, 400 wide at the right edge,
    // and are anchored top and right only: their height comes from PanelPropertiesResize, not from
    // the anchors.
    PanelProperties->setGeometry(554, 120, 400, DesignHeight - 119);
    Anchor(PanelProperties, akTop | akRight);
    PropertiesBackground = AddColorShape(PanelProperties, "PropertiesBackground",
                                         QRect(0, 0, 400, DesignHeight - 119), 0xF6F6F6, 0xF6F6F6);
    PropertiesBackground->hide();
    // The background follows the column's size through the column's own resize events, which
    // Anchor watches as its parent.
    Anchor(PropertiesBackground, akLeft | akTop | akRight | akBottom);
    // The property editor fills this area and shows it while it is open.
    PanelProperties->hide();

    PanelChannelArea = new QWidget(this);
    PanelChannelArea->setObjectName(QStringLiteral("PanelChannelArea"));
    PanelChannelArea->setGeometry(554, 120, 400, DesignHeight - 119);
    Anchor(PanelChannelArea, akTop | akRight);
    ScrollBox1 = new TColorPanel(PanelChannelArea, 0xF0F0F0);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setGeometry(0, 0, 400, DesignHeight - 119);
    Anchor(ScrollBox1, akLeft | akTop | akRight | akBottom);
    PanelChannelArea->hide();
    // The working area follows the two columns (UpdateWorkingArea).
    PanelProperties->installEventFilter(this);
    PanelChannelArea->installEventFilter(this);
}

void TMainForm::BuildModeBars()
{
    FullWindowMenu = new QWidget(this);
    FullWindowMenu->setObjectName(QStringLiteral("FullWindowMenu"));
    // Each bar sits at the form's top right; 90 pixels hold three icon buttons 30 apart, and the
    // full-screen bar's 119 hold four.
    FullWindowMenu->setGeometry(DesignWidth - 90, 0, 90, 29);
    Anchor(FullWindowMenu, akTop | akRight);
    ButtonFWConnect = AddIconButton(FullWindowMenu, "ButtonFWConnect", 0, glConnect);
    ButtonFWDisconnect = AddIconButton(FullWindowMenu, "ButtonFWDisconnect", 30, glDisconnect);
    ButtonStopFullWindow = AddIconButton(FullWindowMenu, "ButtonStopFullWindow", 60, glLeave);
    FullWindowMenu->hide();

    FullScreenMenu = new QWidget(this);
    FullScreenMenu->setObjectName(QStringLiteral("FullScreenMenu"));
    FullScreenMenu->setGeometry(DesignWidth - 119, 0, 119, 29);
    Anchor(FullScreenMenu, akTop | akRight);
    ButtonFSConnect = AddIconButton(FullScreenMenu, "ButtonFSConnect", 0, glConnect);
    ButtonFSDisconnect = AddIconButton(FullScreenMenu, "ButtonFSDisconnect", 30, glDisconnect);
    ButtonStopFullScreen = AddIconButton(FullScreenMenu, "ButtonStopFullScreen", 60, glLeave);
    ButtonFSClose = AddIconButton(FullScreenMenu, "ButtonFSClose", 90, glClose);
    FullScreenMenu->hide();

    // Both bars share the connect and disconnect handlers.
    connect(ButtonFWConnect, &TIconButton::clicked, this, [this] { ButtonFWConnectClick(); });
    connect(ButtonFSConnect, &TIconButton::clicked, this, [this] { ButtonFWConnectClick(); });
    connect(ButtonFWDisconnect, &TIconButton::clicked, this, [this] { ButtonFWDisconnectClick(); });
    connect(ButtonFSDisconnect, &TIconButton::clicked, this, [this] { ButtonFWDisconnectClick(); });
    connect(ButtonFSClose, &TIconButton::clicked, this, [this] { ButtonFSCloseClick(); });
    // Leaving the two modes is wired by uMainCommands.
}

void TMainForm::AddMenuItem(QMenu *menu, const char *name, const char *german,
                            std::function<void()> action)
{
    // The action starts without text; BindText sets it at once from the key built from name.
    QAction *a = menu->addAction(QString());
    a->setObjectName(QString::fromLatin1(name));
    // Example: "MenuItem_About" gives "tmainform.menuitem_about.caption".
    const std::string key = "tmainform." + Lower(name) + ".caption";
    BindText(a, key, german,
             [](QObject *o, const QString &s) { static_cast<QAction *>(o)->setText(s); });
    // A null action leaves the item unconnected, as with the language and settings items below.
    if (action)
        connect(a, &QAction::triggered, this, [action = std::move(action)] { action(); });
}

QAction *TMainForm::ExtrasItem(const char *name) const
{
    // findChild searches recursively, so the language submenu's items are found too; before
    // BuildPopups, or for an unknown name, the result is null.
    return Popup_Extras ? Popup_Extras->findChild<QAction *>(QString::fromLatin1(name)) : nullptr;
}

void TMainForm::AddInstrumentItem(QMenu *menu, const char *name, const char *german,
                                  const char *className)
{
    // The class name is copied into a std::string the lambda owns, so the item does not depend on
    // the caller's pointer after this returns.
    const std::string cls = className;
    AddMenuItem(menu, name, german, [cls] {
        // A class that is not part of the program adds nothing.
        if (TDWElementClass *c = FindElementClass(cls))
            ElemCreate(*c);
    });
}

void TMainForm::BuildPopups()
{
    auto menu = [this](const char *name) {
        // Each menu has the form as its parent and goes with it.
        auto *m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    Popup_AnalogDigital = menu("Popup_AnalogDigital");
    AddInstrumentItem(Popup_AnalogDigital, "MenuItem_DWNumericDisp", "Numerische Anzeige",
                      "TDWNumericDisp");
    AddInstrumentItem(Popup_AnalogDigital, "MenuItem_DWNumericOut", "Numerische Ausgabe",
                      "TDWNumericOut");
    AddInstrumentItem(Popup_AnalogDigital, "MenuItem_DWAnalogDisp", "Analoganzeige/-schieber",
                      "TDWAnalogDisp");
    AddInstrumentItem(Popup_AnalogDigital, "MenuItem_DWBargraph", "Balkenanzeige", "TDWBargraph");

    Popup_Diagramme = menu("Popup_Diagramme");
    AddInstrumentItem(Popup_Diagramme, "MenuItem_DWTimeChart", "Zeitdiagramm", "TDWTimeChart");
    AddInstrumentItem(Popup_Diagramme, "MenuItem_DWXYChart", "XY-Diagramm", "TDWXYChart");

    Popup_Textinstrum = menu("Popup_Textinstrum");
    AddInstrumentItem(Popup_Textinstrum, "MenuItem_DWRemoteLabel", "Fernanzeige", "TDWRemoteLabel");
    AddInstrumentItem(Popup_Textinstrum, "MenuItem_DWStringSend", "Zeichenausgabe",
                      "TDWStringSend");
    AddInstrumentItem(Popup_Textinstrum, "MenuItem_DWConsole", "Konsole", "TDWConsole");

    Popup_Schaltinstrum = menu("Popup_Schaltinstrum");
    AddInstrumentItem(Popup_Schaltinstrum, "MenuItem_DWButton", "Taster", "TDWButton");
    AddInstrumentItem(Popup_Schaltinstrum, "MenuItem_DWSwitch", "Schaltleiste", "TDWSwitch");

    Popup_Optische = menu("Popup_Optische");
    AddInstrumentItem(Popup_Optische, "MenuItem_DWled", "LED-Anzeige", "TDWled");
    AddInstrumentItem(Popup_Optische, "MenuItem_DWBlinkLED", "Blink-LED", "TDWBlinkLED");
    AddInstrumentItem(Popup_Optische, "MenuItem_DWMultiLED", "LED-Leiste", "TDWMultiLED");
    AddInstrumentItem(Popup_Optische, "MenuItem_DWPicture", "Bildanzeige", "TDWPicture");
    AddInstrumentItem(Popup_Optische, "MenuItem_DWBeep", "Tongeber", "TDWBeep");

    Popup_Erweitert = menu("Popup_Erweitert");
    AddInstrumentItem(Popup_Erweitert, "MenuItem_DWInOut", "E/A-Kanal", "TDWInOut");
    AddInstrumentItem(Popup_Erweitert, "MenuItem_DWFileRec", "Dateirekorder", "TDWFileRec");
    AddInstrumentItem(Popup_Erweitert, "MenuItem_DWClock", "Getaktete Ausgabe", "TDWClock");
    AddInstrumentItem(Popup_Erweitert, "MenuItem_DWLUT", "Lookup-Tabelle", "TDWLUT");
    AddInstrumentItem(Popup_Erweitert, "MenuItem_DWTRAYICON", "Taskleistensymbol", "TDWTrayIcon");

    Popup_BmpInstr = menu("Popup_BmpInstr");
    AddInstrumentItem(Popup_BmpInstr, "MenuItem_DWBmpButton", "Taster", "TDWBmpButton");
    AddInstrumentItem(Popup_BmpInstr, "MenuItem_DWBmpSwitch", "Schalter", "TDWBmpSwitch");
    AddInstrumentItem(Popup_BmpInstr, "MenuItem_DWBmpSlider", "Schieberegler", "TDWBmpSlider");

    // Extras: language, settings, About box. Language and settings get their
    // commands with the language switching and the settings dialog.
    Popup_Extras = menu("Popup_Extras");
    // The language submenu is a child of Popup_Extras; its text is bound through its menu action.
    QMenu *lang = Popup_Extras->addMenu(QString());
    lang->setObjectName(QStringLiteral("MenuItem_Language"));
    BindText(lang->menuAction(), "tmainform.menuitem_language.caption", "Sprache",
             [](QObject *o, const QString &s) { static_cast<QAction *>(o)->setText(s); });
    // The three language items and the settings item get no action here.
    AddMenuItem(lang, "MenuItem_de", "Deutsch", nullptr);
    AddMenuItem(lang, "MenuItem_en", "English", nullptr);
    AddMenuItem(lang, "MenuItem_zh", "中文", nullptr);
    AddMenuItem(Popup_Extras, "MenuItem_Settings", "Einstellungen", nullptr);
    AddMenuItem(Popup_Extras, "MenuItem_About", "Über Dashwerk", [this] { MenuItem_AboutClick(); });
}

void TMainForm::ShowStatus(TColor brush, const QString &caption, bool aliveVisible)
{
    // The status shape, its text and the alive dot change together, then UpdateCommandStates
    // enables or disables the commands that cannot act while connected.
    ConnectStatus3->SetBrushColor(brush);
    StatusLabel->setText(caption);
    Alive->setVisible(aliveVisible);
    MainCommands::UpdateCommandStates(this);
}

void TMainForm::closeEvent(QCloseEvent *e)
{
    // Closing is always allowed; the project is not saved and nothing is
    // asked. The program ends at once, whatever runs: a step stops, nothing
    // after it runs, and the process ends with the window as it is.
    e->ignore();
    // The event was ignored above, so Qt does not close the window by its own default handling;
    // ending is left to EndAtOnce.
    EndAtOnce();
}
