// Language switching on the started program: the Extras menu while connected
// over loopback, the About box's button, the language of the settings file
// and of the command line.

#include "language_support.h"
#include "test_files.h"
#include "test_loopback.h"

#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "interfaces/page/uInterfaceSheet.h"
#include "interfaces/uTCPServerPort.h"
#include "shell/uAbout.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uLanguage.h"
#include "shell/uProjectCommands.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <typeinfo>

namespace
{

using TTexts = std::map<QString, QString>;

// Every text the main window shows: labels, buttons, check boxes, list
// items, menu items and the ribbon's and tab bars' captions, by object path.
TTexts WindowTexts()
{
    TTexts texts;
    // Builds a label's key from the object up through its parents, prepending each objectName and
    // a slash, so a label "L" in widget "W" under "Main" gives "Main/W/L/".
    auto path = [](const QObject *o) {
        QString p;
        for (; o; o = o->parent())
            p.prepend(o->objectName() + QLatin1Char('/'));
        return p;
    };
    // The key is the path plus a running number, e.g. "Main/W/L/0". Two snapshots match key by key
    // only when the same objects are found in the same order, so one added or missing text shifts
    // every later number.
    int n = 0;
    auto put = [&](const QObject *o, const QString &t) {
        texts[path(o) + QString::number(n++)] = t;
    };
    for (auto *l : MainForm->findChildren<QLabel *>())
        put(l, l->text());
    // QAbstractButton covers push buttons, tool buttons and check boxes alike.
    for (auto *b : MainForm->findChildren<QAbstractButton *>())
        put(b, b->text());
    for (auto *r : MainForm->findChildren<TRibbonButton *>())
        put(r, r->Caption());
    for (auto *a : MainForm->findChildren<QAction *>())
        put(a, a->text());
    // Each item of a combo box gets its own key: the same path with successive numbers.
    for (auto *c : MainForm->findChildren<QComboBox *>())
        for (int i = 0; i < c->count(); ++i)
            put(c, c->itemText(i));
    for (auto *t : MainForm->findChildren<TTabBar *>())
        for (const QString &c : t->Captions)
            put(t, c);
    return texts;
}

// The rows of every instrument page: entry kinds, page by page.
std::vector<std::string> PageRows()
{
    std::vector<std::string> rows;
    auto add = [&](const TEEListing *page) {
        // typeid(*e).name() gives the dynamic type of each entry, so the list compares the kinds
        // of rows, not their texts.
        for (const TEEEintrag *e : page->Entries)
            rows.push_back(typeid(*e).name());
        // "|" closes each page's rows, so a row that moves from a page to its next sub-page
        // changes the list.
        rows.emplace_back("|");
    };
    // A class that is not found, or has no editor listing, adds nothing.
    for (const char *name : ElementClassOrder)
        if (TDWElementClass *cls = FindElementClass(name); cls && cls->EditorListing) {
            rows.emplace_back(name);
            add(cls->EditorListing);
            for (const TEESubListing *sub : cls->EditorListing->SubPages)
                add(sub);
        }
    return rows;
}

QAction *MenuItem(const char *name)
{
    return MainForm->findChild<QAction *>(QString::fromLatin1(name));
}

std::vector<QString> TabCaptions()
{
    std::vector<QString> c;
    for (auto *t : MainTabBar->Tabs)
        c.push_back(t->Caption);
    return c;
}

QString Utf8(const char *s)
{
    return QString::fromUtf8(s);
}

// The About box's OK button and title while it shows; it is closed again.
std::pair<QString, QString> AboutButtonAndTitle()
{
    std::pair<QString, QString> seen;
    bool done = false;
    // The timer is started before the menu handler runs, so the box is read from the event loop
    // whether the handler returns at once or only after the box closes.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Ticks do nothing until the modal manager shows. Once done is set, later ticks also do
        // nothing, so the box is read and closed only once.
        if (done || !ModalFormManager->isVisible())
            return;
        done = true;
        seen = {ModalFormManager->OkButton->text(), ModalFormManager->TitleLabel->text()};
        // Closing the box lets the next call open it again.
        ModalFormManager->OkClick();
    });
    poll.start();
    MainForm->MenuItem_AboutClick();
    WaitUntil([&] { return done; });
    return seen;
}

class Language : public StartedProgram
{
};

} // namespace

TEST_F(Language, SwitchingWhileConnectedChangesEveryTextAndKeepsTheState)
{
    BuildEverything();
    // A TCP server interface on a free loopback port, enabled, so that Terminal.Connect has a port
    // to reach.
    TTCPServer *server = TTCPServer::PortCreate();
    server->Ip = "127.0.0.1";
    server->Port = std::to_string(FreeLoopbackPort(SOCK_STREAM));
    server->SetDisabled(false);
    // A typed frame is checked after every switch to show that the contents of edit fields
    // survive.
    MainForm->EditSimulateRecv->setText(QStringLiteral("#7F2;"));
    MainTabBar->SetTabIndex(tabRun);
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected.load());

    // Both snapshots are taken in the starting language, before any switch.
    const TTexts german = WindowTexts();
    const std::vector<std::string> rows = PageRows();
    TDWElementClass *numeric = FindElementClass("TDWNumericDisp");
    ASSERT_TRUE(numeric && numeric->EditorListing);
    auto pageTitle = [&] {
        // The first entry of the numeric display's page must be its title row. Otherwise the
        // lambda returns an empty string, which fails the comparison.
        auto *title = dynamic_cast<TEEETitelActive *>(numeric->EditorListing->Entries.at(0));
        return title ? title->Label->text() : QString();
    };
    auto heading = [] {
        return InterfaceSheet->findChild<QLabel *>(QStringLiteral("LabelHeading1"))->text();
    };

    struct TCase {
        const char *Item, *Code;
        std::vector<const char *> Tabs;
        const char *Connect, *Status, *Heading, *Title;
    };
    // The cases end in German again, so the final comparison checks the round trip de, en, zh, de.
    const TCase cases[] = {
        {"MenuItem_de",
         "de",
         {"Ausführen", "Bearbeiten", "Konsole", "Terminal", "Schnittstelle"},
         "Verbinden",
         "Verbunden",
         "Serielle Schnittstelle",
         "Numerische Digitalanzeige"},
        {"MenuItem_en",
         "en",
         {"Run", "Edit", "Console", "Terminal", "Interface"},
         "Connect",
         "Connected",
         "Serial interface",
         "Numeric display"},
        {"MenuItem_zh",
         "zh",
         {"运行", "编辑", "控制台", "终端", "接口"},
         "连接",
         "已连接",
         "串行接口",
         "数字显示"},
        {"MenuItem_de",
         "de",
         {"Ausführen", "Bearbeiten", "Konsole", "Terminal", "Schnittstelle"},
         "Verbinden",
         "Verbunden",
         "Serielle Schnittstelle",
         "Numerische Digitalanzeige"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Code);
        MenuItem(c.Item)->trigger();
        EXPECT_EQ(LanguageCode, c.Code);
        std::vector<QString> tabs;
        for (const char *t : c.Tabs)
            tabs.push_back(Utf8(t));
        EXPECT_EQ(TabCaptions(), tabs);
        EXPECT_EQ(MainForm->ButtonConnect->Caption(), Utf8(c.Connect));
        EXPECT_EQ(MainForm->StatusLabel->text(), Utf8(c.Status));
        EXPECT_EQ(heading(), Utf8(c.Heading));
        EXPECT_EQ(pageTitle(), Utf8(c.Title));
        // Row kinds are compared with the start, so a switch that rebuilt a page with other
        // entries, or in another order, fails here.
        EXPECT_EQ(PageRows(), rows);
        // Live state stays: still connected, the typed frame kept.
        EXPECT_TRUE(Terminal.Connected.load());
        EXPECT_EQ(MainForm->EditSimulateRecv->text(), QStringLiteral("#7F2;"));
        // The choice is written at once.
        EXPECT_NE(ReadFile(SettingsPath()).find(std::string("language \"") + c.Code + "\""),
                  std::string::npos);
    }
    // Back in German every text is the one of the start.
    const TTexts again = WindowTexts();
    // Every text of the start must be found under the same key with the same text.
    for (const auto &[where, text] : german) {
        auto it = again.find(where);
        ASSERT_NE(it, again.end()) << where.toStdString();
        EXPECT_EQ(it->second, text) << where.toStdString();
    }
    // The size check catches texts that exist only after the switches, which the loop above cannot
    // see.
    EXPECT_EQ(again.size(), german.size());
    Terminal.Disconnect();
}

TEST_F(Language, AboutButtonReadsOkUntilTheFirstChange)
{
    // Before any choice the button reads OK. After an explicit SetLanguage("de") it reads
    // Schließen although the language is still German, so the button depends on whether a language
    // was set, not only on which one.
    EXPECT_EQ(AboutButtonAndTitle(), std::make_pair(Utf8("OK"), Utf8("Über Dashwerk")));
    TLanguage::SetLanguage("de");
    EXPECT_EQ(AboutButtonAndTitle(), std::make_pair(Utf8("Schließen"), Utf8("Über Dashwerk")));
    TLanguage::SetLanguage("en");
    EXPECT_EQ(AboutButtonAndTitle(), std::make_pair(Utf8("Close"), Utf8("About Dashwerk")));
    // The version and date lines keep their constants behind the new prefixes.
    EXPECT_TRUE(FormAbout->MemoVersion->toPlainText().startsWith(
        QStringLiteral("Version: V1.6 (ARMV6Linux)\nDate: 12.02.2020\n")));
}

TEST_F(Language, UnknownCodeChangesNothing)
{
    TLanguage::SetLanguage("en");
    // An unknown code is refused, and both the code and the texts stay as they were.
    EXPECT_FALSE(TLanguage::SetLanguage("fr"));
    EXPECT_EQ(LanguageCode, "en");
    EXPECT_EQ(TabCaptions().front(), Utf8("Run"));
    EXPECT_TRUE(TLanguage::SetLanguage("zh-CN")); // the first two characters count
    EXPECT_EQ(LanguageCode, "zh");
}

TEST_F(Language, CommandLineLanguageAppliesAfterTheStoredOne)
{
    // The command line is applied after the settings file has been read, so its language wins.
    TCmdArgs::Proceed({"-lang=zh"});
    EXPECT_EQ(LanguageCode, "zh");
    EXPECT_EQ(TabCaptions().front(), Utf8("运行"));
    // Texts first needed after the switch start in the language as well.
    EXPECT_EQ(RegisterLangText("udwlut.snofile", "Keine Datei angegeben!"), Utf8("未指定文件！"));
}

namespace
{

// The program started with a settings file that names a language.
class StoredLanguage : public StartedProgram, public ::testing::WithParamInterface<const char *>
{
protected:
    void WriteSettings() override
    {
        // Written before the program starts, so the parameter's code is what the start-up reads.
        WriteFile(SettingsPath(),
                  std::string("DWGLOBALGENERAL\nlanguage \"") + GetParam() + "\"\n");
    }
};

} // namespace

TEST_P(StoredLanguage, IsAppliedAtStartAndKeptInTheFile)
{
    const std::string code = GetParam();
    // Unlike SetLanguage("fr"), a stored code with no catalogue is taken as the code; only the
    // texts stay German.
    EXPECT_EQ(LanguageCode, code);
    EXPECT_EQ(TabCaptions().front(), Utf8(code == "en" ? "Run" : "Ausführen"));
    // GlobalClose writes the settings again, and the stored line must survive that rewrite.
    GlobalClose();
    EXPECT_NE(ReadFile(SettingsPath()).find("language \"" + code + "\"\n"), std::string::npos);
}

// "en" has a catalogue; "fr" and "nn" do not.
INSTANTIATE_TEST_SUITE_P(Codes, StoredLanguage, ::testing::Values("en", "fr", "nn"));

TEST_F(Language, QtsOwnDialogsFollowTheLanguage)
{
    // The QPlatformTheme context asks Qt's own catalogue, so the switch must also change the texts
    // of Qt's standard dialog buttons.
    auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    EXPECT_EQ(cancel(), Utf8("Abbrechen")); // German before any choice
    TLanguage::SetLanguage("zh");
    EXPECT_EQ(cancel(), Utf8("取消"));
    TLanguage::SetLanguage("en");
    EXPECT_EQ(cancel(), Utf8("Cancel"));
    TLanguage::SetLanguage("de");
    EXPECT_EQ(cancel(), Utf8("Abbrechen"));
}

TEST_F(Language, TrafficMonitorHeadersFollowTheLanguage)
{
    ASSERT_TRUE(MainForm->TerminalSheet);
    auto headers = [] {
        std::vector<QString> t;
        // Only labels carrying a non-empty langKey property count. Their order is that of
        // findChildren, which must give the three headers in this order.
        for (QLabel *l : MainForm->TerminalSheet->findChildren<QLabel *>())
            if (!l->property("langKey").toByteArray().isEmpty())
                t.push_back(l->text());
        return t;
    };
    TLanguage::SetLanguage("en");
    EXPECT_EQ(headers(), (std::vector<QString>{Utf8("Received commands"), Utf8("processed"),
                                               Utf8("Sent commands")}));
    TLanguage::SetLanguage("de");
    EXPECT_EQ(headers(), (std::vector<QString>{Utf8("Empfangene Befehle"), Utf8("verarbeitet"),
                                               Utf8("Gesendete Befehle")}));
}
