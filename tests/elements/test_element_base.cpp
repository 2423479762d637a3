// The instrument base: setters, values under the spin lock, refresh flags,
// compile-state marks, deferred events, destruction and the class-wide walks.

#include "test_element_support.h"

#include <QCoreApplication>
#include <QThread>

#include <thread>

namespace
{

using ElementBase = SheetFixture;

// Concatenates s n times; n of zero or less gives an empty string. Used to build multi-byte UTF-8
// input.
std::string Repeat(const std::string &s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

TEST_F(ElementBase, NameAndSourceAreCutToCharactersNotBytes)
{
    TTestInstrument e(CurrentSheet);
    // 40 two-byte characters are 80 bytes; the expected 32 characters (64 bytes) show the limit
    // counts characters.
    e.SetDenom(Repeat("ä", 40)); // two bytes each
    EXPECT_EQ(e.Denom, Repeat("ä", 32));
    e.SetDenom("Pumpe");
    EXPECT_EQ(e.Denom, "Pumpe");
    // 300 one-byte characters are cut to 255.
    e.SetSource(Repeat("1", 300));
    EXPECT_EQ(e.Source.size(), 255u);
    // 256 three-byte characters are cut to 255 characters (765 bytes), so no character is split.
    e.SetSource(Repeat("€", 256)); // three bytes each
    EXPECT_EQ(e.Source, Repeat("€", 255));
}

TEST_F(ElementBase, PositionAndSizeSettersClampAndIgnore)
{
    int syncs = 0;
    int frameUpdates = 0;
    // A plain QWidget stands in as edit component so the setters have a handle to update; the
    // other two hooks count bounds and frame updates.
    EditModeHooks.CreateEditComp = [](TDWElement *el) { return new QWidget(el->parentWidget()); };
    EditModeHooks.UpdateBounds = [&](QWidget *) { ++syncs; };
    EditModeHooks.UpdateSelectionFrames = [&] { ++frameUpdates; };
    TTestInstrument e(CurrentSheet);
    ASSERT_TRUE(e.EditComp);

    struct Case {
        const char *what;
        void (TDWElement::*set)(int);
        int (TDWElement::*get)() const;
        int start, value, expected;
        bool synced;
    };
    // The table shows the setter rules: a coordinate or size of 9001 is ignored, 9000 and negative
    // x are taken, negative sizes become 0, and setting the current value triggers no update.
    const Case cases[] = {
        {"x 9001 ignored", &TDWElement::SetLeft, &TDWElement::GetLeft, 10, 9001, 10, false},
        {"x 9000 taken", &TDWElement::SetLeft, &TDWElement::GetLeft, 10, 9000, 9000, true},
        {"x -50 taken", &TDWElement::SetLeft, &TDWElement::GetLeft, 10, -50, -50, true},
        {"y 9001 ignored", &TDWElement::SetTop, &TDWElement::GetTop, 7, 9001, 7, false},
        {"width -5 -> 0", &TDWElement::SetWidth, &TDWElement::GetWidth, 100, -5, 0, true},
        {"width 9001 ignored", &TDWElement::SetWidth, &TDWElement::GetWidth, 100, 9001, 100, false},
        {"width unchanged", &TDWElement::SetWidth, &TDWElement::GetWidth, 100, 100, 100, false},
        {"height -1 -> 0", &TDWElement::SetHeight, &TDWElement::GetHeight, 40, -1, 0, true},
        {"height 250", &TDWElement::SetHeight, &TDWElement::GetHeight, 40, 250, 250, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        (e.*c.set)(c.start);
        syncs = 0;
        frameUpdates = 0;
        (e.*c.set)(c.value);
        EXPECT_EQ((e.*c.get)(), c.expected);
        EXPECT_EQ(syncs > 0, c.synced);
        EXPECT_EQ(frameUpdates > 0, c.synced);
    }
}

TEST_F(ElementBase, DefaultsAndFrameKeys)
{
    TTestInstrument e(CurrentSheet);
    // The constructor leaves the element hidden; ElemCreate is what shows it.
    EXPECT_TRUE(e.isHidden()) << "shown before its class built its parts";
    e.show(); // as ElemCreate does
    EXPECT_EQ(e.FrameWidth, 6);
    EXPECT_EQ(e.GetFrameColor(), 0xC0C0C0u);
    EXPECT_EQ(e.GetBckGndColor(), 0xFFFFFFu);
    EXPECT_TRUE(e.RegisterChannels);
    EXPECT_FALSE(e.Embedded);
    EXPECT_EQ(e.FrameShape->geometry(), e.rect());

    e.SetFrameColor(0x123456);
    EXPECT_EQ(e.FrameShape->PenColor(), 0x123456u);
    e.SetBckGndColor(0x00FF00);
    EXPECT_EQ(e.FrameShape->BrushColor(), 0x00FF00u);
    // Resizes is read before the call so exactly one PanelResize can be counted.
    const int resizes = e.Resizes;
    e.SetFrameWidth(3);
    EXPECT_EQ(e.FrameShape->PenWidth(), 3);
    EXPECT_EQ(e.Resizes, resizes + 1) << "the frame width setter calls PanelResize";

    // The frame is drawn inside the element: pen at the edge, fill inside.
    e.SetWidth(40);
    e.SetHeight(20);
    const QImage img = e.grab().toImage();
    // The frame color 0x123456 is drawn as red 0x56, green 0x34, blue 0x12, so a TColor holds red
    // in its low byte.
    EXPECT_EQ(img.pixelColor(0, 0), QColor(0x56, 0x34, 0x12));
    // With frame width 3, columns 0 to 2 are pen and column 3 is already fill.
    EXPECT_EQ(img.pixelColor(2, 10), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(img.pixelColor(3, 10), QColor(0, 0xFF, 0));
    EXPECT_EQ(img.pixelColor(20, 10), QColor(0, 0xFF, 0));
}

TEST_F(ElementBase, ReceiveRefreshAndResetToInit)
{
    TTestInstrument e(CurrentSheet);
    // A number sets NumberReceived and NeedsRefresh; Refresh copies the value into Shown and
    // clears the flag.
    e.ReceiveValue(4.5);
    EXPECT_TRUE(e.NumberReceived);
    EXPECT_TRUE(e.NeedsRefresh);
    e.Refresh();
    EXPECT_FALSE(e.NeedsRefresh);
    EXPECT_EQ(e.Shown, 4.5);

    // A text clears NumberReceived but keeps the stored number.
    e.ReceiveString("Pumpe an");
    EXPECT_FALSE(e.NumberReceived);
    EXPECT_EQ(e.GetStringValue(), "Pumpe an");
    EXPECT_EQ(e.GetValue(), 4.5) << "a text leaves the number alone";

    e.SetInitValue(3);
    EXPECT_EQ(e.GetValue(), 3);
    e.SetValue(8);
    // ResetToInit puts back the init value and draws it at once: Shown is 3 and no refresh is left
    // pending.
    e.ResetToInit();
    EXPECT_EQ(e.GetValue(), 3);
    EXPECT_TRUE(e.NumberReceived);
    EXPECT_FALSE(e.NeedsRefresh);
    EXPECT_EQ(e.Shown, 3);
}

TEST_F(ElementBase, CompileStateMarks)
{
    struct Case {
        const char *what;
        bool disabled, compiled, empty, embedded;
        TColor expected;
    };
    // Disabled or empty-source elements get no mark even when compiled; an embedded part keeps its
    // own frame color.
    const Case cases[] = {
        {"disabled with error", true, false, false, false, clCompileNone},
        {"disabled but compiled", true, true, false, false, clCompileNone},
        {"compiled", false, true, false, false, clCompiledOk},
        {"empty input", false, false, true, false, clCompileNone},
        {"compile error", false, false, false, false, clCompileError},
        {"part", false, false, false, true, 0x123456},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TTestInstrument e(CurrentSheet);
        e.SetFrameColor(0x123456);
        e.Disabled = c.disabled;
        e.CompiledOk = c.compiled;
        e.SourceEmpty = c.empty;
        e.Embedded = c.embedded;
        e.ShowCompileState();
        EXPECT_EQ(e.FrameShape->PenColor(), c.expected);
        // Hiding the state restores the frame color in every case.
        e.HideCompileState();
        EXPECT_EQ(e.FrameShape->PenColor(), 0x123456u);
    }
}

TEST_F(ElementBase, AttachedPartForwardsToItsOwner)
{
    // Without handlers an attached element stores values like any element and asks for a refresh.
    TAttachedDWElement plain(CurrentSheet);
    plain.ReceiveValue(2);
    plain.ReceiveString("x");
    EXPECT_EQ(plain.GetValue(), 2);
    EXPECT_EQ(plain.GetStringValue(), "x");
    EXPECT_TRUE(plain.NeedsRefresh);

    TAttachedDWElement part(CurrentSheet);
    std::vector<std::string> seen;
    // With handlers set, each value and text goes to them with the part itself as sender, and is
    // still stored.
    part.OnOwnerValue = [&](TAttachedDWElement *s, double v) {
        EXPECT_EQ(s, &part);
        seen.push_back("v" + std::to_string(static_cast<int>(v)));
    };
    part.OnOwnerText = [&](TAttachedDWElement *s, const std::string &t) {
        EXPECT_EQ(s, &part);
        seen.push_back("t" + t);
    };
    part.ReceiveValue(7);
    part.ReceiveString("go");
    EXPECT_EQ(seen, (std::vector<std::string>{"v7", "tgo"}));
    EXPECT_EQ(part.GetValue(), 7);
    EXPECT_EQ(part.GetStringValue(), "go");
}

TEST_F(ElementBase, AnimElementShowsAnimationByDefault)
{
    TTestSender s(CurrentSheet);
    EXPECT_TRUE(s.ShowAnim);
    s.SetShowAnim(false);
    EXPECT_FALSE(s.GetShowAnim());
}

TEST_F(ElementBase, ValuesAreNeverTorn)
{
    TTestInstrument e(CurrentSheet);
    const double a = 1.0;
    // a and b differ in every byte, and the two texts differ in length, so a half-written value or
    // text matches neither.
    const double b = -2.5e300;
    const std::string ta(100, 'a');
    const std::string tb = "b";
    e.SetValue(a);
    e.SetStringValue(ta);
    std::atomic<bool> stop{false};
    // The writer alternates both values up to 200000 times and then sets stop; the reader on this
    // thread checks every pair it reads until then.
    std::thread writer([&] {
        for (int i = 0; i < 200000 && !stop; ++i) {
            e.SetValue(i % 2 ? b : a);
            e.SetStringValue(i % 2 ? tb : ta);
        }
        stop = true;
    });
    int bad = 0;
    while (!stop) {
        const double v = e.GetValue();
        const std::string t = e.GetStringValue();
        if (v != a && v != b)
            ++bad;
        if (t != ta && t != tb)
            ++bad;
    }
    writer.join();
    EXPECT_EQ(bad, 0);
}

// Four threads deliver values while the GUI thread refreshes: after the
// burst, the last refresh shows the value that arrived last.
TEST_F(ElementBase, LastValueOfABurstIsDrawn)
{
    TTestInstrument e(CurrentSheet);
    // The refresh list holds exactly the one element present when it was built.
    TDWElement::BuildRefreshList();
    ASSERT_EQ(TDWElement::RefreshList().size(), 1u);
    std::atomic<int> running{4};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 1; i <= 20000; ++i)
                e.ReceiveValue(t * 100000 + i);
            --running;
        });
    // At least one refresh runs while the threads deliver, even when a
    // loaded machine lets them finish first.
    int refreshes = 0;
    // do/while makes sure at least one refresh runs even if all four threads are already done.
    do {
        TDWElement::RefreshPending();
        ++refreshes;
    } while (running > 0);
    for (auto &th : threads)
        th.join();
    // One more refresh after the joins draws whatever arrived last.
    TDWElement::RefreshPending();
    EXPECT_FALSE(e.NeedsRefresh);
    EXPECT_EQ(e.Shown, e.GetValue());
    // Whichever thread finished last, its final value leaves remainder 20000.
    EXPECT_EQ(static_cast<int>(e.GetValue()) % 100000, 20000);
    EXPECT_GT(refreshes, 0);
}

TEST_F(ElementBase, AsyncEventsArriveInOrderAndNeverReachAFreedElement)
{
    auto *e = new TTestInstrument(CurrentSheet);
    std::thread poster([e] {
        for (int i = 1; i <= 3; ++i)
            e->PostAsyncEvent(i);
    });
    poster.join();
    // The posts are queued, so nothing is handled while the poster thread runs; WaitFor then polls
    // until all three have been handled.
    EXPECT_TRUE(e->AsyncParams.empty()) << "handled later, on the GUI thread";
    ASSERT_TRUE(WaitFor([&] { return e->AsyncParams.size() == 3; }));
    EXPECT_EQ(e->AsyncParams, (std::vector<int>{1, 2, 3}));

    // Posted from a worker, deleted right after: the event is dropped.
    std::thread late([e] { e->PostAsyncEvent(99); });
    late.join();
    delete e;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST_F(ElementBase, DestroyLeavesSheetListsAndHubLists)
{
    auto *owner = new TTestInstrument(CurrentSheet);
    auto *part = new TTestInstrument(owner);
    part->Embedded = true;
    auto *other = new TTestInstrument(CurrentSheet);
    // The embedded part, parented to owner, is in the sheet's list too, in construction order.
    EXPECT_EQ(CurrentSheet->Elements, (std::vector<TDWElement *>{owner, part, other}));
    EXPECT_EQ(part->parentWidget(), owner);
    EXPECT_EQ(owner->parentWidget(), CurrentSheet->Surface());

    TDWElement::BuildRefreshList();
    Terminal.AddReader(5, owner);
    Terminal.AddReader(5, other);
    Terminal.AddWriter(6, part);
    // Deleting owner deletes its child part as well, and both must leave the sheet list, the
    // refresh list and the terminal's reader and writer lists on channels 5 and 6.
    delete owner; // its part goes with it
    EXPECT_EQ(CurrentSheet->Elements, (std::vector<TDWElement *>{other}));
    EXPECT_EQ(TDWElement::RefreshList(), (std::vector<TDWElement *>{other}));
    EXPECT_EQ(Terminal.Channels[5].Readers.Count, 1);
    EXPECT_EQ(Terminal.Channels[5].Readers[0], other);
    EXPECT_EQ(Terminal.Channels[6].Writers.Count, 0);
}

TEST_F(ElementBase, FailingConstructorLeavesNothingBehind)
{
    struct TBroken : TDWElement {
        // The throw comes after the TDWElement base is built, so the base destructor runs and must
        // take the element off the sheet list again.
        explicit TBroken(QWidget *owner) : TDWElement(owner) { throw std::runtime_error("no"); }
    };
    EXPECT_THROW(TBroken b(CurrentSheet), std::runtime_error);
    EXPECT_TRUE(CurrentSheet->Elements.empty());
}

TEST_F(ElementBase, RefreshListHoldsOnlyElementsKnownAtBuildTime)
{
    TTestInstrument a(CurrentSheet);
    TTestInstrument quiet(CurrentSheet);
    // An element with WantsRefresh false is left off the list.
    quiet.WantsRefresh = false;
    TDWElement::BuildRefreshList();
    // Created after the list was built, so it is not on it even though it asks for a refresh.
    TTestInstrument late(CurrentSheet);
    for (TDWElement *e : std::initializer_list<TDWElement *>{&a, &quiet, &late})
        e->ReceiveValue(1);
    const int ra = a.Refreshes, rq = quiet.Refreshes, rl = late.Refreshes;
    TDWElement::RefreshPending();
    EXPECT_EQ(a.Refreshes, ra + 1);
    EXPECT_EQ(quiet.Refreshes, rq);
    EXPECT_EQ(late.Refreshes, rl) << "added after the list was built";
    // The first call cleared every pending flag, so a second call draws nothing.
    TDWElement::RefreshPending();
    EXPECT_EQ(a.Refreshes, ra + 1) << "nothing pending any more";
}

TEST_F(ElementBase, StreamingSkipsDisabledAndNonStreamingElements)
{
    TTestInstrument streams(CurrentSheet);
    streams.Streams = true;
    TTestInstrument disabled(CurrentSheet);
    disabled.Streams = true;
    disabled.Disabled = true;
    TTestInstrument plain(CurrentSheet);
    // Start and stop reach only elements that stream and are enabled.
    TDWElement::StreamStartAll();
    TDWElement::StreamStopAll();
    EXPECT_EQ(streams.StreamStarts, 1);
    EXPECT_EQ(streams.StreamStops, 1);
    EXPECT_EQ(disabled.StreamStarts + disabled.StreamStops, 0);
    EXPECT_EQ(plain.StreamStarts + plain.StreamStops, 0);
}

TEST_F(ElementBase, CompileStateViewFollowsOptionHubAndEditMode)
{
    TTestInstrument ok(CurrentSheet);
    ok.CompiledOk = true;
    TTestInstrument hidden(CurrentSheet);
    // Hidden in run mode, with an empty source, so its mark is the no-compile color.
    hidden.HiddenInRun = true;
    hidden.SourceEmpty = true;
    hidden.hide();
    TTestInstrument part(CurrentSheet);
    part.Embedded = true;
    part.HiddenInRun = true;
    part.hide();

    // Three conditions each block the view: the option off, the terminal connected, or edit mode
    // active.
    TDWElement::CompileStateOption = false;
    TDWElement::ShowCompileStateAll();
    EXPECT_FALSE(TDWElement::CompileStateShown);

    TDWElement::CompileStateOption = true;
    Terminal.Connected = true;
    TDWElement::ShowCompileStateAll();
    EXPECT_FALSE(TDWElement::CompileStateShown);
    Terminal.Connected = false;

    EditModeHooks.EditModeActive = [] { return true; };
    TDWElement::ShowCompileStateAll();
    EXPECT_FALSE(TDWElement::CompileStateShown);
    EditModeHooks.EditModeActive = [] { return false; };

    TDWElement::ShowCompileStateAll();
    EXPECT_TRUE(TDWElement::CompileStateShown);
    EXPECT_EQ(ok.FrameShape->PenColor(), clCompiledOk);
    EXPECT_EQ(hidden.FrameShape->PenColor(), clCompileNone);
    // The walk shows elements hidden in run mode so their marks can be seen, but leaves embedded
    // parts as they are.
    EXPECT_FALSE(hidden.isHidden()) << "shown so that its mark can be seen";
    EXPECT_TRUE(part.isHidden()) << "parts are left alone";

    TDWElement::HideCompileStateAll();
    EXPECT_FALSE(TDWElement::CompileStateShown);
    EXPECT_EQ(ok.FrameShape->PenColor(), clSilver);
    EXPECT_TRUE(hidden.isHidden());

    // A second call does nothing: a hidden element made visible meanwhile stays.
    hidden.show();
    TDWElement::HideCompileStateAll();
    EXPECT_FALSE(hidden.isHidden());
}

} // namespace
