#pragma once
// The main window: the ribbon-style top panel with the file buttons, the main
// tab bar and one ribbon page per tab, the connection status, the working
// area that shows one of the page forms, and the property and channel-table
// areas at the right. TSheetSelect switches the pages when the tab bar
// changes; switching to the run or edit page also switches the mode.

#include "core/uTypes.h"
#include "elements/uColorShapes.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class TIconButton;
class TRibbonButton;
class TFramePanel;
class TTabBar;
class TRunSheet;

class TMainForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // ---- top panel -----------------------------------------------------------
    QWidget *Menue = nullptr;
    TIconButton *IconButtonNeu = nullptr;
    TIconButton *IconButtonOeffnen = nullptr;
    TIconButton *IconButtonSaveAs = nullptr;
    TIconButton *IconButtonSave = nullptr;
    TIconButton *IconButtonExtras = nullptr;
    TColorShape *ConnectStatus3 = nullptr;
    QLabel *StatusLabel = nullptr;
    TColorPanel *Alive = nullptr;
    QStackedWidget *MenueBar = nullptr;
    TColorPanel *PageRun = nullptr;
    TColorPanel *PageEdit = nullptr;
    TColorPanel *PageConsole = nullptr;
    TColorPanel *PageTerm = nullptr;
    TColorPanel *PageInterface = nullptr;
    TColorPanel *PageSpare = nullptr;
    QFrame *MenueLineBottom = nullptr;

    // ---- run ribbon ----------------------------------------------------------
    TRibbonButton *ButtonConnect = nullptr;
    TRibbonButton *ButtonDisconnect = nullptr;
    TRibbonButton *ButtonValReset = nullptr;
    QLineEdit *EditSimulateRecv = nullptr;
    TRibbonButton *ButtonValReset1 = nullptr;
    TColorPanel *PanelRecvSimu = nullptr;
    QLineEdit *EditSimulateSend = nullptr;
    TRibbonButton *ButtonValReset2 = nullptr;
    TColorPanel *PanelSendSimu = nullptr;
    QCheckBox *CheckBoxCompileState = nullptr;
    TRibbonButton *ButtonFullWindow = nullptr;
    TRibbonButton *ButtonFullScreen = nullptr;
    QLabel *LabelNotifyRecvLoss = nullptr;
    QLabel *LabelNotifySendLoss = nullptr;
    QLabel *LabelNotifyConnLost = nullptr;

    // ---- edit ribbon ---------------------------------------------------------
    TRibbonButton *ButtonDelete = nullptr;
    TRibbonButton *ButtonInstAD = nullptr;
    TRibbonButton *ButtonInstChart = nullptr;
    TRibbonButton *ButtonInstText = nullptr;
    TRibbonButton *ButtonInstSwitches = nullptr;
    TRibbonButton *ButtonInstOpt = nullptr;
    TRibbonButton *ButtonInstExt = nullptr;
    TRibbonButton *ButtonInstBmp = nullptr;
    TRibbonButton *ButtonKanalliste = nullptr;
    TRibbonButton *ButtonHintergrund = nullptr;

    // ---- console ribbon ------------------------------------------------------
    QCheckBox *CheckBoxConsActive = nullptr;
    TRibbonButton *ButtonClear1 = nullptr;
    TRibbonButton *ButtonConnect2 = nullptr;
    TRibbonButton *ButtonDisconnect2 = nullptr;
    TColorShape *ConsFontColor = nullptr;
    TColorShape *ConsBackColor = nullptr;
    TRibbonButton *ButtonConsFont = nullptr;
    QCheckBox *CheckBoxConsRec = nullptr;
    TRibbonButton *ButtonConsFile = nullptr;
    TRibbonButton *ButtonHelpCons = nullptr;

    // ---- terminal ribbon -----------------------------------------------------
    QCheckBox *CheckBox1 = nullptr;
    TRibbonButton *ButtonClear = nullptr;
    TRibbonButton *ButtonConnect3 = nullptr;
    TRibbonButton *ButtonDisconnect3 = nullptr;
    QComboBox *ComboPortChoice = nullptr;
    TRibbonButton *ButtonHelpTerm = nullptr;

    // ---- interface ribbon ----------------------------------------------------
    TRibbonButton *BitBtnEntf = nullptr;
    TRibbonButton *BitBtnCom = nullptr;
    TRibbonButton *BitBtnUDP = nullptr;
    TRibbonButton *BitBtnTCPServ = nullptr;
    TRibbonButton *BitBtnTCPConn = nullptr;
    TRibbonButton *BitBtnURL = nullptr;
    TRibbonButton *ButtonTest = nullptr;
    TRibbonButton *ButtonHelpInterf = nullptr;

    // ---- working area and side areas -----------------------------------------
    QWidget *Panel1 = nullptr;
    QWidget *PanelProperties = nullptr;
    TColorShape *PropertiesBackground = nullptr;
    QWidget *PanelChannelArea = nullptr;
    TColorPanel *ScrollBox1 = nullptr;

    // ---- bars of the full-window and full-screen modes -----------------------
    QWidget *FullWindowMenu = nullptr;
    TIconButton *ButtonFWConnect = nullptr;
    TIconButton *ButtonFWDisconnect = nullptr;
    TIconButton *ButtonStopFullWindow = nullptr;
    QWidget *FullScreenMenu = nullptr;
    TIconButton *ButtonFSConnect = nullptr;
    TIconButton *ButtonFSDisconnect = nullptr;
    TIconButton *ButtonStopFullScreen = nullptr;
    TIconButton *ButtonFSClose = nullptr;

    // ---- popup menus -----------------------------------------------------------
    QMenu *Popup_AnalogDigital = nullptr;
    QMenu *Popup_Diagramme = nullptr;
    QMenu *Popup_Textinstrum = nullptr;
    QMenu *Popup_Schaltinstrum = nullptr;
    QMenu *Popup_Optische = nullptr;
    QMenu *Popup_Erweitert = nullptr;
    QMenu *Popup_BmpInstr = nullptr;
    QMenu *Popup_Extras = nullptr;

    // The page forms shown in Panel1; the sheet host always exists once the
    // start-up ran, the others once their units are part of the program.
    TRunSheet *RunSheetForm = nullptr;
    QPointer<QWidget> InterfaceSheet;
    QPointer<QWidget> TerminalSheet;
    QPointer<QWidget> ConsoleSheet;

    // Re-applies every text of the window from the resource texts (after a
    // language change).
    void ApplyTexts();

    // Shows a connection status: fill of the status shape, its caption and
    // the activity light.
    void ShowStatus(TColor brush, const QString &caption, bool aliveVisible);

    // ---- commands of the controls --------------------------------------------
    void ButtonDeleteClick();
    void ButtonHintergrundClick();
    void ButtonConnectClick();
    void ButtonDisconnectClick();
    void ButtonFWConnectClick();
    void ButtonFWDisconnectClick();
    void ButtonFSCloseClick();
    void CheckBoxCompileStateChange();
    void MenuItem_AboutClick();
    // An item of the Extras menu or its language menu by name; nullptr when
    // there is none. Searched in that menu only: the window holds every
    // instrument of every sheet.
    [[nodiscard]] QAction *ExtrasItem(const char *name) const;
    // The heights of the two columns: from the ribbon's bottom to the
    // window's; the property editor ends where the current sheet's view
    // ends, and docked right it ends at the view's right edge.
    void PanelPropertiesResize();

    // Opens a group popup menu just below its button (left edges aligned),
    // or the Extras menu right-aligned below its button.
    void ShowGroupPopup(QWidget *button, QMenu *menu, bool rightAligned = false);

    // Keeps a control at its distances to the edges of its parent that it
    // is anchored to (left, top, right, bottom; TAnchorBits).
    enum TAnchorBits : int { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
    void Anchor(QWidget *w, int anchors);
    // Leaves the control's place to someone else (the property editor docks
    // its column itself).
    void Unanchor(QWidget *w);

    // The working area Panel1 leaves room for the channel table shown at
    // the right. It ends this many pixels before the right edge of the
    // window (0: no column there), so that the column lies beside the
    // sheet's scroll bars and tab strip, not on them. Its left edge never
    // moves (it is the window's): a sheet stays where it is on the screen,
    // under the mouse, whatever column is shown or docked where. The
    // property editor, docked left or right, takes no room: it lies over
    // the sheet's view, within it, and ends above its horizontal scroll bar
    // and tab strip (PanelPropertiesResize), so the view keeps its size and
    // grows no scroll bar over the instrument the editor was opened for.
    // The main window follows its columns by itself (shown, hidden, moved);
    // UpdateWorkingArea takes them again.
    int WorkingAreaRightGap() const { return FRightGap; }
    void UpdateWorkingArea();

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    struct TTextBinding {
        QPointer<QObject> Target;
        std::string Key;
        std::function<void(QObject *, const QString &)> Apply;
    };
    std::vector<TTextBinding> FTexts;

    // Declares a resource text, applies it now and again on ApplyTexts.
    void BindText(QObject *target, const std::string &key, const char *german,
                  std::function<void(QObject *, const QString &)> apply);
    void BindCaption(QWidget *w, const char *german);
    void BindHint(QWidget *w, const char *german);

    void BuildTopPanel();
    void BuildRunPage();
    void BuildEditPage();
    void BuildConsolePage();
    void BuildTermPage();
    void BuildInterfacePage();
    void BuildSideAreas();
    void BuildModeBars();
    void BuildPopups();
    void LayoutAnchored();

    QLabel *AddGroupTitle(QWidget *page, const char *name, const char *german, int left, int right);
    void AddGroupLine(QWidget *page, int x);
    TRibbonButton *AddRibbonButton(QWidget *page, const char *name, const char *german, int left,
                                   int top, int width, int height, int picture);
    QLabel *AddLabel(QWidget *page, const char *name, const char *german, int left, int top);
    QCheckBox *AddCheckBox(QWidget *page, const char *name, const char *german, int left, int top);
    // The group "Schnittstelle" from left to right with the buttons
    // "Verbinden" and "Trennen" below each other, wired to the connect and
    // disconnect commands.
    void AddInterfaceGroup(QWidget *page, const char *groupName, int left, int right,
                           const char *connectName, const char *disconnectName,
                           TRibbonButton *&connectButton, TRibbonButton *&disconnectButton);
    TIconButton *AddIconButton(QWidget *parent, const char *name, int left, int picture);
    void AddMenuItem(QMenu *menu, const char *name, const char *german,
                     std::function<void()> action);
    void AddInstrumentItem(QMenu *menu, const char *name, const char *german,
                           const char *className);

    struct TAnchored {
        QPointer<QWidget> W;
        int Anchors;
        int Left, Top, Right, Bottom; // distances at design size
    };
    std::vector<TAnchored> FAnchored;
    int FRightGap = 0;
    // The view of the sheet the property editor lies over; its size changes
    // (a scroll bar shown or hidden) reach PanelPropertiesResize.
    QPointer<QWidget> FSheetView;
};

// What the page switching asks of the units around the pages. Each is set by
// its unit at start-up; an unset one does nothing.
struct TPageHooks {
    // Hide the property editor (an entry being edited is taken first).
    std::function<void()> EndPropertyEdit;
    // Hide the channel table (default: its area is hidden).
    std::function<void()> HideChannelTable;
    // The sheet tabs enter (true) or leave (false) their edit mode.
    std::function<void(bool editMode)> SheetTabsEditMode;
    // The interface page was shown: deselect and refresh the tiles, refresh
    // the device and address lists.
    std::function<void()> InterfacePageShown;
    // The terminal page was shown: refill the monitor's interface list.
    std::function<void()> TerminalPageShown;
    // The console page was shown: scroll the console text to its end.
    std::function<void()> ConsolePageShown;
};
extern TPageHooks PageHooks;

// Selects the page forms when the main tab bar changes.
class TSheetSelect
{
public:
    // The change handler of the main tab bar.
    void TabBarChange(TTabBar *bar);

    void ShowRunPage();
    void ShowEditPage();
    void ShowConsolePage();
    void ShowTerminalPage();
    void ShowInterfacePage();

private:
    void ShowOnly(QWidget *page);
    static void HideChannelTable();
    static void EndPropertyEdit();
    static void CompileInputs();
    static void HideTileStatus();
    // The run and edit pages' change of the sheets, `pieces` in order, then
    // the sheet tabs told of the mode.
    enum class TSheetsMode { Run, Edit };
    static void ChangeSheetsInPieces(const std::vector<std::function<void()>> &pieces,
                                     TSheetsMode mode);
};

// Global objects of the main window (created by the program block and the
// start-up).
extern TMainForm *MainForm;
extern TTabBar *MainTabBar;
extern TSheetSelect *SheetSelect;

// Main tab indices.
enum TMainTab : int { tabRun = 0, tabEdit = 1, tabConsole = 2, tabTerminal = 3, tabInterface = 4 };
