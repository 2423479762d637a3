// The channel table: its rows for the used input and output channels, their
// places, colours and the selection a click makes.

#include "main_form_fixture.h"

#include "elements/uEditMode.h"
#include "elements/uPropertyEditor.h"
#include "elements/uRibbonButton.h"
#include "elements/uSheet.h"
#include "shell/uChannelTable.h"

#include <QLabel>

#include <algorithm>
#include <set>

namespace
{

class TReader : public TDWElement
{
public:
    TReader(QWidget *owner, const std::string &source, int kind = ikExpression) : TDWElement(owner)
    {
        setGeometry(10, 10, 60, 30);
        InputKind = kind;
        Source = source;
        // Only an element placed directly on a sheet gets an edit handle; the embedded part in the
        // click test is owned by another reader, so it gets none and cannot be selected itself.
        if (qobject_cast<TSheet *>(owner))
            CreateEditComp();
    }
};

class ChannelTableTest : public StartedMainForm
{
protected:
    void SetUp() override
    {
        StartedMainForm::SetUp();
        // The table is opened from the edit page; the last test shows that the run page hides it.
        MainTabBar->SetTabIndex(tabEdit);
    }
    TReader *Reader(const std::string &source, int kind = ikExpression)
    {
        return new TReader(CurrentSheet, source, kind);
    }
    static void ShowTable() { QTest::mouseClick(MainForm->ButtonKanalliste, Qt::LeftButton); }
    // Pairs of channel and top edge, so one comparison checks both the sort order and the spacing
    // of the rows.
    static std::vector<std::pair<int, int>> Rows(const TChSetList &list) // channel, top
    {
        std::vector<std::pair<int, int>> rows;
        for (const auto &r : list.Rows)
            rows.emplace_back(r->Channel, r->y());
        return rows;
    }
    static std::set<TDWElement *> Selection()
    {
        std::set<TDWElement *> s;
        // The selection is read through the edit handles and mapped back to their elements; a set
        // makes the comparison ignore order.
        for (TEditComp *h : TEditPanel::SelectedHandles())
            s.insert(h->Element.data());
        return s;
    }
};

} // namespace

TEST_F(ChannelTableTest, EmptyProjectShowsOnlyTheTwoTitles)
{
    ShowTable();
    ASSERT_TRUE(MainForm->PanelChannelArea->isVisible());
    EXPECT_TRUE(ChannelTable->Inputs.Rows.empty());
    EXPECT_TRUE(ChannelTable->Outputs.Rows.empty());
    // With no rows, the input title fills the top 25 pixels and the output title starts 2 pixels
    // below it, at 27.
    EXPECT_EQ(ChannelTable->InputTitle->geometry(), QRect(0, 0, 400, 25));
    EXPECT_EQ(ChannelTable->OutputTitle->y(), 27);
    EXPECT_EQ(ChannelTable->InputTitle->findChild<QLabel *>()->text(), "Verwendete Eingangskanäle");
    EXPECT_EQ(ChannelTable->OutputTitle->findChild<QLabel *>()->text(),
              "Verwendete Ausgangskanäle");
}

TEST_F(ChannelTableTest, UsedChannelsSortedOncePerChannel)
{
    Reader("#5");
    Reader("#5");
    Reader("#3+#5");
    Reader("#7+"); // does not compile: no row
    Reader("#12", ikOutputChannel);
    Reader("#4", ikOutputChannel);
    Reader("#0", ikOutputChannel); // channel 0 sends nothing
    ShowTable();

    // Three readers of #5 give one row. Rows are 25 high and start 26 apart from y=26, so #3 is at
    // 26 and #5 at 52. The output title sits 2 below the last row's bottom (52 + 25 + 2 = 79), and
    // the first output row is at 79 + 26 = 105. Channel 0 gets no output row.
    EXPECT_EQ(Rows(ChannelTable->Inputs), (std::vector<std::pair<int, int>>{{3, 26}, {5, 52}}));
    EXPECT_EQ(ChannelTable->OutputTitle->y(), 79);
    EXPECT_EQ(Rows(ChannelTable->Outputs), (std::vector<std::pair<int, int>>{{4, 105}, {12, 131}}));
    const TChannelSet *row = ChannelTable->Inputs.Rows[0];
    EXPECT_EQ(row->size(), QSize(400, 25));
    EXPECT_EQ(row->Color(), ChRowColor);
    EXPECT_EQ(row->Label->text(), "#3");
    EXPECT_EQ(row->Label->geometry(), QRect(10, 2, 150, 20));

    // Shown again: rebuilt from scratch.
    Reader("#1");
    ShowTable();
    EXPECT_EQ(Rows(ChannelTable->Inputs),
              (std::vector<std::pair<int, int>>{{1, 26}, {3, 52}, {5, 78}}));
    // Three rows end at 78 + 25 = 103, so the output title moves to 105.
    EXPECT_EQ(ChannelTable->OutputTitle->y(), 26 + 3 * 25 + 2 + 2);
}

TEST_F(ChannelTableTest, ClickSelectsTheReadersOrWritersWithTheirOwners)
{
    TReader *a = Reader("#5");
    TReader *b = Reader("#5");
    TReader *c = Reader("#3+#5");
    TReader *d = Reader("#3");
    TReader *out = Reader("#9", ikOutputChannel);
    // A hidden part reading #9 stands for the instrument that owns it.
    auto *owner = Reader("");
    auto *part = new TReader(owner, "#9");
    part->Embedded = true;
    ShowTable();
    // Row #9 comes only from the embedded part, which is read even though it is hidden.
    ASSERT_EQ(ChannelTable->Inputs.Rows.size(), 3u); // #3 #5 #9
    TChannelSet *row3 = ChannelTable->Inputs.Rows[0];
    TChannelSet *row5 = ChannelTable->Inputs.Rows[1];
    TChannelSet *row9 = ChannelTable->Inputs.Rows[2];

    // A click on the row's label selects like a click on the row: #3 is read by c (through
    // "#3+#5") and d.
    QTest::mouseClick(row3->Label, Qt::LeftButton);
    EXPECT_EQ(Selection(), (std::set<TDWElement *>{c, d}));
    QTest::mouseClick(row5, Qt::LeftButton);
    EXPECT_EQ(row3->Color(), ChRowColor);
    EXPECT_EQ(row5->Color(), ChSelectedColor);
    EXPECT_EQ(Selection(), (std::set<TDWElement *>{a, b, c}));

    QTest::mouseClick(row9, Qt::LeftButton);
    // The part has no edit handle, so its owner is selected for it.
    EXPECT_EQ(Selection(), (std::set<TDWElement *>{owner}));
    ASSERT_EQ(ChannelTable->Outputs.Rows.size(), 1u);
    QTest::mouseClick(ChannelTable->Outputs.Rows[0], Qt::LeftButton);
    EXPECT_EQ(Selection(), (std::set<TDWElement *>{out}));
}

TEST_F(ChannelTableTest, HoverColoursAllButTheSelectedRow)
{
    Reader("#3+#5");
    ShowTable();
    TChannelSet *row3 = ChannelTable->Inputs.Rows[0];
    TChannelSet *row5 = ChannelTable->Inputs.Rows[1];
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);

    // With nothing selected, entering a row paints it in the hover colour and leaving restores the
    // row colour.
    QApplication::sendEvent(row3, &enter);
    EXPECT_EQ(row3->Color(), ChHoverColor);
    QApplication::sendEvent(row3, &leave);
    EXPECT_EQ(row3->Color(), ChRowColor);

    // Once row5 is selected, entering and leaving it keeps the selected colour.
    QTest::mouseClick(row5, Qt::LeftButton);
    QApplication::sendEvent(row5, &enter);
    EXPECT_EQ(row5->Color(), ChSelectedColor);
    QApplication::sendEvent(row5, &leave);
    EXPECT_EQ(row5->Color(), ChSelectedColor);
}

TEST_F(ChannelTableTest, HiddenByTheBackgroundCommandAndTheRunPage)
{
    Reader("#5");
    ShowTable();
    QTest::mouseClick(ChannelTable->Inputs.Rows[0], Qt::LeftButton);
    ASSERT_NE(ChannelTable->Selected(), nullptr);

    // The background command hides the channel area and clears the table's selection.
    QTest::mouseClick(MainForm->ButtonHintergrund, Qt::LeftButton);
    EXPECT_FALSE(MainForm->PanelChannelArea->isVisible());
    EXPECT_EQ(ChannelTable->Selected(), nullptr);

    ShowTable();
    ASSERT_TRUE(MainForm->PanelChannelArea->isVisible());
    MainTabBar->SetTabIndex(tabRun);
    EXPECT_FALSE(MainForm->PanelChannelArea->isVisible());
}
