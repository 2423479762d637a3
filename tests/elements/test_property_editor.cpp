// The property editor: placement, pages and sub-pages, rebuilding after a
// language change, and the binding to the edited object.

#include "test_property_support.h"

#include "elements/uFramePanel.h"
#include "elements/uLangText.h"
#include "elements/uRibbonButton.h"
#include "files/uFileSet.h"

#include <QLabel>
#include <QScrollArea>

namespace
{

class PropertyEditorFixture : public PropertyFixture
{
protected:
    // isHidden is used rather than isVisible, so the answer depends only on the page itself and
    // not on whether its parents are shown.
    static bool Shown(TEEListing *page) { return !page->ScrollBox()->isHidden(); }
    static bool BackBarShown()
    {
        // The back bar may not exist yet, which counts as not shown.
        return TPropertyEditor::BackBar() && !TPropertyEditor::BackBar()->isHidden();
    }
};

// ---------------------------------------------------------------------------
// Placement

TEST_F(PropertyEditorFixture, PanelDocksLeftOnlyWhenItWouldCoverTheInstrument)
{
    // The page is for TFileObject, so any instrument binds to it and only the placement is under
    // test.
    TEEListing *page = TEEListing::Create<TFileObject>();
    TEEListing::EndPage(page);
    auto *element = new TDWElement(CurrentSheet);

    // The window is 954 wide, so a right-docked panel starts at 554.
    struct Case {
        int Left, Width;
        bool Right;
    };
    // The right panel covers x 554 to 953. Instruments ending at 554 (401+153, 500+54) keep the
    // panel on the right, while ending at 555 (401+154, 500+55) moves it left. 400+500 also
    // reaches past 554 but starts at 400, and the panel stays right.
    for (const Case &c :
         {Case{100, 300, true}, Case{400, 500, true}, Case{401, 153, true}, Case{401, 154, false},
          Case{500, 54, true}, Case{500, 55, false}, Case{900, 10, false}}) {
        element->SetLeft(c.Left);
        element->SetWidth(c.Width);
        TPropertyEditor::ShowListing(page, element);
        EXPECT_EQ(TPropertyEditor::DockedRight(), c.Right) << c.Left << " + " << c.Width;
        EXPECT_EQ(Panel->x(), c.Right ? 554 : 0) << c.Left << " + " << c.Width;
        EXPECT_EQ(Panel->width(), 400);
        EXPECT_EQ(Panel->y(), 120);
        // The panel spans rows 120 to 524 inclusive, which is 405 pixels.
        EXPECT_EQ(Panel->height(), 524 - 120 + 1);
        EXPECT_FALSE(Panel->isHidden());
    }

    // A sheet background always gets the panel on the right.
    TPropertyEditor::ShowListing(page, CurrentSheet);
    EXPECT_TRUE(TPropertyEditor::DockedRight());

    // The panel keeps its side when the window resizes.
    Host->resize(1200, 700);
    // On the right, the panel follows the new width: 1200 − 400 = 800. Its height is 700 − 120 + 1
    // = 581, and the page's scroll box fills it.
    EXPECT_EQ(Panel->geometry(), QRect(800, 120, 400, 700 - 120 + 1));
    EXPECT_EQ(page->ScrollBox()->geometry(), QRect(0, 0, 400, 581));
    // An instrument at 1000..1100 lies under the right panel at 800, so the panel goes left.
    // Resizing to 1000 keeps it left.
    element->SetLeft(1000);
    element->SetWidth(100);
    TPropertyEditor::ShowListing(page, element);
    Host->resize(1000, 700);
    EXPECT_EQ(Panel->x(), 0);

    // The main window may give its own height rule.
    int calls = 0;
    // The hook runs once per ShowListing.
    TPropertyEditor::PanelResizeRule = [&calls] { ++calls; };
    TPropertyEditor::ShowListing(page, CurrentSheet);
    EXPECT_EQ(calls, 1);
}

// ---------------------------------------------------------------------------
// Pages and sub-pages

// A page of four items: a title, an input row with colour and arrow per item,
// and a sub-page per item with an index title and the item's text.
struct TItemPages {
    // One page, four indexed rows sharing a single sub-page, and a second sub-page stacked under
    // that one. The getters and setters go through Item(), so the index published before they run
    // decides which item they touch.
    TEEListing *Page = nullptr;
    TEESubListing *Sub = nullptr;
    TEESubListing *SubSub = nullptr;
    std::vector<TEEEEingColSub *> Rows;
    TEEEIndexTitel *SubTitle = nullptr;
    TEEEZeichenfeld *SubField = nullptr;
    TEEESubLister *SubSubRow = nullptr;
    TEEEIntFeld *SubSubField = nullptr;
    TEEEZeichenfeld *SubSubText = nullptr;
    QString Caption = "Kurve ";

    void Build()
    {
        TEEListing::BeginPage<TProbe>(Page);
        TEEETitel::Add("Diagramm");
        // On a rebuild, Add returns the existing rows, so the vector is refilled rather than
        // grown.
        Rows.clear();
        for (int i = 1; i <= 4; ++i) {
            auto *row = TEEEEingColSub::Add(
                Caption + QString::number(i), [](TFileObject *o) { return P(o)->Item(); },
                [](TFileObject *o, const std::string &v) { P(o)->Item() = v; },
                [](TFileObject *o) { return P(o)->ItemColors[TProbe::ItemIndex()]; },
                [](TFileObject *o, const TColor &c) { P(o)->ItemColors[TProbe::ItemIndex()] = c; });
            // Opening row i publishes i as EEIndex. For example, clicking Rows[2] gives EEIndex 3.
            row->HasIndex = true;
            row->Index = i;
            Rows.push_back(row);
        }
        TEESubListing::BeginSubPage(Sub, Page, Page);
        SubTitle = TEEEIndexTitel::Add(Caption);
        SubField = TEEEZeichenfeld::Add(
            "Text", [](TFileObject *o) { return P(o)->Item(); },
            [](TFileObject *o, const std::string &v) {
                P(o)->Item() = v;
                // Stores lets tests see whether the sub-page's setter ran.
                ++P(o)->Stores;
            });
        SubSubRow = TEEESubLister::Add("Mehr");
        TEESubListing::EndSub();
        // SubSub's parent is Sub, so going back from it returns to Sub and not to the page.
        TEESubListing::BeginSubPage(SubSub, Page, Sub);
        SubSubField = TEEEIntFeld::Add(
            "Index", [](TFileObject *) { return EEIndex; }, [](TFileObject *, const int &) {});
        SubSubText = TEEEZeichenfeld::Add(
            "Text", [](TFileObject *o) { return P(o)->Item(); },
            [](TFileObject *o, const std::string &v) { P(o)->Item() = v; });
        TEESubListing::EndSub();
        // The rows can link to the sub-pages only after those exist.
        for (TEEEEingColSub *row : Rows)
            row->SubPage = Sub;
        SubSubRow->SubPage = SubSub;
        TEEListing::EndPage(Page);
    }
};

TEST_F(PropertyEditorFixture, SubPageShowsTheItemOfItsRow)
{
    TProbe obj;
    TItemPages pages;
    pages.Build();
    // Only top-level pages are counted in the editor's list.
    EXPECT_EQ(TPropertyEditor::EEListCount(), 1) << "sub-pages are not listed";
    EXPECT_EQ(pages.Page->SubPages.size(), 2u);
    TPropertyEditor::ShowListing(pages.Page, &obj);
    // Rows[2] carries index 3, so it shows the third item and its colour.
    EXPECT_EQ(pages.Rows[2]->Field->text(), "three");
    EXPECT_EQ(pages.Rows[2]->Swatch->Fill(), 0x33u);
    EXPECT_FALSE(BackBarShown());

    pages.Rows[2]->Arrow->Click();
    EXPECT_EQ(EEIndex, 3);
    EXPECT_EQ(pages.SubTitle->Label->text(), "Kurve 3");
    EXPECT_EQ(pages.SubField->Field->text(), "three");
    EXPECT_TRUE(Shown(pages.Sub));
    EXPECT_TRUE(BackBarShown());
    EXPECT_EQ(TPropertyEditor::ShownSub(), pages.Sub);
    EXPECT_TRUE(TPropertyEditor::BackButton()->hasFocus());
    // The panel is 405 high. The 40-pixel back bar takes rows 365 to 404, and the scroll box
    // shrinks to 366.
    EXPECT_EQ(pages.Sub->ScrollBox()->geometry(), QRect(0, 0, 400, 405 - 39));
    EXPECT_EQ(TPropertyEditor::BackBar()->geometry(), QRect(0, 405 - 40, 400, 40));

    // Back: the page shows again and reloads.
    obj.Items[1] = "eins";
    TPropertyEditor::BackButton()->Click();
    EXPECT_FALSE(Shown(pages.Sub));
    EXPECT_FALSE(BackBarShown());
    EXPECT_EQ(TPropertyEditor::ShownSub(), nullptr);
    EXPECT_EQ(pages.Rows[0]->Field->text(), "eins");

    // Another row opens the same sub-page on its own item.
    pages.Rows[1]->Arrow->Click();
    EXPECT_EQ(pages.SubTitle->Label->text(), "Kurve 2");
    // The sub-page edits the item of the row that opened it, index 2, and leaves item 3 untouched.
    Type(pages.SubField->Field, "zwei");
    EXPECT_EQ(obj.Items[2], "zwei");
    EXPECT_EQ(obj.Items[3], "three");

    // A colour picked on a row goes to that row's item.
    Dlg.NextColor = 0xABCDEF;
    QTest::mouseClick(pages.Rows[3]->Swatch, Qt::LeftButton);
    EXPECT_EQ(obj.ItemColors[4], 0xABCDEFu);
    EXPECT_EQ(obj.ItemColors[2], 0x22u);
}

TEST_F(PropertyEditorFixture, SubPageEditsLandOnItsItemAfterSaveAndReload)
{
    TProbe obj;
    TItemPages pages;
    pages.Build();
    TPropertyEditor::ShowListing(pages.Page, &obj);
    pages.Rows[1]->Arrow->Click();

    // Saving walks indexed keys and leaves EEIndex at the last member.
    TFLSet *set = TFLSet::Create("DWPROBEITEMS");
    CreateFamily<TFLEString>(
        "item", 1, 4, TGetter<std::string>([](TFileObject *o) { return P(o)->Item(); }),
        TSetter<std::string>([](TFileObject *o, const std::string &v) { P(o)->Item() = v; }));
    // Saving walks item1 to item4 and leaves EEIndex at 4.
    const std::string saved = SectionText(*set, &obj);
    EXPECT_NE(saved.find("item4 \"four\""), std::string::npos);
    EXPECT_EQ(EEIndex, 4);

    Type(pages.SubField->Field, "nach dem Speichern");
    // The open sub-page still writes to its own item 2, not to EEIndex 4.
    EXPECT_EQ(obj.Items[2], "nach dem Speichern");
    EXPECT_EQ(obj.Items[4], "four");

    // Reloading the page publishes the row indexes 1 to 4.
    TPropertyEditor::RefreshValues();
    EXPECT_EQ(EEIndex, 4);
    // The edit is left unfinished and only committed by Leave, after the refresh has moved EEIndex
    // to 4. It must still land on item 2.
    Type(pages.SubField->Field, "nach dem Laden", false);
    Leave();
    EXPECT_EQ(obj.Items[2], "nach dem Laden");
    EXPECT_EQ(obj.Items[4], "four");
}

TEST_F(PropertyEditorFixture, NestedSubPageReturnsToTheSubPageBelow)
{
    TProbe obj;
    TItemPages pages;
    pages.Build();
    TPropertyEditor::ShowListing(pages.Page, &obj);
    pages.Rows[2]->Arrow->Click();
    pages.SubSubRow->Arrow->Click();
    // SubSubRow has no index, so SubSub inherits Sub's index 3.
    EXPECT_EQ(pages.SubSubField->Field->text(), "3") << "a row without index passes its page's on";
    EXPECT_TRUE(Shown(pages.SubSub));
    EXPECT_TRUE(Shown(pages.Sub)) << "the sub-page below stays visible";
    Type(pages.SubSubText->Field, "tief");
    EXPECT_EQ(obj.Items[3], "tief");

    // Each back click closes one level. The bar stays until the last sub-page closes.
    TEESubListing::BackClick();
    EXPECT_FALSE(Shown(pages.SubSub));
    EXPECT_TRUE(Shown(pages.Sub));
    EXPECT_TRUE(BackBarShown());
    EXPECT_EQ(TPropertyEditor::ShownSub(), pages.Sub);
    TEESubListing::BackClick();
    EXPECT_FALSE(Shown(pages.Sub));
    EXPECT_FALSE(BackBarShown());
}

TEST_F(PropertyEditorFixture, ShowingAPageHidesEveryOtherPageAndSubPage)
{
    TProbe obj;
    TItemPages a;
    a.Build();
    TEEListing *b = TEEListing::Create<TProbe>();
    auto *bField = TEEEZeichenfeld::Add("Name", Get(&TProbe::Text), Set(&TProbe::Text));
    TEEListing::EndPage(b);
    // The list is 1-based: item 2 is b, and an item past the count gives null.
    EXPECT_EQ(TPropertyEditor::EEListCount(), 2);
    EXPECT_EQ(TPropertyEditor::EEListItem(2), b);
    EXPECT_EQ(TPropertyEditor::EEListItem(3), nullptr);

    TPropertyEditor::ShowListing(a.Page, &obj);
    a.Rows[0]->Arrow->Click();
    a.SubSubRow->Arrow->Click();
    // Showing another page closes the whole stack of the previous one, including its back bar.
    TPropertyEditor::ShowListing(b, &obj);
    EXPECT_TRUE(Shown(b));
    for (TEEListing *p :
         {a.Page, static_cast<TEEListing *>(a.Sub), static_cast<TEEListing *>(a.SubSub)})
        EXPECT_FALSE(Shown(p));
    EXPECT_FALSE(BackBarShown());
    EXPECT_EQ(TPropertyEditor::CurrentPage(), b);
    EXPECT_EQ(bField->Field->text(), "abc");

    // Showing the page that is shown reloads it and closes its sub-page.
    TPropertyEditor::ShowListing(a.Page, &obj);
    a.Rows[0]->Arrow->Click();
    obj.Items[2] = "neu";
    // Showing the same page again closes its open sub-page and reloads the rows.
    TPropertyEditor::ShowListing(a.Page, &obj);
    EXPECT_FALSE(Shown(a.Sub));
    EXPECT_FALSE(BackBarShown());
    EXPECT_EQ(a.Rows[1]->Field->text(), "neu");
}

TEST_F(PropertyEditorFixture, LanguageChangeReappliesTextsInPlace)
{
    TProbe obj;
    TItemPages pages;
    pages.Build();
    const std::vector<TEEEintrag *> before = pages.Page->Entries;
    const std::vector<TEEEintrag *> subBefore = pages.Sub->Entries;
    const int children = pages.Page->Content()->findChildren<TEEEintrag *>().size();

    pages.Caption = "Curve ";
    // A second Build on existing pages runs in rebuild mode. It reuses every entry and widget and
    // only reapplies captions.
    pages.Build();
    EXPECT_TRUE(TPropertyEditor::RebuildMode());
    EXPECT_EQ(pages.Page->Entries, before);
    EXPECT_EQ(pages.Sub->Entries, subBefore);
    EXPECT_EQ(pages.Page->Content()->findChildren<TEEEintrag *>().size(), children)
        << "no entry is created twice";
    EXPECT_EQ(pages.Rows[1]->Label->text(), "Curve 2");

    // The bindings stay.
    TPropertyEditor::ShowListing(pages.Page, &obj);
    pages.Rows[1]->Arrow->Click();
    EXPECT_EQ(pages.SubTitle->Label->text(), "Curve 2");
    Type(pages.SubField->Field, "two, again");
    EXPECT_EQ(obj.Items[2], "two, again");

    ASSERT_TRUE(SetLangText("upropertyeditor.seeback", "Back"));
    // LangUpdate re-reads the back button's caption. After the texts are reset, it returns to the
    // default.
    TPropertyEditor::LangUpdate();
    EXPECT_EQ(TPropertyEditor::BackButton()->Caption(), "Back");
    ResetLangTexts();
    TPropertyEditor::LangUpdate();
    EXPECT_EQ(TPropertyEditor::BackButton()->Caption(), "Zurück");
}

TEST_F(PropertyEditorFixture, RebuildWithAnotherKindCreatesNothingOnThePage)
{
    TEEListing *page = nullptr;
    TEEListing::BeginPage<TProbe>(page);
    TEEETitel::Add("Titel");
    TEEEIntFeld::Add("Zahl", Get(&TProbe::Int), Set(&TProbe::Int));
    TEEListing::EndPage(page);

    TEEListing::BeginPage<TProbe>(page);
    EXPECT_NE(TEEETitel::Add("Titel"), nullptr);
    // On a rebuild, a different kind at an existing position gets a detached entry (OwnerPage
    // null). The page keeps its two entries.
    auto *odd = TEEERealFeld::Add("Zahl", Get(&TProbe::Real), Set(&TProbe::Real));
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->OwnerPage, nullptr);
    EXPECT_EQ(page->Entries.size(), 2u);
}

// ---------------------------------------------------------------------------
// Binding

TEST_F(PropertyEditorFixture, DeletedInstrumentIsNoLongerBound)
{
    TEEListing *page = TEEListing::Create<TDWElement>();
    auto *name = TEEEZeichenfeld::Add("Name", GetterOf<TDWElement>(&TDWElement::GetDenom),
                                      SetterOf<TDWElement>(&TDWElement::SetDenom));
    TEEListing::EndPage(page);
    auto *element = new TDWElement(CurrentSheet);
    element->SetDenom("Tank");
    TPropertyEditor::ShowListing(page, element);
    EXPECT_EQ(name->Field->text(), "Tank");
    EXPECT_EQ(TPropertyEditor::BoundObject(), static_cast<TFileObject *>(element));

    delete element;
    // Deleting the instrument clears the binding. The following edit, refresh and hide must not
    // touch it, and the field keeps the typed text.
    EXPECT_EQ(TPropertyEditor::BoundObject(), nullptr);
    Type(name->Field, "Geist");
    TPropertyEditor::RefreshValues();
    TPropertyEditor::HideEditor();
    EXPECT_EQ(name->Field->text(), "Geist");

    TEEListing *empty = TEEListing::Create<TProbe>();
    TEEListing::EndPage(empty);
    TProbe plain;
    TPropertyEditor::ShowListing(empty, &plain);
    // Unbind on the bound object clears the binding explicitly.
    TPropertyEditor::Unbind(&plain);
    EXPECT_EQ(TPropertyEditor::BoundObject(), nullptr);
}

TEST_F(PropertyEditorFixture, SwitchingObjectsStoresAPendingEditInTheOldObject)
{
    TEEListing *page = TEEListing::Create<TProbe>();
    auto *name = TEEEZeichenfeld::Add("Name", Get(&TProbe::Text), Set(&TProbe::Text));
    TEEListing::EndPage(page);
    TProbe first, second;
    second.Text = "zweites";
    TPropertyEditor::ShowListing(page, &first);
    Type(name->Field, "fuer das erste", false);
    // Switching objects first commits the unfinished edit to the first object. Then it loads the
    // second object's text without storing into it.
    TPropertyEditor::ShowListing(page, &second);
    EXPECT_EQ(first.Text, "fuer das erste");
    EXPECT_EQ(second.Text, "zweites");
    EXPECT_EQ(second.Stores, 0);
    EXPECT_EQ(name->Field->text(), "zweites");
}

TEST_F(PropertyEditorFixture, ShowingNoPageReportsAndKeepsTheCurrentPage)
{
    TEEListing *page = TEEListing::Create<TProbe>();
    TEEListing::EndPage(page);
    TProbe obj;
    TPropertyEditor::ShowListing(page, &obj);
    // A null page produces one message through the dialog seam and leaves the current page shown.
    TPropertyEditor::ShowListing(nullptr, &obj);
    ASSERT_EQ(Dlg.Messages.size(), 1u);
    EXPECT_EQ(Dlg.Messages[0], "EEList nicht initialisiert! Fehlender Aufruf von EEInit in uInit?");
    EXPECT_EQ(TPropertyEditor::CurrentPage(), page);
}

TEST_F(PropertyEditorFixture, RefreshAndHideActOnlyOnAVisiblePanel)
{
    TEEListing *page = TEEListing::Create<TProbe>();
    auto *e = TEEEIntFeld::Add("Zahl", Get(&TProbe::Int), Set(&TProbe::Int));
    TEEListing::EndPage(page);
    TProbe obj;
    TPropertyEditor::ShowListing(page, &obj);
    TPropertyEditor::HideEditor();
    obj.Int = 99;
    // While the panel is hidden, a refresh leaves the old value 7 in the field. Showing the page
    // again loads 99.
    TPropertyEditor::RefreshValues();
    EXPECT_EQ(e->Field->text(), "7");
    EXPECT_EQ(TPropertyEditor::BoundObject(), static_cast<TFileObject *>(&obj))
        << "the object stays bound while the panel is hidden";
    TPropertyEditor::ShowListing(page, &obj);
    EXPECT_EQ(e->Field->text(), "99");
}

TEST(PropertyPictures, ArrowsAre24PixelRgbImages)
{
    for (const char *name : {"ArrowLeft", "ArrowRight"}) {
        const QImage img = PropertyEditorPicture(name);
        EXPECT_EQ(img.size(), QSize(24, 24)) << name;
        EXPECT_FALSE(img.hasAlphaChannel()) << name;
    }
    const QImage left = PropertyEditorPicture("ArrowLeft");
    // The right arrow is the left arrow mirrored horizontally. An unknown name gives a null image.
    EXPECT_EQ(left.mirrored(true, false), PropertyEditorPicture("ArrowRight"));
    EXPECT_TRUE(PropertyEditorPicture("ArrowUp").isNull());
}

} // namespace
