// Which object a page edits: a page binds only objects of the class it names,
// a rebuild walk (a language change) leaves the page shown and its object as
// they are, and entries of other pages never reach the bound object.

#include "test_property_support.h"

#include <QLabel>
#include <QScrollArea>

namespace
{

// An object of another class than TProbe, with a field where TProbe's text
// would be: a getter that took it for a TProbe would read garbage.
class TOther : public TFileObject
{
public:
    double Values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
};

// Two pages, one per class, each with a text row that counts its getter
// calls; the probe page also has a sub-page.
struct TTwoPages {
    TEEListing *Probe = nullptr;
    TEEListing *Other = nullptr;
    TEESubListing *ProbeSub = nullptr;
    TEEEZeichenfeld *ProbeText = nullptr;
    TEEEZeichenfeld *ProbeSubText = nullptr;
    TEEERealFeld *OtherValue = nullptr;
    TEEESubLister *ProbeArrow = nullptr;
    static inline int ProbeGets = 0;
    static inline int OtherGets = 0;

    void Build(const QString &caption)
    {
        TEEListing::BeginPage<TProbe>(Probe);
        ProbeText = TEEEZeichenfeld::Add(
            caption,
            [](TFileObject *o) {
                ++ProbeGets;
                return P(o)->Text;
            },
            [](TFileObject *o, const std::string &v) { P(o)->Text = v; });
        ProbeArrow = TEEESubLister::Add(caption);
        TEESubListing::BeginSubPage(ProbeSub, Probe, Probe);
        ProbeSubText = TEEEZeichenfeld::Add(
            caption,
            [](TFileObject *o) {
                ++ProbeGets;
                return P(o)->Text;
            },
            [](TFileObject *o, const std::string &v) { P(o)->Text = v; });
        TEESubListing::EndSub();
        ProbeArrow->SubPage = ProbeSub;
        TEEListing::EndPage(Probe);

        TEEListing::BeginPage<TOther>(Other);
        OtherValue = TEEERealFeld::Add(
            caption,
            [](TFileObject *o) {
                ++OtherGets;
                return ObjAs<TOther>(o)->Values[0];
            },
            [](TFileObject *o, const double &v) { ObjAs<TOther>(o)->Values[0] = v; });
        TEEListing::EndPage(Other);
    }
};

class PropertyBinding : public PropertyFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PropertyFixture::SetUp());
        TTwoPages::ProbeGets = TTwoPages::OtherGets = 0;
    }
};

} // namespace

TEST_F(PropertyBinding, RebuildingAnotherPageKeepsTheShownPageAndItsObject)
{
    TProbe probe;
    TTwoPages pages;
    pages.Build("Text");
    TPropertyEditor::ShowListing(pages.Probe, &probe);
    ASSERT_EQ(TPropertyEditor::CurrentPage(), pages.Probe);

    // A language change walks every page; the other class's page comes last.
    pages.Build("Texte");
    EXPECT_EQ(TPropertyEditor::CurrentPage(), pages.Probe);
    EXPECT_EQ(TPropertyEditor::BoundObject(), static_cast<TFileObject *>(&probe));
    TTwoPages::ProbeGets = TTwoPages::OtherGets = 0;
    probe.Text = "neu";
    TPropertyEditor::RefreshValues();
    EXPECT_EQ(TTwoPages::OtherGets, 0) << "the other page's getters ran on the probe";
    EXPECT_GT(TTwoPages::ProbeGets, 0);
    EXPECT_EQ(pages.ProbeText->Field->text(), "neu");
    EXPECT_EQ(pages.ProbeText->Label->text(), "Texte");
    EXPECT_FALSE(pages.Other->ScrollBox()->isVisible());

    // Stacking and sub-pages still act on the page shown.
    pages.ProbeArrow->Arrow->Click();
    EXPECT_EQ(TPropertyEditor::ShownSub(), pages.ProbeSub);
    EXPECT_EQ(pages.ProbeSubText->Field->text(), "neu");
    Type(pages.ProbeSubText->Field, "vom Unterblatt");
    EXPECT_EQ(probe.Text, "vom Unterblatt");
}

TEST_F(PropertyBinding, APageBindsOnlyObjectsOfItsClass)
{
    TProbe probe;
    TOther other;
    TTwoPages pages;
    pages.Build("Text");

    struct Case {
        const char *What;
        TEEListing *Page;
        TFileObject *Obj;
        bool Binds;
    };
    const Case cases[] = {
        {"probe page, probe", pages.Probe, &probe, true},
        {"probe page, other", pages.Probe, &other, false},
        {"other page, probe", pages.Other, &probe, false},
        {"other page, other", pages.Other, &other, true},
        {"probe page, none", pages.Probe, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TTwoPages::ProbeGets = TTwoPages::OtherGets = 0;
        TPropertyEditor::ShowListing(c.Page, c.Obj);
        const bool shown = !Panel->isHidden() && c.Page->ScrollBox()->isVisible();
        EXPECT_EQ(shown, c.Binds);
        EXPECT_EQ(TPropertyEditor::BoundObject(), c.Binds ? c.Obj : nullptr);
        EXPECT_EQ(TPropertyEditor::CurrentPage(), c.Binds ? c.Page : nullptr);
        const int gets = c.Page == pages.Probe ? TTwoPages::ProbeGets : TTwoPages::OtherGets;
        EXPECT_EQ(gets > 0, c.Binds) << "a getter ran on an object of another class";
    }
    // A page of an instrument class takes no sheet, the background page no
    // instrument.
    TEEListing *elementPage = TEEListing::Create<TDWElement>();
    TEEListing::EndPage(elementPage);
    TPropertyEditor::ShowListing(elementPage, CurrentSheet);
    EXPECT_EQ(TPropertyEditor::BoundObject(), nullptr);
    auto *element = new TDWElement(CurrentSheet);
    TPropertyEditor::ShowListing(elementPage, element);
    EXPECT_EQ(TPropertyEditor::BoundObject(), static_cast<TFileObject *>(element));
}

TEST_F(PropertyBinding, EntriesOfAPageNotShownNeverReachTheObject)
{
    TProbe probe;
    TTwoPages pages;
    pages.Build("Text");
    TPropertyEditor::ShowListing(pages.Probe, &probe);

    // The other page's field finishes an edit (it could only by mistake): no
    // store lands on the probe.
    pages.OtherValue->Field->setText("42");
    pages.OtherValue->Field->FinishEdit();
    EXPECT_EQ(probe.Stores, 0);
    EXPECT_EQ(probe.Text, "abc");
    EXPECT_EQ(TPropertyEditor::BoundObjectFor(pages.Other), nullptr);
    EXPECT_EQ(TPropertyEditor::BoundObjectFor(pages.ProbeSub), static_cast<TFileObject *>(&probe));

    // A sub-page of a page not shown does not open on the bound object.
    TOther other;
    TPropertyEditor::ShowListing(pages.Other, &other);
    TTwoPages::ProbeGets = 0;
    TEESubListing::ShowSub(pages.ProbeSub, 1);
    EXPECT_EQ(TTwoPages::ProbeGets, 0);
    EXPECT_EQ(TPropertyEditor::ShownSub(), nullptr);
    EXPECT_FALSE(pages.ProbeSub->ScrollBox()->isVisible());
}
