// The class registry, ElemCreate, Duplicate and the round trip of an
// instrument's keys through its file section.

#include "test_edit_support.h"
#include "test_element_support.h"

#include <algorithm>

namespace
{

using ElementRegistry = SheetFixture;

TEST_F(ElementRegistry, FixedOrderAndRegistrationRules)
{
    // ElementClassOrder is a fixed list: TDWAnalogDisp first, TDWInOut at index 12, TDWConsole
    // last.
    EXPECT_EQ(ElementClassOrder.front(), std::string("TDWAnalogDisp"));
    EXPECT_EQ(ElementClassOrder[12], std::string("TDWInOut"));
    EXPECT_EQ(ElementClassOrder.back(), std::string("TDWConsole"));

    TDWElementClass unknown;
    unknown.Name = "TDWGauge";
    unknown.Construct = [](QWidget *o) { return new TTestInstrument(o); };
    // Registration fails for a name missing from the fixed order, for a slot already registered
    // and for a class without Construct; the failed TDWConsole stays unfindable.
    EXPECT_FALSE(RegisterElementClass(unknown));
    TDWElementClass twice = unknown;
    twice.Name = "TDWNumericDisp";
    EXPECT_FALSE(RegisterElementClass(twice)) << "slot already taken";
    TDWElementClass noCtor;
    noCtor.Name = "TDWConsole";
    EXPECT_FALSE(RegisterElementClass(noCtor));
    EXPECT_EQ(FindElementClass("TDWConsole"), nullptr);

    // Registered as numeric display first, analog display second: the
    // sections were still declared in the fixed order.
    const auto &sets = FileSetList();
    // The test classes were registered numeric display first, yet the sender's set comes before
    // the instrument's, following the fixed order.
    const auto analog = std::find(sets.begin(), sets.end(), TTestSender::ClassFileSet);
    const auto numeric = std::find(sets.begin(), sets.end(), TTestInstrument::ClassFileSet);
    ASSERT_NE(analog, sets.end());
    ASSERT_NE(numeric, sets.end());
    EXPECT_LT(analog, numeric);
    EXPECT_EQ(FindElementClassBySet(TTestSender::ClassFileSet), FindElementClass("TDWAnalogDisp"));
}

TEST_F(ElementRegistry, ElemCreatePlacesANewInstanceOnTheCurrentSheet)
{
    TSheet *second = TSheet::NewSheet();
    // Index 1 is the sheet just made, so ElemCreate must use it rather than the fixture's first
    // sheet.
    TSheet::SheetChange(1);
    TDWElement *e = ElemCreate(*FindElementClass("TDWNumericDisp"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Sheet(), second);
    EXPECT_EQ(second->Elements, (std::vector<TDWElement *>{e}));
    EXPECT_EQ(e->pos(), QPoint(0, 0));
    EXPECT_EQ(e->size(), QSize(100, 40));
    EXPECT_EQ(e->parentWidget(), second->Surface());
    EXPECT_TRUE(e->isVisible());
}

class ElementKeys : public SheetFixture
{
protected:
    // Sets every key of the test class to a value other than its default.
    static void SetAll(TTestInstrument &e)
    {
        // Each value differs from its default; the denom holds quotes, top is negative, and the
        // reals need a decimal comma and an exponent.
        e.SetDisabled(true);
        e.SetDenom("Druck \"innen\"");
        e.SetLeft(120);
        e.SetTop(-30);
        e.SetWidth(210);
        e.SetHeight(75);
        e.SetSource("if(#3>10;1;0)");
        e.SetBckGndColor(0x00F0F0F0);
        e.SetFrameColor(0x000000FF);
        e.SetFrameWidth(2);
        e.SetInitValue(-1.25);
        e.SetLevel(3.5e-7);
        e.SetHiddenInRun(true);
    }
};

TEST_F(ElementKeys, SectionRoundTripsThroughTheFileFormat)
{
    auto *e = new TTestInstrument(CurrentSheet);
    SetAll(*e);
    const std::string text = SectionText(*TTestInstrument::ClassFileSet, e);
    // Keys come in declaration order; quotes in a string are written unescaped, colors as $ and
    // eight hex digits, and reals with a comma and an E exponent.
    EXPECT_EQ(text, "DWTESTINSTR\n"
                    "disabled true\n"
                    "denom \"Druck \"innen\"\"\n"
                    "position x=120 y=-30\n"
                    "size x=210 y=75\n"
                    "source \"if(#3>10;1;0)\"\n"
                    "bckGndColor $00F0F0F0\n"
                    "frameColor $000000FF\n"
                    "framewidth 2\n"
                    "init -1,25\n"
                    "level 3,5E-7\n"
                    "hideInRun true\n");

    SheetReuseFirst = false;
    const std::size_t before = CurrentSheet->Elements.size();
    LoadSectionsFromText(text, FileSetList());
    ASSERT_EQ(CurrentSheet->Elements.size(), before + 1);
    auto *loaded = static_cast<TTestInstrument *>(CurrentSheet->Elements.back());
    // Writing the loaded element again must give the same text, so every key survives the round
    // trip.
    EXPECT_EQ(SectionText(*TTestInstrument::ClassFileSet, loaded), text);
    EXPECT_DOUBLE_EQ(loaded->GetValue(), -1.25) << "init also sets the value";
}

TEST_F(ElementKeys, OutOfRangeValuesInAFileAreClampedOrIgnored)
{
    SheetReuseFirst = false;
    // The file values go through the setters: x=9001 is ignored and x stays 0, width -5 becomes 0,
    // height 9001 is ignored and stays 40, and the 40-character denom is cut to 32.
    LoadSectionsFromText("DWTESTINSTR\nposition x=9001 y=50\nsize x=-5 y=9001\n"
                         "denom \"" +
                             std::string(40, 'n') + "\"\n",
                         FileSetList());
    ASSERT_EQ(CurrentSheet->Elements.size(), 1u);
    TDWElement *e = CurrentSheet->Elements[0];
    EXPECT_EQ(e->pos(), QPoint(0, 50));
    EXPECT_EQ(e->size(), QSize(0, 40));
    EXPECT_EQ(e->Denom, std::string(32, 'n'));
}

TEST_F(ElementKeys, DuplicateCopiesEveryKeyToTheCurrentSheetAtTopLeft)
{
    auto *original = new TTestInstrument(CurrentSheet);
    SetAll(*original);
    TSheet *second = TSheet::NewSheet();
    TSheet::SheetChange(1);

    // The copy lands on the current sheet at (0, 0) and is recorded as its class's LastDuplicate.
    TDWElement *copy = original->Duplicate();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Sheet(), second);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(FindElementClass("TDWNumericDisp")->LastDuplicate, copy);

    // Removes the position line but not its newline so the sections can be compared apart from
    // position; a section without a position line makes erase throw std::out_of_range.
    auto withoutPosition = [](std::string s) {
        const auto at = s.find("position");
        return s.erase(at, s.find('\n', at) - at);
    };
    EXPECT_EQ(withoutPosition(SectionText(*TTestInstrument::ClassFileSet, copy)),
              withoutPosition(SectionText(*TTestInstrument::ClassFileSet, original)));

    // Another Duplicate adds another element to the second sheet.
    TDWElement *again = original->Duplicate();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(second->Elements.size(), 2u) << "every paste makes one more copy";

    TTestSender sender(CurrentSheet);
    sender.SetShowAnim(false);
    // The class-specific showAnim key is copied too.
    auto *senderCopy = static_cast<TTestSender *>(sender.Duplicate());
    ASSERT_NE(senderCopy, nullptr);
    EXPECT_FALSE(senderCopy->ShowAnim);

    TAttachedDWElement unregistered(CurrentSheet);
    // TAttachedDWElement has no registered class, so Duplicate gives null.
    EXPECT_EQ(unregistered.Duplicate(), nullptr);
}

// An instrument that builds its parts the way every class does, after the
// base constructor: a black part shown with it, a part it hides and a hidden
// part of its own (an embedded element).
class TPartsInstrument : public TDWElement
{
public:
    explicit TPartsInstrument(QWidget *owner) : TDWElement(owner)
    {
        // The parts are built after the base constructor, and CreateEditComp comes last, so the
        // edit handle is made once all parts exist.
        resize(120, 40);
        Shown = Block(QRect(10, 10, 40, 20));
        Hidden = Block(QRect(60, 10, 40, 20));
        Hidden->hide();
        // An embedded element of its own, hidden by the class.
        HiddenPart = new TDWElement(this);
        HiddenPart->Embedded = true;
        HiddenPart->hide();
        CreateEditComp();
    }
    QWidget *Shown, *Hidden;
    TDWElement *HiddenPart;

private:
    // A black child widget at r; auto-fill makes it paint its palette's window color.
    QWidget *Block(const QRect &r)
    {
        auto *w = new QWidget(this);
        w->setAutoFillBackground(true);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, Qt::black);
        w->setPalette(pal);
        w->setGeometry(r);
        return w;
    }
};

using ElemCreateParts = EditFixture;

TEST_F(ElemCreateParts, TheInstrumentAppearsWithThePartsItsClassBuilt)
{
    TDWElementClass cls;
    cls.Name = "TPartsInstrument";
    cls.Construct = [](QWidget *o) -> TDWElement * { return new TPartsInstrument(o); };
    // The class is not registered in the fixed order; ElemCreate takes it as given.
    auto *e = static_cast<TPartsInstrument *>(ElemCreate(cls));
    ASSERT_NE(e, nullptr);
    // ElemCreate shows the instrument and leaves alone the parts its class hid.
    EXPECT_TRUE(e->isVisible());
    EXPECT_TRUE(e->Shown->isVisible());
    EXPECT_FALSE(e->Hidden->isVisible());
    EXPECT_FALSE(e->HiddenPart->isVisible());
    // Edit mode shows the instrument's picture: the part is in it, the part
    // the class hid is not.
    ASSERT_NE(HandleOf(e), nullptr);
    const QImage pic = HandleOf(e)->grab().toImage();
    // (20, 15) falls in the shown block (10 to 50, 10 to 30) and (70, 15) in the hidden one (60 to
    // 100), which must show the white background instead.
    EXPECT_EQ(pic.pixelColor(20, 15), QColor(Qt::black));
    EXPECT_EQ(pic.pixelColor(70, 15), QColor(Qt::white));
}

} // namespace
