#pragma once
// The interface page: the tile column at the left (one tile per interface,
// uPortBox.h) and, for the selected tile, the settings page of its kind,
// whose fields write into the interface at once. While the hub is
// connected no settings page is shown, so settings never change under an
// open connection.
//
// GUI thread only. The page exists once (InterfaceSheet); creating it
// registers the tile hooks of the interfaces (PortViewHooks), destroying it
// clears them again.

#include <QEvent>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QTimer;
class TDWPort;
class TNameLookup;
class TFillShape;
class TPortBox;
class TTileColumn;

// Message 1126 posted to the page: delete the highlighted tile's interface.
inline constexpr QEvent::Type MsgInterfDelete = QEvent::Type(1126);

class TInterfaceSheet : public QWidget
{
public:
    static constexpr int PanelWidth = 352;
    static constexpr int FilterBlockHeight = 74;

    explicit TInterfaceSheet(QWidget *parent);
    ~TInterfaceSheet() override;

    QWidget *Background = nullptr;
    QWidget *PanelPB = nullptr;
    QScrollArea *ScrollBoxPB = nullptr;
    QWidget *TileColumn = nullptr; // the tiles' parent inside ScrollBoxPB
    TFillShape *Frame = nullptr;
    QStackedWidget *NotebookPorts = nullptr;

    // serial
    QCheckBox *CheckBoxEnabledCom = nullptr;
    QComboBox *ComboBoxPort = nullptr;
    QComboBox *ComboBoxBaudrate = nullptr;
    QComboBox *ComboBoxDatenbit = nullptr;
    QComboBox *ComboBoxParity = nullptr;
    QComboBox *ComboBoxStoppbit = nullptr;
    QTableWidget *StringGridPorts = nullptr;
    QLabel *LabelDevices = nullptr;
    // UDP
    QCheckBox *CheckBoxEnabledUDP = nullptr;
    QComboBox *ComboBoxUDPLocalIP = nullptr;
    QLineEdit *EditUDPLocalPort = nullptr;
    QComboBox *ComboBoxUDPClientIP = nullptr;
    QLineEdit *EditUDPClientPort = nullptr;
    QTableWidget *StringGridUDP = nullptr;
    // URL
    QCheckBox *CheckBoxEnabledURL = nullptr;
    QLineEdit *EditBoxURL = nullptr;
    QComboBox *ComboBoxTimeout = nullptr;
    QLineEdit *EditBoxUser = nullptr;
    QLineEdit *EditBoxPasswort = nullptr;
    // TCP server
    QCheckBox *CheckBoxEnabledTCPServer = nullptr;
    QComboBox *ComboBoxTCPServerLocalIP = nullptr;
    QLineEdit *EditTCPServerLocalPort = nullptr;
    QTableWidget *StringGridTCPServer = nullptr;
    // TCP client
    QCheckBox *CheckBoxEnabledTCPConn = nullptr;
    QComboBox *ComboBoxTCPConnLocalIP = nullptr;
    QLineEdit *EditTCPConnLocalPort = nullptr;
    QComboBox *ComboBoxTCPConnClientIP = nullptr;
    QLineEdit *EditTCPConnClientPort = nullptr;
    QCheckBox *CheckBoxAutoReconnect = nullptr;
    QTableWidget *StringGridTCPConn = nullptr;

    // The channel-filter block of each settings page (index = kind - 1).
    struct TFilterBlock {
        QWidget *Panel = nullptr; // the page's settings panel
        QWidget *Side = nullptr;  // the device or address panel beside it
        int BaseHeight = 270;
        QCheckBox *Check = nullptr;
        QWidget *Block = nullptr;
        QLineEdit *A = nullptr;
        QLineEdit *B = nullptr;
        QCheckBox *Enabled = nullptr;
    };
    TFilterBlock Filters[5];

    // The settings page of the tile, filled from its interface.
    void ShowSettings(TPortBox *tile);
    void HideSettings();
    // The page was shown: deselect, refresh the tiles and the lists.
    void PageShown();
    // Posts the deletion of the highlighted tile's interface (Delete key on
    // a tile); nothing is deleted when no tile is highlighted by then.
    void PostDelete();

    // Range edits: a number of 1 to 999 (0 or no number: 1); shown with "#"
    // when hash is set.
    void ApplyRangeEdit(QLineEdit *edit, bool hash);
    void CheckBoxFilterChange(int page);
    void CheckBoxEnabledChange(int page);
    void ComboBoxPortEditingDone();
    void ParamsUDPPortEditingDone();
    void ParamsTCPServerEditingDone();
    void ParamsTCPConnEditingDone();
    void ParamsURLPortEditingDone();

    void UpdateCOMDevices();
    // Looks the machine's own addresses up off the GUI thread (the host
    // name may wait for a name server); the three address grids are filled
    // once the lookup is over. While one runs, asking again does nothing.
    void UpdateIPAdresses();
    void UpdateAdresses();
    // The port combo's fifteen likely device names.
    void FillSerialPortCombo();
    // Texts of the page, the parity items and the tiles' kind captions.
    void LangUpdate();

    // A new interface gets its tile; a destroyed one loses it.
    void AttachTile(TDWPort &port);
    void DetachTile(TDWPort &port);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    struct TTextBinding {
        QObject *Target;
        std::string Key;
        const char *German;
    };
    std::vector<TTextBinding> FTexts;
    bool FFilling = false;          // the page is being filled from an interface
    TTileColumn *FColumn = nullptr; // TileColumn, with the width of new tiles
    // The lookup of the own addresses that runs, and the timer that looks
    // for its end and then fills the grids (TakeLocalIPs).
    std::shared_ptr<TNameLookup> FLocalIPs;
    QTimer *FLocalIPsTimer = nullptr;
    void TakeLocalIPs();

    TDWPort *Edited() const;
    void FillFromPort(int page);
    void SetPortPropertiesEnabledDisabled(bool enabled, int page);
    void SyncSidePanel(int page);

    // Builders.
    QWidget *NewPage(int kind, const char *heading, int baseHeight);
    QLabel *AddLabel(QWidget *parent, const char *name, const char *german, int x, int y);
    QComboBox *AddCombo(QWidget *parent, const char *name, int x, int y, int w, bool editable,
                        const std::vector<const char *> &items);
    QLineEdit *AddEdit(QWidget *parent, const char *name, int x, int y, int w);
    QCheckBox *AddCheck(QWidget *parent, const char *name, const char *german, int x, int y);
    QTableWidget *AddSidePanel(int kind, const char *heading, const char *gridName);
    void AddFilterBlock(int kind, const char *checkName, const char *aName, const char *bName);
    void ApplyText(const TTextBinding &t);
    void OnEditingDone(QWidget *w, void (TInterfaceSheet::*handler)());
};

// The one interface page (exists after the start-up).
extern TInterfaceSheet *InterfaceSheet;
