// Outside text on widgets as it stands: tool tips that Qt would read as
// markup, labels, message boxes and window titles show the text itself,
// while the program's own plain tips stay as they are.

#include "test_hostile_text.h"
#include "test_wait.h"

#include "elements/uDialogSeam.h"
#include "elements/uPlainText.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace
{

// One parameter of the tip suite: Name becomes the test name through the instantiation's name
// generator, and Own marks a tip that PlainToolTip must return unchanged.
struct TTipCase {
    const char *Name;
    QString Text;
    bool Own; // a plain tip of the program: kept as it is
};

// gtest uses this overload when it prints a failing parameter, so the report shows the tip text
// and not the raw bytes of the struct.
void PrintTo(const TTipCase &c, std::ostream *os)
{
    *os << c.Text.toStdString();
}

class PlainToolTipCases : public ::testing::TestWithParam<TTipCase>
{
};

} // namespace

TEST_P(PlainToolTipCases, ShowsTheTextAsItStands)
{
    const TTipCase &c = GetParam();
    // Every case must render back to exactly its input through ShownAs. Outside texts may be
    // rewritten on the way, but the program's own plain tips must come through unchanged.
    const QString tip = PlainToolTip(c.Text);
    if (c.Own) {
        EXPECT_EQ(tip, c.Text);
    }
    // The produced tip is streamed so a failure shows what PlainToolTip made of the text.
    EXPECT_EQ(ShownAs(tip).toStdString(), c.Text.toStdString()) << tip.toStdString();
}

// Each case name must be a valid gtest name (letters, digits, underscores). The outside texts
// cover tags, a tag spanning a newline, entities and quotes, runs of spaces and a style block.
INSTANTIATE_TEST_SUITE_P(
    Tips, PlainToolTipCases,
    ::testing::Values(
        TTipCase{"OwnTip", QStringLiteral("Öffnen"), true},
        TTipCase{"OwnTipOfTwoLines", QStringLiteral("Zeile 1\nZeile 2"), true},
        TTipCase{"MonitorRow", QStringLiteral("1 | '#2S<img src=/dev/zero>;'"), false},
        TTipCase{"Bold", QStringLiteral("<b>x</b>"), false},
        TTipCase{"MarkupOverLines", QStringLiteral("<b>Zeile 1\nZeile 2</b>"), false},
        TTipCase{"Entities", QStringLiteral("&lt;b&gt; &amp; \"q\" 'a'"), false},
        TTipCase{"SpacesKept", QStringLiteral("<i>  a   b  </i>"), false},
        TTipCase{"StyleSheet", QStringLiteral("<style>p{color:red}</style>rot"), false}),
    [](const ::testing::TestParamInfo<TTipCase> &info) { return std::string(info.param.Name); });

TEST(PlainText, ALabelShowsMarkupAsText)
{
    TGuiWatch watch;
    QWidget host;
    host.resize(400, 40);
    // NewPlainLabel must set Qt::PlainText, so the tag text is drawn as characters. Ink above zero
    // means something was painted.
    QLabel *label = NewPlainLabel(&host, QStringLiteral("<img src=/dev/zero>"));
    label->resize(400, 40);
    host.show();
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("<img src=/dev/zero>"));
    EXPECT_GT(InkPixels(label->grab().toImage()), 0);
    // Setting new text later must not switch the label back to automatic format detection.
    label->setText(QStringLiteral("<b>x</b>"));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    const int plainInk = InkPixels(label->grab().toImage());
    QLabel bold(QStringLiteral("x"));
    QFont f = bold.font();
    f.setBold(true);
    bold.setFont(f);
    bold.resize(label->size());
    // Drawn literally, "<b>x</b>" paints eight glyphs. It must therefore leave more ink than a
    // single bold x drawn at the same size.
    EXPECT_GT(plainInk, InkPixels(bold.grab().toImage())) << "more than the bold x";
    // Queued events run first, so the gap check covers the painting above.
    Settle(100);
    EXPECT_LT(watch.LongestGapMs(), HeartbeatGapLimitMs);
}

// ShowMessage blocks in a modal loop, so the checks run from a 20 ms timer. The timer finds the
// active modal QMessageBox, records its format, text and ink, and accepts it so ShowMessage
// returns. Because seen is set, only the first box is handled.
TEST(PlainText, TheMessageOfTheDialogSeamShowsMarkupAsText)
{
    TGuiWatch watch;
    const QString text = QStringLiteral("<img src=/dev/zero> kann nicht geladen werden");
    QMessageBox *seen = nullptr;
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    int ink = 0;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || seen)
            return;
        seen = box;
        format = box->textFormat();
        shown = box->text();
        ink = InkPixels(box->grab().toImage());
        box->accept();
    });
    poll.start();
    Dialogs().ShowMessage(nullptr, text);
    // If no box ever appeared, the remaining checks would only compare the initial values, so the
    // test stops here.
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, text);
    EXPECT_GT(ink, 0);
    EXPECT_LT(watch.LongestGapMs(), HeartbeatGapLimitMs);
    EXPECT_LT(watch.GrowthKb(), MemoryGrowthLimitKb);
}

TEST(PlainText, AWindowTitleShowsTheModifiedMarkAsText)
{
    struct TCase {
        QString Text;
        bool Modified;
    };
    // Qt reads "[*]" in a window title as the modified placeholder. The cases use it with and
    // without windowModified, doubled, and not at all, and each must reach the platform window
    // unchanged.
    const TCase cases[] = {{QStringLiteral("a[*]b - Dashwerk"), false},
                           {QStringLiteral("a[*]b - Dashwerk"), true},
                           {QStringLiteral("[*][*]"), false},
                           {QStringLiteral("Anlage - Dashwerk"), false}};
    for (const TCase &c : cases) {
        QWidget w;
        w.setWindowModified(c.Modified);
        w.setWindowTitle(PlainWindowTitle(c.Text));
        w.show();
        // windowHandle exists only once show has created the native window.
        ASSERT_NE(w.windowHandle(), nullptr);
        EXPECT_EQ(w.windowHandle()->title().toStdString(), c.Text.toStdString());
    }
}
