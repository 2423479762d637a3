/*
 * Builds the interfaces page: a scrolling column with one tile per interface, and a stack of
 * settings pages, one per interface kind, each with its fields, a channel filter block and, for
 * all but the URL page, a side list of serial ports or own addresses. The constructor makes every
 * widget, records each caption for language changes, and sets the hooks through which the
 * interface code attaches and detaches tiles and shows their status. Showing a tile fills its page
 * from the edited interface while FFilling is set, so the fill starts no handler; a finished edit
 * then writes back to that interface and refreshes its tile. Own addresses are looked up in the
 * background and polled by a timer that fills the address lists.
 */
#include "interfaces/page/uInterfaceSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

#include <climits>
#include <cstring>

#include "core/uNumText.h"
#include "core/uTerminal.h"
#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "interfaces/page/uPortBox.h"
#include "interfaces/uComPort.h"
#include "interfaces/uHttpClient.h"
#include "interfaces/uTCPConnectionPort.h"
#include "interfaces/uTCPServerPort.h"
#include "interfaces/uUDPPort.h"
#include "interfaces/uURLPort.h"

// The one live page: set by the constructor, cleared by the destructor; the hooks and the tile
// column test it before use.
TInterfaceSheet *InterfaceSheet = nullptr;

namespace
{

constexpr int PageWidth = 504;
constexpr int SettingsWidth = 300;
constexpr int FieldX = 110;
constexpr int FieldWidth = 170;

// Each pair is a language key and its German default; entry i is the text of parity item i.
const char *const ParityKeys[5][2] = {
    {"uinterfacesheet.sparitynone", "Keine"},        {"uinterfacesheet.sparityeven", "Gerade"},
    {"uinterfacesheet.sparityodd", "Ungerade"},      {"uinterfacesheet.sparitymark", "Markierung"},
    {"uinterfacesheet.sparityspace", "Leerzeichen"},
};
// Parity item i stands for letter i here, both when a port fills the combo and when the combo
// writes back.
const char ParityLetters[] = "NEOMS";

// A positive number typed into a field: a negative one is made positive.
bool ParsePositive(const QString &text, int &value)
{
    bool ok = false;
    // Parsed as long long so the sign can be dropped and the result clamped to INT_MAX; "-9600"
    // gives 9600, and 0 passes as well.
    const long long v = StrToIntStrict(text.trimmed().toStdString(), ok);
    if (!ok)
        return false;
    value = static_cast<int>(std::min<long long>(v < 0 ? -v : v, INT_MAX));
    return true;
}

// A click on the empty part of the page deselects the tile.
class TClickArea : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Used for the background and the tile column, so a click on either empty area clears the
    // selection.
    void mousePressEvent(QMouseEvent *) override { TPortBox::Deselect(); }
};

} // namespace

// The tile column inside ScrollBoxPB: as wide as the scroll box's view, so
// narrower while the vertical scroll bar shows; its tiles and the frame line
// follow its width, so no tile lies under the scroll bar.
class TTileColumn : public TClickArea
{
public:
    using TClickArea::TClickArea;
    // The width new tiles get: the column's width once laid out.
    int FitWidth = TInterfaceSheet::PanelWidth;

protected:
    // The scroll box resizes the column to its view width, so this runs whenever the vertical bar
    // appears or disappears.
    void resizeEvent(QResizeEvent *e) override
    {
        TClickArea::resizeEvent(e);
        FitWidth = std::max(width(), 1);
        // Only tiles inside this column are resized; their heights stay.
        for (TPortBox *b : TPortBox::PortBoxList)
            if (b->parentWidget() == this)
                b->resize(FitWidth, b->height());
        if (InterfaceSheet && InterfaceSheet->Frame)
            InterfaceSheet->Frame->resize(FitWidth, InterfaceSheet->Frame->height());
    }
};

TInterfaceSheet::TInterfaceSheet(QWidget *parent) : QWidget(parent)
{
    // Set first, so the column's resize and the hooks find the page while it is still being built.
    InterfaceSheet = this;
    setObjectName(QStringLiteral("InterfaceSheet"));
    FillBackground(this, 0xC2D9FE);
    Background = new TClickArea(this);
    Background->setObjectName(QStringLiteral("Background"));
    FillBackground(Background, 0xD2EAEC);
    // A fixed 2000 by 2000 background covers the page at any size it is given.
    Background->setGeometry(0, 0, 2000, 2000);

    PanelPB = new QWidget(Background);
    PanelPB->setObjectName(QStringLiteral("PanelPB"));
    PanelPB->setGeometry(16, 16, PanelWidth, 470);
    ScrollBoxPB = new QScrollArea(PanelPB);
    ScrollBoxPB->setObjectName(QStringLiteral("ScrollBoxPB"));
    ScrollBoxPB->setGeometry(0, 0, PanelWidth, 470);
    ScrollBoxPB->setFrameShape(QFrame::NoFrame);
    // With the horizontal bar off and the widget resizable, the column always takes the view's
    // width, which drives TTileColumn's resize.
    ScrollBoxPB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // FColumn keeps the derived type for FitWidth; TileColumn is the same widget as a plain
    // QWidget.
    FColumn = new TTileColumn;
    TileColumn = FColumn;
    FillBackground(TileColumn, 0xD2EAEC);
    // Keeps a nonzero height while no tile is in the column.
    TileColumn->setMinimumHeight(1);
    ScrollBoxPB->setWidget(TileColumn);
    ScrollBoxPB->setWidgetResizable(true);
    // A one-pixel line at the top of the column, handed to TPortBox for arranging the tiles.
    Frame = new TFillShape(TileColumn, 0x808080);
    Frame->setObjectName(QStringLiteral("Frame"));
    Frame->setGeometry(0, 0, PanelWidth, 1);
    TPortBox::SetFrame(Frame);

    NotebookPorts = new QStackedWidget(Background);
    NotebookPorts->setObjectName(QStringLiteral("NotebookPorts"));
    // The settings stack stands right of the tile panel and stays hidden until a tile is shown.
    NotebookPorts->setGeometry(376, 16, PageWidth, 392);

    // Serial.
    QWidget *p = NewPage(pkCom, "Serielle Schnittstelle", 270);
    AddLabel(p, "LabelComPort", "Port", 8, 64);
    ComboBoxPort = AddCombo(p, "ComboBoxPort", FieldX, 60, FieldWidth, true, {});
    AddLabel(p, "LabelComBaudrate", "Baudrate", 8, 94);
    ComboBoxBaudrate =
        AddCombo(p, "ComboBoxBaudrate", FieldX, 90, FieldWidth, true,
                 {"300", "600", "1200", "2400", "4800", "7200", "9600", "14400", "19200", "38400",
                  "57600", "115200", "230400", "460800", "921600"});
    AddLabel(p, "LabelComDatenbit", "Datenbit", 8, 124);
    ComboBoxDatenbit = AddCombo(p, "ComboBoxDatenbit", FieldX, 120, FieldWidth, false, {"7", "8"});
    AddLabel(p, "LabelComParity", "Parität", 8, 154);
    // Five empty items; LangUpdate gives them their texts, so the parity index stays fixed
    // whatever the language.
    ComboBoxParity =
        AddCombo(p, "ComboBoxParity", FieldX, 150, FieldWidth, false, {"", "", "", "", ""});
    AddLabel(p, "LabelComStoppbit", "Stoppbit", 8, 184);
    ComboBoxStoppbit = AddCombo(p, "ComboBoxStoppbit", FieldX, 180, FieldWidth, false, {"1", "2"});
    // All five serial fields commit through one handler, which writes every serial setting at
    // once.
    for (QComboBox *c :
         {ComboBoxPort, ComboBoxBaudrate, ComboBoxDatenbit, ComboBoxParity, ComboBoxStoppbit})
        OnEditingDone(c, &TInterfaceSheet::ComboBoxPortEditingDone);
    StringGridPorts = AddSidePanel(pkCom, "Verfügbare Schnittstellen", "StringGridPorts");
    // Filters[0] is the serial page; the label was named in AddSidePanel.
    LabelDevices = Filters[0].Side->findChild<QLabel *>(QStringLiteral("LabelSideCom"));
    // A click on a listed port copies its name into the port field and commits it; the "-" row and
    // empty rows are ignored.
    connect(StringGridPorts, &QTableWidget::cellClicked, this, [this](int row, int) {
        const QTableWidgetItem *item = StringGridPorts->item(row, 0);
        if (!item || item->text() == QStringLiteral("-"))
            return;
        ComboBoxPort->setEditText(item->text());
        ComboBoxPortEditingDone();
    });
    AddFilterBlock(pkCom, "CheckBoxComFilter", "EditComA", "EditComB");

    // UDP.
    p = NewPage(pkUDP, "UDP Socket", 270);
    AddLabel(p, "LabelUDPOwn", "Eigene Adresse", 8, 60);
    AddLabel(p, "LabelUDPLocalIP", "IP-Adresse", 8, 86);
    ComboBoxUDPLocalIP = AddCombo(p, "ComboBoxUDPLocalIP", FieldX, 82, FieldWidth, true, {});
    AddLabel(p, "LabelUDPLocalPort", "Port", 8, 116);
    EditUDPLocalPort = AddEdit(p, "EditUDPLocalPort", FieldX, 112, 80);
    AddLabel(p, "LabelUDPPeer", "Gegenstelle", 8, 146);
    AddLabel(p, "LabelUDPClientIP", "IP-Adresse", 8, 172);
    ComboBoxUDPClientIP = AddCombo(p, "ComboBoxUDPClientIP", FieldX, 168, FieldWidth, true, {});
    AddLabel(p, "LabelUDPClientPort", "Port", 8, 202);
    EditUDPClientPort = AddEdit(p, "EditUDPClientPort", FieldX, 198, 80);
    for (QWidget *w :
         {static_cast<QWidget *>(ComboBoxUDPLocalIP), static_cast<QWidget *>(EditUDPLocalPort),
          static_cast<QWidget *>(ComboBoxUDPClientIP), static_cast<QWidget *>(EditUDPClientPort)})
        OnEditingDone(w, &TInterfaceSheet::ParamsUDPPortEditingDone);
    StringGridUDP = AddSidePanel(pkUDP, "Eigene Adressen", "StringGridUDP");
    AddFilterBlock(pkUDP, "CheckBoxUDPFilter", "EditUDPA", "EditUDPB");

    // URL.
    p = NewPage(pkURL, "URL Anfrage (kein SSL)", 270);
    AddLabel(p, "LabelURL", "URL", 8, 64);
    EditBoxURL = AddEdit(p, "EditBoxURL", 60, 60, 230);
    AddLabel(p, "LabelURLTimeout", "Timeout", 8, 96);
    ComboBoxTimeout = AddCombo(p, "ComboBoxTimeout", 60, 92, 100, true, {"60000"});
    AddLabel(p, "LabelURLms", "ms", 166, 96);
    AddLabel(p, "LabelURLUserGroup", "Benutzerkennung (optional)", 8, 130);
    AddLabel(p, "LabelURLUser", "Benutzer", 8, 158);
    EditBoxUser = AddEdit(p, "EditBoxUser", FieldX, 154, FieldWidth);
    AddLabel(p, "LabelURLPasswort", "Passwort", 8, 188);
    EditBoxPasswort = AddEdit(p, "EditBoxPasswort", FieldX, 184, FieldWidth);
    EditBoxPasswort->setEchoMode(QLineEdit::Password);
    for (QWidget *w :
         {static_cast<QWidget *>(EditBoxURL), static_cast<QWidget *>(ComboBoxTimeout),
          static_cast<QWidget *>(EditBoxUser), static_cast<QWidget *>(EditBoxPasswort)})
        OnEditingDone(w, &TInterfaceSheet::ParamsURLPortEditingDone);
    AddFilterBlock(pkURL, "CheckBoxURLFilter", "EditURLA", "EditURLB");

    // TCP server.
    p = NewPage(pkTCPServer, "TCP Server", 270);
    AddLabel(p, "LabelTCPServerOwn", "Eigene Adresse", 8, 60);
    AddLabel(p, "LabelTCPServerLocalIP", "IP-Adresse", 8, 86);
    ComboBoxTCPServerLocalIP =
        AddCombo(p, "ComboBoxTCPServerLocalIP", FieldX, 82, FieldWidth, true, {});
    AddLabel(p, "LabelTCPServerLocalPort", "Port", 8, 116);
    EditTCPServerLocalPort = AddEdit(p, "EditTCPServerLocalPort", FieldX, 112, 80);
    OnEditingDone(ComboBoxTCPServerLocalIP, &TInterfaceSheet::ParamsTCPServerEditingDone);
    OnEditingDone(EditTCPServerLocalPort, &TInterfaceSheet::ParamsTCPServerEditingDone);
    StringGridTCPServer = AddSidePanel(pkTCPServer, "Eigene Adressen", "StringGridTCPServer");
    AddFilterBlock(pkTCPServer, "CheckBoxTCPServerFilter", "EditTCPServerA", "EditTCPServerB");

    // TCP client.
    p = NewPage(pkTCPConn, "TCP Verbindung", 310);
    AddLabel(p, "LabelTCPConnOwn", "Eigene Adresse", 8, 60);
    AddLabel(p, "LabelTCPConnLocalIP", "IP-Adresse", 8, 86);
    ComboBoxTCPConnLocalIP =
        AddCombo(p, "ComboBoxTCPConnLocalIP", FieldX, 82, FieldWidth, true, {});
    AddLabel(p, "LabelTCPConnLocalPort", "Port", 8, 116);
    EditTCPConnLocalPort = AddEdit(p, "EditTCPConnLocalPort", FieldX, 112, 80);
    AddLabel(p, "LabelTCPConnPeer", "Gegenstelle", 8, 146);
    AddLabel(p, "LabelTCPConnClientIP", "IP-Adresse", 8, 172);
    ComboBoxTCPConnClientIP =
        AddCombo(p, "ComboBoxTCPConnClientIP", FieldX, 168, FieldWidth, true, {});
    AddLabel(p, "LabelTCPConnClientPort", "Port", 8, 202);
    EditTCPConnClientPort = AddEdit(p, "EditTCPConnClientPort", FieldX, 198, 80);
    AddLabel(p, "LabelTCPConnMulti", "Mehrfaches Verbinden", 8, 236);
    CheckBoxAutoReconnect = AddCheck(p, "CheckBoxAutoReconnect", "aktiv", 160, 234);
    for (QWidget *w : {static_cast<QWidget *>(ComboBoxTCPConnLocalIP),
                       static_cast<QWidget *>(EditTCPConnLocalPort),
                       static_cast<QWidget *>(ComboBoxTCPConnClientIP),
                       static_cast<QWidget *>(EditTCPConnClientPort),
                       static_cast<QWidget *>(CheckBoxAutoReconnect)})
        OnEditingDone(w, &TInterfaceSheet::ParamsTCPConnEditingDone);
    StringGridTCPConn = AddSidePanel(pkTCPConn, "Eigene Adressen", "StringGridTCPConn");
    AddFilterBlock(pkTCPConn, "CheckBoxTCPConnFilter", "EditTCPConnA", "EditTCPConnB");

    // One handler per address list; the captured grid decides which own-address field gets the
    // clicked address and which handler commits it.
    for (QTableWidget *grid : {StringGridUDP, StringGridTCPServer, StringGridTCPConn}) {
        connect(grid, &QTableWidget::cellClicked, this, [this, grid](int row, int) {
            const QTableWidgetItem *item = grid->item(row, 0);
            if (!item)
                return;
            if (grid == StringGridUDP) {
                ComboBoxUDPLocalIP->setEditText(item->text());
                ParamsUDPPortEditingDone();
            } else if (grid == StringGridTCPServer) {
                ComboBoxTCPServerLocalIP->setEditText(item->text());
                ParamsTCPServerEditingDone();
            } else {
                ComboBoxTCPConnLocalIP->setEditText(item->text());
                ParamsTCPConnEditingDone();
            }
        });
    }
    NotebookPorts->hide();
    // Gives the parity items and every recorded caption their text.
    LangUpdate();

    // Each hook goes through the global pointer, so it does nothing while no page exists.
    PortViewHooks.AttachTile = [](TDWPort &port) {
        if (InterfaceSheet)
            InterfaceSheet->AttachTile(port);
    };
    PortViewHooks.DetachTile = [](TDWPort &port) {
        if (InterfaceSheet)
            InterfaceSheet->DetachTile(port);
    };
    // Tiles absent from the interface are skipped; the mark takes the ok or failed colour and is
    // shown.
    PortViewHooks.ShowStatus = [](TDWPort &port, bool ok) {
        if (!port.PortBox)
            return;
        port.PortBox->StatusMark->SetColor(ok ? TPortBox::StatusOk : TPortBox::StatusFailed);
        port.PortBox->StatusMark->show();
    };
    PortViewHooks.HideStatus = [](TDWPort &port) {
        if (port.PortBox)
            port.PortBox->StatusMark->hide();
    };
    PortViewHooks.SetChildrenEnabled = [](TDWPort &port, bool enabled) {
        SetChildrenEnabled(port.PortBox, enabled);
    };
    // Clearing the selection before all interfaces are freed, and re-arranging the remaining tiles
    // after.
    PortViewHooks.BeforeFreeAll = [] { TPortBox::Deselect(); };
    PortViewHooks.AfterFreeAll = [] { TPortBox::ArrangeAll(); };

    // Interfaces made before the page get their tiles now.
    for (TDWPort *port : TDWPort::PortList)
        if (!port->PortBox)
            AttachTile(*port);
}

TInterfaceSheet::~TInterfaceSheet()
{
    // Clearing the static pointers first means no code reached through TPortBox sees this page or
    // its frame and tiles after they go.
    InterfaceSheet = nullptr;
    TPortBox::SetFrame(nullptr);
    TPortBox::SelectedPortBox = nullptr;
    TPortBox::EditedPortBox = nullptr;
    // Every hook of the page goes; the section declarations stay.
    const auto initFileSets = PortViewHooks.InitFileSets;
    PortViewHooks = {};
    // The deletion loop runs over a copy of PortBoxList, so it does not depend on changes to that
    // list while tiles are deleted.
    PortViewHooks.InitFileSets = initFileSets;
    // The tiles go with the page; their interfaces stay without one.
    for (TPortBox *b : std::vector<TPortBox *>(TPortBox::PortBoxList))
        delete b;
}

// ---------------------------------------------------------------- builders

QWidget *TInterfaceSheet::NewPage(int kind, const char *heading, int baseHeight)
{
    // Pages are added in order of kind, so stack index kind - 1 is the page that ShowSettings
    // opens.
    auto *page = new QWidget;
    NotebookPorts->addWidget(page);
    auto *panel = new QWidget(page);
    FillBackground(panel, 0xF4F4F4);
    panel->setGeometry(0, 0, SettingsWidth, baseHeight);
    // Filters is indexed by kind - 1 here and everywhere else on the page.
    TFilterBlock &f = Filters[kind - 1];
    f.Panel = panel;
    f.BaseHeight = baseHeight;
    QLabel *h = AddLabel(panel, ("LabelHeading" + std::to_string(kind)).c_str(), heading, 8, 6);
    QFont bold = h->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 1);
    h->setFont(bold);
    static const char *const enabledNames[] = {"CheckBoxEnabledCom", "CheckBoxEnabledUDP",
                                               "CheckBoxEnabledURL", "CheckBoxEnabledTCPServer",
                                               "CheckBoxEnabledTCPConn"};
    f.Enabled = AddCheck(panel, enabledNames[kind - 1], "Schnittstelle aktiv", 8, 32);
    // Toggling the page's enable box passes the page index, not the kind.
    connect(f.Enabled, &QCheckBox::toggled, this,
            [this, kind] { CheckBoxEnabledChange(kind - 1); });
    // The member pointer for this kind is set as well, so the enable box can be reached by name
    // too.
    QCheckBox **boxes[] = {&CheckBoxEnabledCom, &CheckBoxEnabledUDP, &CheckBoxEnabledURL,
                           &CheckBoxEnabledTCPServer, &CheckBoxEnabledTCPConn};
    *boxes[kind - 1] = f.Enabled;
    return panel;
}

QLabel *TInterfaceSheet::AddLabel(QWidget *parent, const char *name, const char *german, int x,
                                  int y)
{
    auto *l = NewPlainLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(x, y);
    // The key is built from the lower-cased object name: "LabelComPort" gives
    // "tinterfacesheet.labelcomport.caption". The binding is kept in FTexts so LangUpdate can
    // apply it again.
    FTexts.push_back(
        {l, "tinterfacesheet." + QString::fromLatin1(name).toLower().toStdString() + ".caption",
         german});
    ApplyText(FTexts.back());
    return l;
}

QCheckBox *TInterfaceSheet::AddCheck(QWidget *parent, const char *name, const char *german, int x,
                                     int y)
{
    auto *c = new QCheckBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->move(x, y);
    FTexts.push_back(
        {c, "tinterfacesheet." + QString::fromLatin1(name).toLower().toStdString() + ".caption",
         german});
    ApplyText(FTexts.back());
    return c;
}

QComboBox *TInterfaceSheet::AddCombo(QWidget *parent, const char *name, int x, int y, int w,
                                     bool editable, const std::vector<const char *> &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(x, y, w, 24);
    c->setEditable(editable);
    // Typed text stays as edit text and never becomes a new list item.
    c->setInsertPolicy(QComboBox::NoInsert);
    for (const char *item : items)
        c->addItem(QString::fromUtf8(item));
    return c;
}

QLineEdit *TInterfaceSheet::AddEdit(QWidget *parent, const char *name, int x, int y, int w)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(x, y, w, 24);
    return e;
}

QTableWidget *TInterfaceSheet::AddSidePanel(int kind, const char *heading, const char *gridName)
{
    TFilterBlock &f = Filters[kind - 1];
    // The side panel is a child of the page, next to the settings panel; SyncSidePanel places it.
    auto *side = new QWidget(f.Panel->parentWidget());
    FillBackground(side, 0xF4F4F4);
    f.Side = side;
    static const char *const names[] = {"Com", "UDP", "URL", "TCPServer", "TCPConn"};
    const std::string suffix = names[kind - 1];
    QLabel *h = AddLabel(side, ("LabelSide" + suffix).c_str(), heading, 8, 6);
    QFont bold = h->font();
    bold.setBold(true);
    h->setFont(bold);
    auto *grid = new QTableWidget(0, 1, side);
    grid->setObjectName(QString::fromLatin1(gridName));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *refresh = new QPushButton(side);
    refresh->setObjectName(QString::fromStdString("ButtonRefresh" + suffix));
    // Every refresh button shares one key.
    FTexts.push_back({refresh, "tinterfacesheet.buttonrefresh.caption", "Aktualisieren"});
    ApplyText(FTexts.back());
    // The serial page refreshes the device list; every other side panel starts the address lookup,
    // which fills all three address lists.
    if (kind == pkCom)
        connect(refresh, &QPushButton::clicked, this, [this] { UpdateCOMDevices(); });
    else
        connect(refresh, &QPushButton::clicked, this, [this] { UpdateIPAdresses(); });
    return grid;
}

void TInterfaceSheet::AddFilterBlock(int kind, const char *checkName, const char *aName,
                                     const char *bName)
{
    TFilterBlock &f = Filters[kind - 1];
    const std::string k = std::to_string(kind);
    // The filter check row sits 34 pixels above the bottom of the base panel.
    const int y = f.BaseHeight - 34;
    AddLabel(f.Panel, ("LabelFilter" + k).c_str(), "Kanalfilter", 8, y + 2);
    f.Check = AddCheck(f.Panel, checkName, "aktiv", FieldX, y);
    f.Block = new QWidget(f.Panel);
    // The block begins 4 pixels above the base height; it shows only while the filter is on, and
    // the panel then grows by FilterBlockHeight.
    f.Block->setGeometry(0, f.BaseHeight - 4, SettingsWidth, FilterBlockHeight);
    AddLabel(f.Block, ("LabelRange1_" + k).c_str(), "Bereich 1", 8, 6);
    auto fixed = [&](const char *text, int x, int yy) {
        auto *l = NewPlainLabel(f.Block, QString::fromLatin1(text));
        l->move(x, yy);
    };
    // The fixed range "#0 bis #49" is plain text not recorded for translation; only "bis" is
    // translated.
    fixed("#0", FieldX + 4, 6);
    AddLabel(f.Block, ("LabelRangeTo1_" + k).c_str(), "bis", FieldX + 70, 6);
    fixed("#49", FieldX + 110, 6);
    AddLabel(f.Block, ("LabelRange2_" + k).c_str(), "Bereich 2", 8, 38);
    f.A = AddEdit(f.Block, aName, FieldX, 34, 60);
    AddLabel(f.Block, ("LabelRangeTo2_" + k).c_str(), "bis", FieldX + 70, 38);
    f.B = AddEdit(f.Block, bName, FieldX + 106, 34, 60);
    // Defaults shown until a port fills the fields.
    f.A->setText(QStringLiteral("#1"));
    f.B->setText(QStringLiteral("#999"));
    // The page filters these edits: '#' is dropped on focus, the number is clamped on Enter or
    // when focus leaves, and other printable keys are blocked.
    f.A->installEventFilter(this);
    f.B->installEventFilter(this);
    f.Block->hide();
    connect(f.Check, &QCheckBox::toggled, this, [this, kind] { CheckBoxFilterChange(kind - 1); });
    // Lays out the side panel for the base height, with the filter block hidden.
    SyncSidePanel(kind - 1);
}

void TInterfaceSheet::ApplyText(const TTextBinding &t)
{
    // Labels and buttons take the current-language text and resize to it; other targets are left
    // unchanged.
    const QString s = RegisterLangText(t.Key, t.German);
    if (auto *l = qobject_cast<QLabel *>(t.Target)) {
        l->setText(s);
        l->adjustSize();
    } else if (auto *b = qobject_cast<QAbstractButton *>(t.Target)) {
        b->setText(s);
        b->adjustSize();
    }
}

void TInterfaceSheet::OnEditingDone(QWidget *w, void (TInterfaceSheet::*handler)())
{
    // Changes made by FillFromPort set the fields while FFilling is true, so they write nothing
    // back.
    auto run = [this, handler] {
        if (!FFilling)
            (this->*handler)();
    };
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        connect(e, &QLineEdit::editingFinished, this, run);
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        // An editable combo commits when its text edit finishes and when an item is chosen from
        // the list; a fixed combo only on choosing.
        if (c->isEditable())
            connect(c->lineEdit(), &QLineEdit::editingFinished, this, run);
        connect(c, &QComboBox::activated, this, run);
    } else if (auto *b = qobject_cast<QCheckBox *>(w)) {
        connect(b, &QCheckBox::toggled, this, run);
    }
}

// ---------------------------------------------------------------- tiles

void TInterfaceSheet::AttachTile(TDWPort &port)
{
    // The tile gets the column's current width, is linked both ways with its interface, and its
    // children follow the interface's Disabled flag.
    auto *tile = new TPortBox(TileColumn, PortKindOf(&port), FColumn->FitWidth);
    tile->PortRef = &port;
    port.PortBox = tile;
    tile->UpdateInfo();
    SetChildrenEnabled(tile, !port.Disabled.load());
    tile->show();
    // A loaded interface gets its settings after its constructor.
    QTimer::singleShot(0, tile, [tile] {
        tile->UpdateInfo();
        if (tile->PortRef)
            SetChildrenEnabled(tile, !tile->PortRef->Disabled.load());
    });
}

void TInterfaceSheet::DetachTile(TDWPort &port)
{
    TPortBox *tile = port.PortBox;
    // The port drops the tile before deletion, and the tile drops the port, so neither side keeps
    // a pointer to what goes.
    port.PortBox = nullptr;
    if (tile) {
        tile->PortRef = nullptr;
        delete tile;
        // The remaining tiles close the gap left by the deleted one.
        TPortBox::ArrangeAll();
    }
}

void TInterfaceSheet::PostDelete()
{
    // Posting delays the deletion to the event loop, so it never runs inside the code that asked
    // for it.
    QCoreApplication::postEvent(this, new QEvent(MsgInterfDelete));
}

bool TInterfaceSheet::event(QEvent *e)
{
    if (e->type() == MsgInterfDelete) {
        // The highlighted tile, whichever tile had the key.
        TPortBox::DeleteSelected();
        return true;
    }
    return QWidget::event(e);
}

// ---------------------------------------------------------------- the settings pages

TDWPort *TInterfaceSheet::Edited() const
{
    // Settings never change under an open connection.
    if (Terminal.Connected.load())
        return nullptr;
    // Every handler that writes settings begins here, so with a connection open or no tile being
    // edited they all do nothing.
    return TPortBox::EditedPortBox ? TPortBox::EditedPortBox->PortRef : nullptr;
}

void TInterfaceSheet::ShowSettings(TPortBox *tile)
{
    // Kinds outside the page range are ignored; the page index is Kind - 1.
    if (!tile || tile->Kind < pkCom || tile->Kind > pkTCPConn)
        return;
    NotebookPorts->setCurrentIndex(tile->Kind - 1);
    FillFromPort(tile->Kind - 1);
    NotebookPorts->show();
}

void TInterfaceSheet::HideSettings()
{
    NotebookPorts->hide();
}

void TInterfaceSheet::PageShown()
{
    // Clears the selection, refreshes every tile and refreshes both the device and the address
    // lists.
    TPortBox::Deselect();
    TPortBox::UpdateInfoAll();
    UpdateAdresses();
}

void TInterfaceSheet::FillFromPort(int page)
{
    TDWPort *port = Edited();
    if (!port)
        return;
    // While true, every field handler and both check-box handlers return at once.
    FFilling = true;
    TFilterBlock &f = Filters[page];
    f.Enabled->setChecked(!port->Disabled.load());
    if (auto *p = dynamic_cast<TComPort *>(port)) {
        ComboBoxPort->setEditText(QString::fromStdString(p->PortName));
        ComboBoxBaudrate->setEditText(QString::number(p->Baudrate));
        // Only 7 and 8 have items; any other value leaves the combo as it was.
        if (p->Databit == 7 || p->Databit == 8)
            ComboBoxDatenbit->setCurrentIndex(p->Databit - 7);
        // The zero test is needed because strchr also finds the string's terminator; 'E' gives
        // index 1.
        if (const char *at = std::strchr(ParityLetters, p->Parity); at && p->Parity)
            ComboBoxParity->setCurrentIndex(static_cast<int>(at - ParityLetters));
        // Stop value 0 selects item 0 and 2 selects item 1, the reverse of the 2 * index that the
        // serial handler writes back.
        if (p->Stopbit == 0 || p->Stopbit == 2)
            ComboBoxStoppbit->setCurrentIndex(p->Stopbit / 2);
    } else if (auto *p = dynamic_cast<TUDPPort *>(port)) {
        ComboBoxUDPLocalIP->setEditText(QString::fromStdString(p->Ip));
        EditUDPLocalPort->setText(QString::fromStdString(p->Port));
        ComboBoxUDPClientIP->setEditText(QString::fromStdString(p->ClientIp));
        EditUDPClientPort->setText(QString::fromStdString(p->ClientPort));
    } else if (auto *p = dynamic_cast<TURLPort *>(port)) {
        // Credentials in the URL are shown masked; editing keeps them
        // while the mask stands.
        EditBoxURL->setText(QString::fromStdString(MaskUrlCredentials(p->Url)));
        ComboBoxTimeout->setEditText(QString::number(p->GetTimeout()));
        EditBoxUser->setText(QString::fromStdString(p->Username));
        EditBoxPasswort->setText(QString::fromStdString(p->Passwort));
    } else if (auto *p = dynamic_cast<TTCPServer *>(port)) {
        ComboBoxTCPServerLocalIP->setEditText(QString::fromStdString(p->Ip));
        EditTCPServerLocalPort->setText(QString::fromStdString(p->Port));
    } else if (auto *p = dynamic_cast<TTCPConnection *>(port)) {
        ComboBoxTCPConnLocalIP->setEditText(QString::fromStdString(p->Ip));
        EditTCPConnLocalPort->setText(QString::fromStdString(p->Port));
        ComboBoxTCPConnClientIP->setEditText(QString::fromStdString(p->ClientIp));
        EditTCPConnClientPort->setText(QString::fromStdString(p->ClientPort));
        CheckBoxAutoReconnect->setChecked(p->AutoReconnect.load());
    }
    f.Check->setChecked(port->FilterActive.load());
    // Bounds are shown with a leading '#', which the edits drop on focus.
    f.A->setText(QStringLiteral("#") + QString::number(port->FilterLow.load()));
    f.B->setText(QStringLiteral("#") + QString::number(port->FilterHigh.load()));
    // FFilling is cleared first, because CheckBoxFilterChange returns early while it is set and
    // must size the panel for the filter state just loaded.
    FFilling = false;
    SetPortPropertiesEnabledDisabled(!port->Disabled.load(), page);
    CheckBoxFilterChange(page);
}

void TInterfaceSheet::SetPortPropertiesEnabledDisabled(bool enabled, int page)
{
    // The edited tile's children follow the same state as the page.
    if (TPortBox::EditedPortBox)
        SetChildrenEnabled(TPortBox::EditedPortBox, enabled);
    const TFilterBlock &f = Filters[page];
    for (QObject *o : f.Panel->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && w != f.Enabled)
            w->setEnabled(enabled);
}

void TInterfaceSheet::SyncSidePanel(int page)
{
    const TFilterBlock &f = Filters[page];
    if (!f.Side)
        return;
    // The side panel is as high as the settings panel; at 270 the list gets 270 - 76 = 194 pixels
    // from 30 down, and the button sits at 232.
    const int h = f.Panel->height();
    f.Side->setGeometry(SettingsWidth + 8, 0, PageWidth - SettingsWidth - 8, h);
    auto *grid = f.Side->findChild<QTableWidget *>();
    auto *button = f.Side->findChild<QPushButton *>();
    if (grid)
        grid->setGeometry(8, 30, f.Side->width() - 16, h - 76);
    if (button)
        button->setGeometry(8, h - 38, 110, 28);
}

void TInterfaceSheet::CheckBoxEnabledChange(int page)
{
    if (FFilling)
        return;
    TDWPort *port = Edited();
    if (!port)
        return;
    const bool enabled = Filters[page].Enabled->isChecked();
    // The port keeps the inverse of the box: checked means not disabled.
    port->Disabled.store(!enabled);
    SetPortPropertiesEnabledDisabled(enabled, page);
}

void TInterfaceSheet::CheckBoxFilterChange(int page)
{
    if (FFilling)
        return;
    TFilterBlock &f = Filters[page];
    const bool on = f.Check->isChecked();
    if (TDWPort *port = Edited())
        port->FilterActive.store(on);
    // The panel grows by the block's height while the filter is on, and the side panel follows it.
    f.Panel->resize(f.Panel->width(), f.BaseHeight + (on ? FilterBlockHeight : 0));
    f.Block->setVisible(on);
    SyncSidePanel(page);
    if (TPortBox::EditedPortBox)
        TPortBox::EditedPortBox->UpdateInfo();
}

void TInterfaceSheet::ApplyRangeEdit(QLineEdit *edit, bool hash)
{
    QString text = edit->text();
    // Text without '#' is parsed as it stands.
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    bool ok = false;
    int n = StrToIntChk(text.toStdString(), ok);
    // Invalid or out-of-range input is clamped to 1 to 999: "#0" gives 1, "1500" gives 999, "abc"
    // gives 1.
    if (!ok || n < 1)
        n = 1;
    if (n > 999)
        n = 999;
    // '#' is restored only when focus leaves; after Enter the field keeps focus and stays without
    // it, as the focus-in step left it.
    edit->setText((hash ? QStringLiteral("#") : QString()) + QString::number(n));
    TDWPort *port = Edited();
    if (!port)
        return;
    // The edit is found among all pages' blocks: an A field sets the low bound, a B field the high
    // one.
    for (const TFilterBlock &f : Filters) {
        if (edit == f.A)
            port->FilterLow.store(n);
        else if (edit == f.B)
            port->FilterHigh.store(n);
    }
    // Edited returned a port, so EditedPortBox is set here.
    TPortBox::EditedPortBox->UpdateInfo();
}

bool TInterfaceSheet::eventFilter(QObject *watched, QEvent *e)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // Only the filter range edits have this filter installed; other objects take the default path.
    if (!edit)
        return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::FocusIn:
        // The number is edited without its '#'.
        if (edit->text().startsWith(QLatin1Char('#')))
            edit->setText(edit->text().mid(1));
        break;
    case QEvent::FocusOut:
        ApplyRangeEdit(edit, true);
        break;
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            ApplyRangeEdit(edit, false);
            // Enter is consumed and never reaches the edit.
            return true;
        }
        // Only digits and backspace are typed; other keys that would enter
        // a character are swallowed.
        const QString t = k->text();
        // Printable text other than one digit is dropped; keys without printable text, such as
        // arrows and Delete, pass through.
        if (k->key() != Qt::Key_Backspace && !t.isEmpty() && t.at(0).isPrint() &&
            !(t.size() == 1 && t.at(0) >= QLatin1Char('0') && t.at(0) <= QLatin1Char('9')))
            return true;
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

void TInterfaceSheet::ComboBoxPortEditingDone()
{
    auto *p = dynamic_cast<TComPort *>(Edited());
    if (!p)
        return;
    // Each settings handler hides the status mark before it changes the interface.
    p->HideStatus();
    p->PortName = ComboBoxPort->currentText().toStdString();
    int baud = 0;
    // Unparsable text leaves the old baud rate; parsed text is written back normalised, so "-9600"
    // reads 9600.
    if (ParsePositive(ComboBoxBaudrate->currentText(), baud)) {
        p->Baudrate = baud;
        ComboBoxBaudrate->setEditText(QString::number(baud));
    }
    const int d = ComboBoxDatenbit->currentIndex();
    // Item 0 is 7 data bits and item 1 is 8.
    if (d == 0 || d == 1)
        p->Databit = 7 + d;
    const int par = ComboBoxParity->currentIndex();
    if (par >= 0 && par < 5)
        p->Parity = ParityLetters[par];
    const int s = ComboBoxStoppbit->currentIndex();
    // Item 0 stores 0, item 1 stores 2.
    if (s == 0 || s == 1)
        p->Stopbit = 2 * s;
    TPortBox::EditedPortBox->UpdateInfo();
}

void TInterfaceSheet::ParamsUDPPortEditingDone()
{
    auto *p = dynamic_cast<TUDPPort *>(Edited());
    if (!p)
        return;
    p->HideStatus();
    p->Ip = ComboBoxUDPLocalIP->currentText().toStdString();
    p->Port = EditUDPLocalPort->text().toStdString();
    p->ClientIp = ComboBoxUDPClientIP->currentText().toStdString();
    p->ClientPort = EditUDPClientPort->text().toStdString();
    TPortBox::EditedPortBox->UpdateInfo();
}

void TInterfaceSheet::ParamsTCPServerEditingDone()
{
    auto *p = dynamic_cast<TTCPServer *>(Edited());
    if (!p)
        return;
    p->HideStatus();
    p->Ip = ComboBoxTCPServerLocalIP->currentText().toStdString();
    p->Port = EditTCPServerLocalPort->text().toStdString();
    TPortBox::EditedPortBox->UpdateInfo();
}

void TInterfaceSheet::ParamsTCPConnEditingDone()
{
    auto *p = dynamic_cast<TTCPConnection *>(Edited());
    if (!p)
        return;
    p->HideStatus();
    p->Ip = ComboBoxTCPConnLocalIP->currentText().toStdString();
    p->Port = EditTCPConnLocalPort->text().toStdString();
    p->ClientIp = ComboBoxTCPConnClientIP->currentText().toStdString();
    p->ClientPort = EditTCPConnClientPort->text().toStdString();
    p->AutoReconnect.store(CheckBoxAutoReconnect->isChecked());
    TPortBox::EditedPortBox->UpdateInfo();
}

void TInterfaceSheet::ParamsURLPortEditingDone()
{
    auto *p = dynamic_cast<TURLPort *>(Edited());
    if (!p)
        return;
    p->HideStatus();
    // The typed URL is unmasked against the stored one, then shown masked again.
    p->Url = UnmaskUrlCredentials(EditBoxURL->text().toStdString(), p->Url);
    EditBoxURL->setText(QString::fromStdString(MaskUrlCredentials(p->Url)));
    int timeout = 0;
    // The field then shows the timeout the port holds after SetTimeout, not the typed text.
    if (ParsePositive(ComboBoxTimeout->currentText(), timeout)) {
        p->SetTimeout(timeout);
        ComboBoxTimeout->setEditText(QString::number(p->GetTimeout()));
    }
    p->Username = EditBoxUser->text().toStdString();
    p->Passwort = EditBoxPasswort->text().toStdString();
    TPortBox::EditedPortBox->UpdateInfo();
}

// ---------------------------------------------------------------- lists

namespace
{

// How often the page looks whether the lookup of its addresses is over.
constexpr int LocalIPsPollMs = 20;

void FillGrid(QTableWidget *grid, const std::vector<std::string> &rows)
{
    // Replaces the whole list; rows beyond the new count go, and the table owns each new item.
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        grid->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(rows[i])));
}

} // namespace

void TInterfaceSheet::UpdateCOMDevices()
{
    std::vector<std::string> list;
    TComPort::FillSerialPortList(list);
    FillGrid(StringGridPorts, list);
}

void TInterfaceSheet::UpdateIPAdresses()
{
    // While a lookup is pending, further requests are ignored.
    if (FLocalIPs)
        return;
    FLocalIPs = StartLocalIPs();
    // The poll timer is made once and reused for later lookups.
    if (!FLocalIPsTimer) {
        FLocalIPsTimer = new QTimer(this);
        FLocalIPsTimer->setInterval(LocalIPsPollMs);
        connect(FLocalIPsTimer, &QTimer::timeout, this, [this] { TakeLocalIPs(); });
    }
    // A started lookup is polled every LocalIPsPollMs; with none, the lists are filled at once
    // from a null handle.
    if (FLocalIPs)
        FLocalIPsTimer->start();
    else
        TakeLocalIPs(); // no thread for the lookup: the list of no address
}

void TInterfaceSheet::TakeLocalIPs()
{
    // WaitFor(0) only checks; an unfinished lookup leaves the timer running for the next poll.
    if (FLocalIPs && !FLocalIPs->WaitFor(0))
        return;
    FLocalIPsTimer->stop();
    const std::vector<std::string> list = LocalIPsOf(FLocalIPs);
    // Releasing the handle lets the next refresh start a new lookup.
    FLocalIPs.reset();
    // All three address lists get the same addresses.
    for (QTableWidget *grid : {StringGridUDP, StringGridTCPServer, StringGridTCPConn})
        FillGrid(grid, list);
}

void TInterfaceSheet::UpdateAdresses()
{
    UpdateCOMDevices();
    UpdateIPAdresses();
}

void TInterfaceSheet::FillSerialPortCombo()
{
    // The typed port name survives the refill of the list.
    const QString text = ComboBoxPort->currentText();
    ComboBoxPort->clear();
    // Fifteen fixed names, numbers 0 to 4 under each of three prefixes.
    for (const char *base : {"/dev/ttyUSB", "/dev/ttyS", "/dev/ttyACM"})
        for (int i = 0; i < 5; ++i)
            ComboBoxPort->addItem(QString::fromLatin1(base) + QString::number(i));
    ComboBoxPort->setEditText(text);
    if (LabelDevices) {
        QFont f = LabelDevices->font();
        f.setPointSize(10);
        LabelDevices->setFont(f);
        LabelDevices->adjustSize();
    }
}

void TInterfaceSheet::LangUpdate()
{
    // The parity texts are set by index, so the chosen item stays chosen across a language change.
    for (int i = 0; i < 5; ++i)
        ComboBoxParity->setItemText(i, RegisterLangText(ParityKeys[i][0], ParityKeys[i][1]));
    for (const TTextBinding &t : FTexts)
        ApplyText(t);
    TPortBox::LangUpdateAll();
}
