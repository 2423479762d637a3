// The tray icon on the offscreen platform: the icon the value and the
// connection choose, tray mode held by one instrument only, the icon keys
// in use, the click that sends, and the compile-state frame.

#include "instrument_test_support.h"

#include "elements/uDialogSeam.h"
#include "elements/uTrayHooks.h"
#include "files/uFileSet.h"
#include "files/uPaths.h"
#include "instruments/display/uDWTrayIcon.h"

#include <QTemporaryDir>

namespace
{

// Every dialog reports a cancel; messages are counted so the refusal of tray mode can be checked.
class CountingDialogs : public TDialogSeam
{
public:
    int Messages = 0;
    bool ExecuteColor(QWidget *, TColorDialogData &) override { return false; }
    bool ExecuteFont(QWidget *, TFontDialogData &) override { return false; }
    bool ExecuteFile(QWidget *, TFileDialogData &) override { return false; }
    void ShowMessage(QWidget *, const QString &) override { ++Messages; }
};

class TrayIcon : public InstrumentFixture
{
protected:
    TDWTrayIcon *T = nullptr;
    QTemporaryDir Dir;
    std::string SavedProjectDir;
    CountingDialogs Dialogs;
    int ModeOn = 0, ModeOff = 0, ShowWindow = 0;
    std::function<bool()> SavedAvailable;

    void SetUp() override
    {
        InstrumentFixture::SetUp();
        SavedProjectDir = ProjectDir;
        // Png writes into this directory and passes on only the bare file name.
        ProjectDir = WithTrailingSlash(Dir.path().toStdString());
        SetDialogSeam(&Dialogs);
        SavedAvailable = TDWTrayIcon::TrayAvailable;
        // The offscreen platform has no tray, so availability is forced true; it is restored in
        // TearDown.
        TDWTrayIcon::TrayAvailable = [] { return true; };
        TrayHooks.TrayModeOn = [this] { ++ModeOn; };
        TrayHooks.TrayModeOff = [this] { ++ModeOff; };
        TrayHooks.TrayShowWindow = [this] { ++ShowWindow; };
        T = Make<TDWTrayIcon>("TDWTrayIcon");
        ASSERT_NE(T, nullptr);
    }
    void TearDown() override
    {
        InstrumentFixture::TearDown();
        // Checked after the base teardown, so that freeing the instruments has released tray mode.
        EXPECT_EQ(TDWTrayIcon::TrayModeHolder(), nullptr);
        TrayHooks = {};
        TDWTrayIcon::TrayAvailable = SavedAvailable;
        SetDialogSeam(nullptr);
        ProjectDir = SavedProjectDir;
    }
    std::string Png(const char *name, Qt::GlobalColor c)
    {
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(c);
        EXPECT_TRUE(img.save(Dir.filePath(QString::fromLatin1(name)), "PNG"));
        return name;
    }
    // Samples the centre of the 16x16 icon images written by Png.
    TColor Shown() const { return PixelAt(T->ShownPicture(), 8, 8); }
    static TColor Centre(const QImage &img) { return PixelAt(img, 16, 16); }
};

} // namespace

TEST_F(TrayIcon, IconFollowsTheValueAndTheConnection)
{
    const TColor black = Centre(TDWTrayIcon::DefaultOffline());
    const TColor green = Centre(TDWTrayIcon::DefaultOnline());
    EXPECT_NE(black, green);
    EXPECT_EQ(Centre(T->ShownPicture()), black);

    // Connected without icon files: the green default.
    CompileAndConnectUdp(nullptr);
    EXPECT_EQ(Centre(T->ShownPicture()), green);
    Terminal.Disconnect();

    T->SetIconQty(3);
    const Qt::GlobalColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i) {
        EEIndex = i;
        T->SetIconFile(Png(("i" + std::to_string(i) + ".png").c_str(), colours[i]));
    }
    CompileAndConnectUdp(nullptr);
    // TColor holds red in its low byte, so 0x0000FF is the red icon 0; values 0 and below show
    // icon 0, 0.2 and 1 show icon 1, and 2.5 and above show the last icon.
    const std::pair<double, TColor> cases[] = {{0, 0x0000FF},   {0.2, 0x00FF00}, {1, 0x00FF00},
                                               {2.5, 0xFF0000}, {7, 0xFF0000},   {-1, 0x0000FF}};
    for (const auto &[v, colour] : cases) {
        T->ReceiveValue(v);
        // The shown picture follows the value only after Refresh.
        T->Refresh();
        EXPECT_EQ(Shown(), colour) << v;
    }
    Terminal.Disconnect();
    // A disconnect goes back to the offline default, whatever icon files are set.
    EXPECT_EQ(Centre(T->ShownPicture()), black);
    T->SetOfflineIconFile(Png("off.png", Qt::yellow));
    EXPECT_EQ(Shown(), 0x00FFFFu);
    // A file that cannot be read leaves the default in place.
    T->SetOfflineIconFile("missing.png");
    EXPECT_EQ(Centre(T->ShownPicture()), black);
}

TEST_F(TrayIcon, OnlyOneInstrumentHoldsTrayMode)
{
    LoadSectionsFromText("DWTrayIcon\ntrayMode true\nDWTrayIcon\ntrayMode true\n", FileSetList());
    std::vector<TDWTrayIcon *> icons;
    for (TDWElement *e : CurrentSheet->Elements)
        if (auto *t = dynamic_cast<TDWTrayIcon *>(e); t && t != T)
            icons.push_back(t);
    ASSERT_EQ(icons.size(), 2u);
    // Only the first instrument loaded keeps tray mode; the second is turned off, written back as
    // false, and no message is shown.
    EXPECT_TRUE(icons[0]->TrayMode);
    EXPECT_FALSE(icons[1]->TrayMode);
    EXPECT_NE(SectionText(*TDWTrayIcon::ClassFileSet, icons[1]).find("trayMode false\n"),
              std::string::npos);
    EXPECT_EQ(TDWTrayIcon::TrayModeHolder(), icons[0]);
    EXPECT_EQ(ModeOn, 1);
    EXPECT_EQ(Dialogs.Messages, 0);

    // In tray mode a click shows the window and sends nothing.
    icons[0]->TrayClick();
    EXPECT_EQ(ShowWindow, 1);

    // The holder going away gives tray mode back.
    delete icons[0];
    // Deleting the holder calls TrayModeOff and clears the holder, so another instrument can take
    // tray mode.
    EXPECT_EQ(ModeOff, 1);
    EXPECT_EQ(TDWTrayIcon::TrayModeHolder(), nullptr);
    icons[1]->SetTrayMode(true);
    EXPECT_TRUE(icons[1]->TrayMode);
    icons[1]->SetTrayMode(false);
    EXPECT_EQ(ModeOff, 2);

    // Without a system tray tray mode is refused with a message.
    TDWTrayIcon::TrayAvailable = [] { return false; };
    T->SetTrayMode(true);
    EXPECT_FALSE(T->GetTrayMode());
    EXPECT_EQ(Dialogs.Messages, 1);
}

TEST_F(TrayIcon, OnlyTheIconsInUseAreWritten)
{
    T->SetIconQty(2);
    for (int i = 0; i < 10; ++i) {
        EEIndex = i;
        T->SetIconFile("s" + std::to_string(i) + ".png");
    }
    // Only iconFile0 and iconFile1 are written, though ten names were set.
    EXPECT_EQ(SectionText(*TDWTrayIcon::ClassFileSet, T),
              "DWTrayIcon\ndisabled false\ndenom \"Taskleistensymbol\"\nsource \"\"\n"
              "outSource \"\"\nshowDenom true\nshowSource true\ntrayMode false\n"
              "position x=0 y=0\nsize x=160 y=40\nofflineIconFile \"\"\niconQty 2\n"
              "iconFile0 \"s0.png\"\niconFile1 \"s1.png\"\n");
    auto *copy = dynamic_cast<TDWTrayIcon *>(T->Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Icons[1].FileName(), "s1.png");
}

TEST_F(TrayIcon, ClickSendsOneOnTheOutputChannel)
{
    T->SetOutSource("#9");
    // Send returns 2 without a connection, 1 once sent and 3 when the output does not compile.
    EXPECT_EQ(T->Send(), 2); // not connected
    UdpPeer peer;
    CompileAndConnectUdp(&peer);
    T->TrayClick();
    std::string got;
    ASSERT_TRUE(peer.Receive(got, 20000));
    // Outside tray mode a click sends 1 on the output source.
    EXPECT_EQ(got, "#9F1;");
    EXPECT_EQ(T->Send(), 1);
    // Receives the frame from the Send above, so the socket is drained before the next connect.
    ASSERT_TRUE(peer.Receive(got, 20000));
    Terminal.Disconnect();

    T->SetOutSource("x+");
    CompileAndConnectUdp(&peer);
    EXPECT_EQ(T->Send(), 3); // output not compiled
    EXPECT_FALSE(peer.Receive(got, 200));
}

TEST_F(TrayIcon, CompileStateCountsInputAndOutput)
{
    const struct {
        const char *in, *out;
        bool trayMode;
        TColor frame;
    } cases[] = {
        {"#1", "#9", false, clCompiledOk},   {"", "#9", false, clCompiledOk},
        {"#1", "", false, clCompiledOk},     {"", "", false, clCompileNone},
        {"#1", "x+", false, clCompileError}, {"#1", "x+", true, clCompiledOk},
        {"(", "#9", false, clCompileError},
    };
    for (const auto &c : cases) {
        T->SetSource(c.in);
        T->SetOutSource(c.out);
        T->TrayMode = c.trayMode; // the mark only, no window modes involved
        CompileAndConnectUdp(nullptr);
        Terminal.Disconnect();
        T->ShowCompileState();
        EXPECT_EQ(T->FrameShape->PenColor(), c.frame) << c.in << " " << c.out << c.trayMode;
    }
    // Cleared again, because it was set directly rather than through SetTrayMode.
    T->TrayMode = false;
}
