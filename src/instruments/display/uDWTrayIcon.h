#pragma once
// The tray icon: an icon in the desktop's system tray. While the hub is
// connected it shows one of up to ten icon pictures chosen by its input
// value; while disconnected the offline picture. A click on the tray icon
// sends "#<channel>F1;" on the output channel, or, when this instrument
// holds tray mode, shows the main window again. Its menu has one item that
// closes the main window. Only one tray icon at a time holds tray mode.
//
// Threads: ReceiveValue (the base's) runs on the receiving thread; the tray
// icon, the pictures and tray mode are touched on the GUI thread only.

#include "elements/uDWControls.h"
#include "files/uFileSet.h"
#include "instruments/uInstrumentHelpers.h"
#include "instruments/uPictureSlot.h"

#include <QImage>
#include <QPointer>

#include <array>
#include <functional>
#include <string>

class QLabel;
class QMenu;
class QSystemTrayIcon;
class TEEListing;

class TDWTrayIcon : public TDWElement
{
    Q_OBJECT
public:
    explicit TDWTrayIcon(QWidget *owner);
    // Gives tray mode back and frees the output part.
    ~TDWTrayIcon() override;

    static constexpr int MaxIcons = 10;
    static constexpr TColor PanelColor = TIconPanel::Silver;

    TDWElement *OutputPart = nullptr;
    // Tray symbol, name line and input line.
    TIconPanel Panel;
    QSystemTrayIcon *Tray = nullptr;
    QMenu *TrayMenu = nullptr;

    TPictureSlot Offline;
    // Icons 0 .. 9.
    std::array<TPictureSlot, MaxIcons> Icons;
    int CurrentIcon = 0;
    int IconQty = 1;
    bool ShowDenom = true;
    bool ShowSource = true;
    bool TrayMode = false;

    // The icon a value selects: 0 .. iconQty - 1.
    int IconFor(double v) const;
    // The picture the tray shows now.
    const QImage &ShownPicture() const { return FShown; }

    void Refresh() override;
    void NameChanged() override;
    void SourceChanged() override;
    void PanelResize(QWidget *sender) override;
    void ShowCompileState() override;
    void StreamStart() override;
    void StreamStop() override;
    TEEListing *GetEditorListing() override;

    void ShowTrayIcon(int i);
    // A click on the tray icon.
    void TrayClick();
    // Sends 1 on the output channel and shows the result; returns it.
    int Send();
    // The menu item: closes the main window, which ends the program.
    void CloseClick();

    // The built-in pictures: the tray symbol on the sheet (24 x 20), the
    // offline and the online default icons.
    static QImage SymbolPicture();
    static const QImage &DefaultOffline();
    static const QImage &DefaultOnline();

    // The instrument holding tray mode (none when nobody does).
    static TDWTrayIcon *TrayModeHolder() { return FHolder; }
    // Whether the desktop has a system tray (replaceable for tests).
    static std::function<bool()> TrayAvailable;

    // Key accessors. The icon file accessors read EEIndex (0 .. 9).
    std::string GetOutSource() const;
    void SetOutSource(const std::string &s);
    bool GetShowDenom() const { return ShowDenom; }
    void SetShowDenom(bool b) { SetNameFlag(ShowDenom, b); }
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b);
    bool GetTrayMode() const;
    void SetTrayMode(bool b);
    std::string GetOfflineIconFile() const { return Offline.FileName(); }
    void SetOfflineIconFile(const std::string &name);
    int GetIconQty() const;
    void SetIconQty(int n);
    std::string GetIconFile() const;
    void SetIconFile(const std::string &name);

    // Class level.
    static constexpr const char *ClassName = "TDWTrayIcon";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;
    static TFLFamily FileKeys;
    static std::array<QPointer<QWidget>, MaxIcons> FileRows;
    static QPointer<QWidget> OutputRow;

private:
    static void ShowOutputRow(bool trayMode);
    QImage FShown;
    static QPointer<TDWTrayIcon> FHolder;
};
