/*
 * Puts an icon into the desktop's system tray. Its picture follows the instrument's input value
 * while the terminal is connected and is the offline picture otherwise. A click either sends on
 * the output part or, in tray mode, asks the main window to show again through TrayHooks. Refresh
 * maps the value to an icon index with IconFor, and ShowTrayIcon swaps the tray picture only when
 * it differs from the one last set. Tray mode is tracked in the static FHolder, which SetTrayMode
 * and the destructor keep in step with TrayHooks.TrayModeOn and TrayModeOff. The static key family
 * and page rows are shared by all instances and follow IconQty and TrayMode whenever their getters
 * or setters run.
 */
#include "instruments/display/uDWTrayIcon.h"

#include "core/uNumText.h"
#include "core/uTerminal.h"
#include "elements/uDialogSeam.h"
#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "elements/uSendAnimation.h"
#include "elements/uTrayHooks.h"
#include "files/uFileObject.h"
#include "instruments/control/uControlBase.h"
#include "instruments/uInstrumentHelpers.h"

#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>

TFLSet *TDWTrayIcon::ClassFileSet = nullptr;
TFLFamily TDWTrayIcon::FileKeys;
std::array<QPointer<QWidget>, TDWTrayIcon::MaxIcons> TDWTrayIcon::FileRows;
QPointer<QWidget> TDWTrayIcon::OutputRow;
QPointer<TDWTrayIcon> TDWTrayIcon::FHolder;
// SetTrayMode treats an empty function here the same as an answer of false.
std::function<bool()> TDWTrayIcon::TrayAvailable = [] {
    return QSystemTrayIcon::isSystemTrayAvailable();
};

namespace
{
// A value up to this much above a whole number still selects the icon of that number.
constexpr double StepTolerance = 0.000001;

// A round tray icon in `fill` with a white "D".
QImage DrawIcon(const QColor &fill)
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(18);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("D"));
    return img;
}
} // namespace

TDWTrayIcon::TDWTrayIcon(QWidget *owner) : TDWElement(owner)
{
    TypeNumber = 22;
    TypeName = "DWTrayIcon";
    InputKind = ikExpression;
    FileSet = ClassFileSet;
    resize(160, 40);
    // The type name holds 16 characters.
    OutputPart = CreateOutputPart(this, "DWTrayIconLineOu");

    Panel.Build(this, SymbolPicture());

    // Every slot starts with a built-in picture, so a missing or unreadable file still leaves
    // something to show.
    Offline.BuiltIn = DefaultOffline();
    for (TPictureSlot &icon : Icons)
        icon.BuiltIn = DefaultOnline();

    // A window of its own, without a parent: a dialog that waits blocks
    // its parent's window (the main window), not the menu, so the tray's
    // "Schließen" can still be chosen.
    TrayMenu = new QMenu;
    // This is the menu's only item; it closes the main window through CloseClick.
    QAction *close = TrayMenu->addAction(RegisterLangText("udwtrayicon.strayclose", "Schließen"));
    connect(close, &QAction::triggered, this, [this] { CloseClick(); });
    Tray = new QSystemTrayIcon(this);
    Tray->setContextMenu(TrayMenu);
    // Only a plain click (Trigger) acts; context-menu and double-click activations are ignored
    // here.
    connect(Tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger)
            TrayClick();
    });

    InstallResizeHandler();
    // Called once directly so the panel fits the initial 160-pixel width before any resize event
    // arrives.
    PanelResize(this);
    CreateEditComp();
    Denom = RegisterLangText("udwtrayicon.straydenom", "Taskleistensymbol").toStdString();
    InitValue = 0;
    NameChanged();
    SourceChanged();
    WantsRefresh = true;
    Streams = true;
    // The first picture is chosen from the connection state before Tray->show, so the icon is set
    // before the tray entry appears.
    ShowTrayIcon(CurrentIcon);
    Tray->show();
}

TDWTrayIcon::~TDWTrayIcon()
{
    // The menu has no parent, so it is deleted by hand. It is detached first because the tray
    // icon, a child of this widget, outlives this destructor body.
    Tray->setContextMenu(nullptr);
    delete TrayMenu;
    // Tray mode is handed back only when this instance holds it, so destroying another tray icon
    // leaves the holder's mode alone.
    if (TrayMode && FHolder == this) {
        FHolder = nullptr;
        if (TrayHooks.TrayModeOff)
            TrayHooks.TrayModeOff();
    }
    delete OutputPart;
    OutputPart = nullptr;
}

QImage TDWTrayIcon::SymbolPicture()
{
    // A task bar with a small green icon at its right end, on the silver.
    QImage img(24, 20, QImage::Format_RGB32);
    img.fill(ColorToQColor(PanelColor));
    QPainter p(&img);
    p.fillRect(QRect(1, 11, 22, 8), QColor(0x40, 0x40, 0x40));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0xB0, 0x20));
    p.drawEllipse(QRectF(15, 12, 6, 6));
    p.setBrush(QColor(0xF0, 0xF0, 0xF0));
    p.drawRect(QRectF(3, 13, 8, 4));
    return img;
}

const QImage &TDWTrayIcon::DefaultOffline()
{
    // Drawn once on first use; later calls return the same image.
    static const QImage img = DrawIcon(QColor(0x10, 0x10, 0x10));
    return img;
}

const QImage &TDWTrayIcon::DefaultOnline()
{
    static const QImage img = DrawIcon(QColor(0x10, 0xA0, 0x10));
    return img;
}

int TDWTrayIcon::IconFor(double v) const
{
    // IconQty is clamped to 1..10 first, so any stored count gives a valid index. The value maps
    // to the smallest i with v - tolerance < i. With 3 icons, -2 and 0 give 0, 0.3 gives 1,
    // 1.0000005 still gives 1, 1.5 gives 2, and 7 is capped at 2.
    const int n = std::clamp(IconQty, 1, MaxIcons);
    for (int i = 0; i <= n - 1; ++i)
        if (v - StepTolerance < i)
            return i;
    return n - 1;
}

void TDWTrayIcon::Refresh()
{
    TDWElement::Refresh();
    CurrentIcon = IconFor(GetValue());
    ShowTrayIcon(CurrentIcon);
}

void TDWTrayIcon::ShowTrayIcon(int i)
{
    // Out-of-range indices are clamped to 0..9. The connection state picks between the input's
    // icon and the offline icon. StreamStart and StreamStop call this with an unchanged index, so
    // only that state can change the picture then.
    i = std::clamp(i, 0, MaxIcons - 1);
    const QImage &img = Terminal.Connected.load() ? Icons[i].Shown() : Offline.Shown();
    // A matching cacheKey means the same image data is already shown, so building a new QIcon is
    // skipped.
    if (!FShown.isNull() && img.cacheKey() == FShown.cacheKey())
        return;
    FShown = img;
    Tray->setIcon(QIcon(QPixmap::fromImage(img)));
}

void TDWTrayIcon::StreamStart()
{
    ShowTrayIcon(CurrentIcon);
}

void TDWTrayIcon::StreamStop()
{
    ShowTrayIcon(CurrentIcon);
}

void TDWTrayIcon::TrayClick()
{
    // In tray mode a click only brings the main window back and sends nothing.
    if (TrayMode) {
        if (TrayHooks.TrayShowWindow)
            TrayHooks.TrayShowWindow();
        return;
    }
    (void)Send();
}

int TDWTrayIcon::Send()
{
    // Sends the payload "F1" on the output part. The result goes both to the send animation and
    // back to the caller.
    const int result = SendPayloadOn(*OutputPart, "F1");
    TAnim::Create(this, width(), SendAnimationHeight, result);
    return result;
}

void TDWTrayIcon::CloseClick()
{
    // The main window's close ends the program, also while the window is
    // hidden in the tray.
    if (QWidget *main = window(); main && main != this)
        (void)main->close();
}

void TDWTrayIcon::ShowCompileState()
{
    // Embedded instruments leave the frame colour untouched. Disabled or tray-mode ones use the
    // base's colouring, which leaves the output part out of the check.
    if (Embedded)
        return;
    if (Disabled || TrayMode) {
        TDWElement::ShowCompileState();
        return;
    }
    // A part counts as usable when it compiled or has no source. Both sources empty gives
    // clCompileNone, and both usable gives clCompiledOk. An input that compiled with an output
    // that failed stays clCompileError.
    const auto usable = [](const TDWElement &e) { return e.CompiledOk || e.SourceEmpty; };
    TColor c = clCompileError;
    if (SourceEmpty && OutputPart->SourceEmpty)
        c = clCompileNone;
    else if (usable(*this) && usable(*OutputPart))
        c = clCompiledOk;
    FrameShape->SetPenColor(c);
}

void TDWTrayIcon::NameChanged()
{
    // The name line stays empty when ShowDenom is off or there is no name.
    Panel.NameLabel->setText(ShowDenom && !Denom.empty() ? QStr(Denom) : QString());
}

void TDWTrayIcon::SourceChanged()
{
    // The input line reads "=<source>", e.g. "=#3" for source "#3". It stays empty when hidden or
    // when there is no source.
    Panel.SecondLabel->setText(ShowSource && !Source.empty() ? QStr("=" + Source) : QString());
}

void TDWTrayIcon::PanelResize(QWidget *)
{
    Panel.Resize(width());
}

std::string TDWTrayIcon::GetOutSource() const
{
    return OutputPart->Source;
}

void TDWTrayIcon::SetOutSource(const std::string &s)
{
    OutputPart->SetSource(s);
    SourceChanged();
    SyncEditComp();
}

void TDWTrayIcon::SetShowSource(bool b)
{
    ShowSource = b;
    SourceChanged();
    SyncEditComp();
}

bool TDWTrayIcon::GetTrayMode() const
{
    // Reading the key also adjusts the page: the output row is hidden while tray mode is on, since
    // a click then sends nothing.
    ShowOutputRow(TrayMode);
    return TrayMode;
}

void TDWTrayIcon::SetTrayMode(bool b)
{
    // Turning on leaves TrayMode false when another instance holds the mode or the desktop has no
    // tray. The no-tray case also shows a message, through TrayHooks.NoTrayMessage or a dialog.
    // ShowOutputRow runs in every case, so the page matches the resulting mode.
    if (b != TrayMode) {
        if (!b) {
            TrayMode = false;
            if (FHolder == this)
                FHolder = nullptr;
            if (TrayHooks.TrayModeOff)
                TrayHooks.TrayModeOff();
        } else if (FHolder && FHolder != this) {
            // Another tray icon holds tray mode: refused, reads back as off.
        } else if (!TrayAvailable || !TrayAvailable()) {
            const QString text = RegisterLangText(
                "udwtrayicon.straynotray", "Der Desktop hat keinen Infobereich (System Tray): der "
                                           "Tray-Modus ist nicht möglich.");
            if (TrayHooks.NoTrayMessage)
                TrayHooks.NoTrayMessage(text);
            else
                Dialogs().ShowMessage(this, text);
        } else {
            TrayMode = true;
            FHolder = this;
            if (TrayHooks.TrayModeOn)
                TrayHooks.TrayModeOn();
        }
    }
    ShowOutputRow(TrayMode);
}

void TDWTrayIcon::ShowOutputRow(bool trayMode)
{
    // OutputRow is a QPointer, so it is null before the class page exists and after its row is
    // destroyed.
    if (!OutputRow)
        return;
    OutputRow->setVisible(!trayMode);
    RelayoutPropertyPage();
}

void TDWTrayIcon::SetOfflineIconFile(const std::string &name)
{
    // A file that cannot be read leaves the default picture in place.
    (void)Offline.SetFile(name);
    ShowTrayIcon(CurrentIcon);
    SyncEditComp();
}

int TDWTrayIcon::GetIconQty() const
{
    // As with GetTrayMode, reading the count also shows only the first IconQty file rows of the
    // page.
    ShowFirstRows(FileKeys, FileRows, IconQty);
    return IconQty;
}

void TDWTrayIcon::SetIconQty(int n)
{
    // The count is limited to 1..MaxIcons before comparing; rows change only when the limited
    // count differs from IconQty.
    ClampInt(n, 1, MaxIcons);
    if (n != IconQty) {
        IconQty = n;
        ShowFirstRows(FileKeys, FileRows, n);
    }
}

std::string TDWTrayIcon::GetIconFile() const
{
    // EEIndex selects which key or row of the icon family is being read. Outside 0..9 an empty
    // name is returned.
    if (EEIndex < 0 || EEIndex >= MaxIcons)
        return {};
    return Icons[EEIndex].FileName();
}

void TDWTrayIcon::SetIconFile(const std::string &name)
{
    const int i = EEIndex;
    if (i < 0 || i >= MaxIcons)
        return;
    (void)Icons[i].SetFile(name);
    // The tray is updated only when the changed slot is the one on display. Other slots appear
    // when a later Refresh selects them.
    if (i == CurrentIcon)
        ShowTrayIcon(i);
    SyncEditComp();
    UpdateSelectionFrames();
}

TEEListing *TDWTrayIcon::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWTrayIcon::InitFileSet()
{
    using C = TDWTrayIcon;
    ClassFileSet = CreateClassSection<C>("DWTrayIcon");
    TFLEString::Create("outSource", GetterOf<C>(&C::GetOutSource), SetterOf<C>(&C::SetOutSource));
    KeysShowDenomSource<C>();
    TFLEBool::Create("trayMode", GetterOf<C>(&C::GetTrayMode), SetterOf<C>(&C::SetTrayMode));
    KeyPosition<C>();
    KeySize<C>();
    TFLEString::Create("offlineIconFile", GetterOf<C>(&C::GetOfflineIconFile),
                       SetterOf<C>(&C::SetOfflineIconFile));
    TFLEInteger::Create("iconQty", GetterOf<C>(&C::GetIconQty), SetterOf<C>(&C::SetIconQty));
    // Creates one string key per icon index 0..9, all sharing the getter and setter that read
    // EEIndex. Only the first is enabled until the icon count changes.
    FileKeys = CreateFamily<TFLEString>("iconFile", 0, MaxIcons - 1, GetterOf<C>(&C::GetIconFile),
                                        SetterOf<C>(&C::SetIconFile));
    FileKeys.EnableFirst(1);
    return ClassFileSet;
}

void TDWTrayIcon::InitEditorListing()
{
    using C = TDWTrayIcon;
    if (!BeginClassPage(ClassName))
        return;
    AddTitleRow(DWText("udwtrayicon.straytitel", "Taskleistensymbol"));
    TEEELinie::Add();
    AddNameAndInputRows<C>();
    TEEEAusgang *out =
        TEEEAusgang::Add(GetterOf<C>(&C::GetOutSource), SetterOf<C>(&C::SetOutSource));
    out->SetCaption(DWText("udwtrayicon.strayausgangklick", "Ausgang (Klick)"));
    // Kept so tray mode can hide this row.
    OutputRow = out;
    TEEELinie::Add();
    TEEEAuswahlFeld::Add(DWText("udwtrayicon.straytraymodus", "Tray-Modus"),
                         DWText("udwtrayicon.strayaktiv", "aktiv"), GetterOf<C>(&C::GetTrayMode),
                         SetterOf<C>(&C::SetTrayMode));
    AddPlaceRows();
    TEEEBildDatei::Add(DWText("udwtrayicon.strayofflineiconfile", "Offlinesymbol"),
                       GetterOf<C>(&C::GetOfflineIconFile), SetterOf<C>(&C::SetOfflineIconFile));
    TEEELinie::Add();
    TEEEIntFeld::Add(DWText("udwtrayicon.strayiconqty", "Anzahl Symbole"),
                     GetterOf<C>(&C::GetIconQty), SetterOf<C>(&C::SetIconQty));
    AddPictureFileRows(DWText("udwtrayicon.strayiconfile", "Symboldatei"), 0,
                       GetterOf<C>(&C::GetIconFile), SetterOf<C>(&C::SetIconFile), FileRows);
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        260, DWText("udwtrayicon.straydescr",
                    "Symbol im Infobereich der Taskleiste. Solange verbunden ist, wählt der "
                    "Eingangswert eines der bis zu 10 Symbole aus: ein Wert bis 0 zeigt Symbol 0, "
                    "bis 1 Symbol 1 usw., Zwischenwerte werden aufgerundet. Ohne Verbindung wird "
                    "das Offlinesymbol gezeigt. Fehlt eine Symboldatei, erscheint das "
                    "eingebaute Symbol.\r\nEin Klick auf das Symbol sendet den Wert 1 auf den "
                    "Ausgang (Klick). Im Tray-Modus verschwindet das Hauptfenster aus der "
                    "Taskleiste, sobald es den Fokus verliert; ein Klick auf das Symbol zeigt es "
                    "dann wieder. Nur ein Taskleistensymbol kann den Tray-Modus halten."));
    TEEELinie::Add();
    EndClassPage(ClassName);
    RelayoutPropertyPage();
}

void TDWTrayIcon::Register()
{
    RegisterInstrumentClass<TDWTrayIcon>();
}
