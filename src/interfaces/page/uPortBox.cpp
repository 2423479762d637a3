/*
 * Builds and manages the tiles of the interface page, plus the drawn kind icons and the fill
 * helpers they use. Each tile adds itself to PortBoxList on construction and takes its place below
 * the previous tile through GetTopFor, which also stretches the frame line to the new bottom. The
 * SelectedPortBox and EditedPortBox statics hold the selection; Select, Deselect and the
 * destructor keep them and the page's settings view in step. DeleteSelected hides the settings and
 * clears the selection before it deletes the interface, then restacks the remaining tiles with
 * ArrangeAll.
 */
#include "interfaces/page/uPortBox.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <map>

#include "core/uTerminal.h"
#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "interfaces/page/uInterfaceSheet.h"
#include "interfaces/uComPort.h"
#include "interfaces/uHttpClient.h"
#include "interfaces/uTCPConnectionPort.h"
#include "interfaces/uTCPServerPort.h"
#include "interfaces/uUDPPort.h"
#include "interfaces/uURLPort.h"

// Creation order is the vertical order, because GetTopFor places each tile right below its
// predecessor in this list.
std::vector<TPortBox *> TPortBox::PortBoxList;
TPortBox *TPortBox::SelectedPortBox = nullptr;
// Set only by Select while disconnected, so it can stay on an older tile while a newer one is
// highlighted.
TPortBox *TPortBox::EditedPortBox = nullptr;
// Stays null until SetFrame is called; while null, GetTopFor and ArrangeAll only place tiles and
// resize nothing.
QWidget *TPortBox::FFrame = nullptr;

namespace
{

struct TKindInfo {
    const char *Key;
    const char *German;
    const char *Icon;
};

// Indexed by kind - 1, so the rows must follow the TPortKind values pkCom to pkTCPConn.
const TKindInfo KindInfo[] = {
    {"uportbox.skindcom", "Serielle Schnittstelle", "44x12_COM"},
    {"uportbox.skindudp", "IP/UDP Socket", "44x12_UDP"},
    {"uportbox.skindurl", "URL-Anfrage", "44x12_URL"},
    {"uportbox.skindtcpserv", "IP/TCP Server", "44x12_TCP"},
    {"uportbox.skindtcpconn", "IP/TCP Verbindung", "44x12_TCP"},
};

const TKindInfo *InfoOf(int kind)
{
    // Any kind outside 1 to 5, such as the 0 PortKindOf gives for an unknown class, yields
    // nullptr, which means no icon and an empty caption.
    return kind >= pkCom && kind <= pkTCPConn ? &KindInfo[kind - 1] : nullptr;
}

// Deleting an interface is refused while a connection is open, being made
// or tested.
bool DeleteRefused()
{
    return Terminal.Connected.load() || Terminal.Busy() || TDWPort::PortsTesting.load();
}

} // namespace

// A null port also gives 0, because dynamic_cast of a null pointer yields null.
int PortKindOf(const TDWPort *port)
{
    if (dynamic_cast<const TComPort *>(port))
        return pkCom;
    if (dynamic_cast<const TUDPPort *>(port))
        return pkUDP;
    if (dynamic_cast<const TURLPort *>(port))
        return pkURL;
    if (dynamic_cast<const TTCPServer *>(port))
        return pkTCPServer;
    if (dynamic_cast<const TTCPConnection *>(port))
        return pkTCPConn;
    return 0;
}

QPixmap PortIcon(const char *name)
{
    // Drawn once, on first use, and kept by name.
    static std::map<std::string, QPixmap> icons;
    auto it = icons.find(name);
    if (it != icons.end())
        return it->second;
    const std::string n = name;
    // Drops the six-character "44x12_" prefix, so "44x12_UDP" draws "UDP" and picks green. Names
    // of six characters or fewer are drawn whole, and any other text, such as "COM", keeps the
    // blue fill.
    const std::string text = n.size() > 6 ? n.substr(6) : n;
    QColor fill(0x3C, 0x6E, 0xB4);
    if (text == "UDP")
        fill = QColor(0x2E, 0x8B, 0x57);
    else if (text == "URL")
        fill = QColor(0xB8, 0x6E, 0x1E);
    else if (text == "TCP")
        fill = QColor(0x6A, 0x3D, 0x9A);
    QPixmap pm(44, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, 44, 12), 3, 3);
    QFont f;
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 44, 12), Qt::AlignCenter, QString::fromStdString(text));
    p.end();
    // Stored under the full name, so each name is painted only once; callers get a QPixmap by
    // value.
    icons[n] = pm;
    return pm;
}

void FillBackground(QWidget *w, TColor c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ColorToQColor(c));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// ------------------------------------------------------------------ TFillShape

TFillShape::TFillShape(QWidget *parent, TColor color) : QWidget(parent), FColor(color)
{
    FillBackground(this, color);
}

void TFillShape::SetColor(TColor c)
{
    FColor = c;
    FillBackground(this, c);
}

// -------------------------------------------------------------------- TPortBox

TPortBox::TPortBox(QWidget *parent, int kind, int width) : QWidget(parent), Kind(kind)
{
    setFocusPolicy(Qt::ClickFocus);
    SetColor(TileColor);
    setGeometry(0, 0, width, TileHeight);
    // The tile is added before GetTopFor runs so that it finds itself in the list. For example,
    // with a first tile at top 1 and height 55, the second goes to 1 + 55 + 1 = 57.
    PortBoxList.push_back(this);
    move(0, GetTopFor(this));

    Icon = NewPlainLabel(this);
    Icon->setGeometry(5, 20, 44, 12);
    if (const TKindInfo *info = InfoOf(kind))
        Icon->setPixmap(PortIcon(info->Icon));
    KindLabel = NewPlainLabel(this);
    KindLabel->move(55, 5);
    QFont bold = KindLabel->font();
    bold.setBold(true);
    KindLabel->setFont(bold);
    RangeLabel = NewPlainLabel(this, QStringLiteral("50 - 999"));
    RangeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    InfoLabel = NewPlainLabel(this);
    StatusMark = new TFillShape(this, StatusOk);
    StatusMark->hide();
    // Must run after RangeLabel, InfoLabel and StatusMark exist, because it positions all three.
    PlaceParts();
    // Clicks on the children select the tile.
    for (QWidget *w : {static_cast<QWidget *>(Icon), static_cast<QWidget *>(KindLabel),
                       static_cast<QWidget *>(RangeLabel), static_cast<QWidget *>(InfoLabel),
                       static_cast<QWidget *>(StatusMark)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    LangUpdate();
}

TPortBox::~TPortBox()
{
    // Unlinks the interface so it no longer points at this destroyed tile.
    if (PortRef)
        PortRef->PortBox = nullptr;
    std::erase(PortBoxList, this);
    if (SelectedPortBox == this)
        SelectedPortBox = nullptr;
    // The settings page is showing this tile's interface, so it is hidden before the tile goes.
    if (EditedPortBox == this) {
        EditedPortBox = nullptr;
        if (InterfaceSheet)
            InterfaceSheet->HideSettings();
    }
}

void TPortBox::SetColor(TColor c)
{
    FColor = c;
    FillBackground(this, c);
}

QString TPortBox::KindCaption(int kind)
{
    const TKindInfo *info = InfoOf(kind);
    return info ? RegisterLangText(info->Key, info->German) : QString();
}

void TPortBox::LangUpdate()
{
    KindLabel->setText(KindCaption(Kind));
    // The label is resized to fit the caption in the new language.
    KindLabel->adjustSize();
}

void TPortBox::UpdateInfo()
{
    std::string info;
    // With no PortRef or an unknown class, every cast fails and the line stays empty.
    if (auto *p = dynamic_cast<TComPort *>(PortRef))
        info = p->PortName + " | " + std::to_string(p->Baudrate);
    else if (auto *p = dynamic_cast<TUDPPort *>(PortRef))
        info = p->Ip + " /" + p->Port + " | " + p->ClientIp + " /" + p->ClientPort;
    else if (auto *p = dynamic_cast<TURLPort *>(PortRef))
        info = MaskUrlCredentials(p->Url);
    else if (auto *p = dynamic_cast<TTCPServer *>(PortRef))
        info = p->Ip + " /" + p->Port;
    else if (auto *p = dynamic_cast<TTCPConnection *>(PortRef))
        info = p->Ip + " /" + p->Port + " | " + p->ClientIp + " /" + p->ClientPort;
    InfoLabel->setText(QString::fromStdString(info));
    // Shown only while the filter is on; for example, low 50 and high 999 give "50 - 999". The
    // constructor's placeholder text lasts until the first call.
    if (PortRef && PortRef->FilterActive.load())
        RangeLabel->setText(QString::number(PortRef->FilterLow.load()) + QStringLiteral(" - ") +
                            QString::number(PortRef->FilterHigh.load()));
    else
        RangeLabel->clear();
}

void TPortBox::Select()
{
    // The previous tile returns to TileColor first; selecting the same tile again simply
    // highlights it again.
    if (SelectedPortBox)
        SelectedPortBox->SetColor(TileColor);
    SelectedPortBox = this;
    SetColor(SelectedColor);
    setFocus();
    // While connected, the tile is only highlighted: EditedPortBox keeps its old value and no
    // settings page opens.
    if (Terminal.Connected.load())
        return;
    EditedPortBox = this;
    if (InterfaceSheet)
        InterfaceSheet->ShowSettings(this);
}

void TPortBox::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        Select();
    // Taken here: passed on, the press would reach the tile column, which
    // deselects.
    e->accept();
}

void TPortBox::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    PlaceParts();
}

void TPortBox::PlaceParts()
{
    const int w = width();
    // The range text ends RangeRightGap pixels before the right edge. For example, at width 300 it
    // spans x 148 to 288, while the status mark covers 294 to 300.
    RangeLabel->setGeometry(w - RangeRightGap - 140, 5, 140, 20);
    // Clamped at 0 so that tiles narrower than 65 pixels get no negative width.
    InfoLabel->setGeometry(55, 30, std::max(w - 65, 0), 20);
    StatusMark->setGeometry(w - 6, 0, 6, height());
}

void TPortBox::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Delete) {
        // Deletes the highlighted tile (none: nothing), which may be this
        // one: it waits until the key event is over.
        if (InterfaceSheet)
            InterfaceSheet->PostDelete();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TPortBox::Deselect()
{
    if (SelectedPortBox)
        SelectedPortBox->SetColor(TileColor);
    SelectedPortBox = nullptr;
    EditedPortBox = nullptr;
    if (InterfaceSheet)
        InterfaceSheet->HideSettings();
}

void TPortBox::DeleteSelected()
{
    // The pointer is saved before the statics are cleared below, since the deletion still needs
    // it.
    TPortBox *tile = SelectedPortBox;
    if (!tile || DeleteRefused())
        return;
    if (InterfaceSheet)
        InterfaceSheet->HideSettings();
    EditedPortBox = nullptr;
    SelectedPortBox = nullptr;
    if (tile->PortRef)
        delete tile->PortRef; // destroys the tile
    else
        delete tile;
    // The destructor does not restack, so this closes the gap the deleted tile leaves.
    ArrangeAll();
}

int TPortBox::GetTopFor(TPortBox *tile)
{
    // A tile missing from the list gets top 1, the same as the first tile.
    int top = 1;
    for (std::size_t i = 0; i < PortBoxList.size(); ++i) {
        if (PortBoxList[i] != tile)
            continue;
        if (i > 0) {
            const TPortBox *prev = PortBoxList[i - 1];
            top = prev->y() + prev->height() + 1;
        }
        break;
    }
    if (FFrame) {
        // Each call sets the frame to end at this tile's bottom, so calling in list order leaves
        // the frame ending at the last tile.
        FFrame->resize(FFrame->width(), top + tile->height() + 1);
        if (FFrame->parentWidget())
            FFrame->parentWidget()->setMinimumHeight(FFrame->height());
    }
    return top;
}

void TPortBox::ArrangeAll()
{
    if (FFrame) {
        // Shrinking to 1 first lets the frame get shorter after tiles are removed; with no tiles
        // it stays at 1.
        FFrame->resize(FFrame->width(), 1);
        if (FFrame->parentWidget())
            FFrame->parentWidget()->setMinimumHeight(1);
    }
    for (TPortBox *b : PortBoxList)
        b->move(0, GetTopFor(b));
}

void TPortBox::UpdateInfoAll()
{
    for (TPortBox *b : PortBoxList)
        b->UpdateInfo();
}

void TPortBox::LangUpdateAll()
{
    for (TPortBox *b : PortBoxList)
        b->LangUpdate();
}

void SetChildrenEnabled(QWidget *container, bool enabled)
{
    if (!container)
        return;
    // Non-widget children, such as layouts, are skipped.
    for (QObject *o : container->children())
        if (auto *w = qobject_cast<QWidget *>(o))
            w->setEnabled(enabled);
}
