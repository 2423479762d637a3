// The in/out element: what it sends on through a UDP interface on loopback
// for numbers and texts, the send results it posts for the animation, its
// layout with and without the name, and its compile-state colours.

#include "instrument_test_support.h"

#include "elements/uDynaFunctionManager.h"
#include "files/uFileSet.h"
#include "instruments/display/uDWInOut.h"
#include "interfaces/uDWPort.h"

#include <QLabel>

namespace
{

// Each test builds elements with Add and then either connects over UDP with Connect or compiles
// without an interface through TDynaFunctionManager::CompileAndInit. Peer and LocalPort are set
// only by Connect. Recorder collects the (element, result) pairs posted for the animation of every
// element.
class InOut : public InstrumentFixture
{
protected:
    // Make may return null, so the two sources are set only on an element that was created. The
    // first argument is the element's input and the second its output, as the labels in the layout
    // test show.
    TDWInOut *Add(const std::string &in, const std::string &out)
    {
        auto *e = Make<TDWInOut>("TDWInOut");
        if (e) {
            e->SetSource(in);
            e->SetOutSource(out);
        }
        return e;
    }
    // Connects with a UDP interface whose peer is `Peer`; frames the peer
    // sends to `LocalPort` reach the hub.
    void Connect()
    {
        // A free port is taken on each call. ASSERT_GT returns only from this helper, so a test
        // that calls it keeps running after a failure.
        LocalPort = FreeLoopbackPort(SOCK_DGRAM);
        ASSERT_GT(LocalPort, 0);
        CompileAndConnectUdp(&Peer, LocalPort);
    }
    // Sends from the peer and waits until `expected` came back (and a little
    // longer to see that nothing else follows).
    void Expect(const std::vector<std::string> &expected)
    {
        // The wait needs only as many frames as expected. The 100 ms settle and the second drain
        // then let an extra frame land in Got and fail the comparison. Got accumulates over the
        // whole test, so every later call must list all frames since connecting. With an empty
        // list the wait ends at once and only the settle catches stray frames.
        EXPECT_TRUE(WaitUntil([&] {
            Peer.Drain();
            return Peer.Got.size() >= expected.size();
        }));
        Settle(100);
        Peer.Drain();
        EXPECT_EQ(Peer.Got, expected);
    }
    // Waits until the element evaluated n numbers so far.
    std::vector<int> Results(TDWInOut *e, std::size_t n)
    {
        // The wait's result is ignored. With n of 0 it returns at once, and the 50 ms settle alone
        // gives stray results time to arrive. Got holds results of every element, hence the filter
        // on e.
        WaitUntil([&] { return Recorder.Got.size() >= n; });
        Settle(50);
        std::vector<int> r;
        for (auto &[w, result] : Recorder.Got)
            if (w == e)
                r.push_back(result);
        return r;
    }

    UdpPeer Peer;
    int LocalPort = 0;
    AnimationRecorder Recorder;
};

} // namespace

TEST_F(InOut, Defaults)
{
    TDWInOut *e = Add("", "");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->TypeNumber, 0);
    EXPECT_EQ(e->TypeName, "DWInOut");
    EXPECT_EQ(e->InputKind, ikExpressionText);
    EXPECT_EQ(e->size(), QSize(160, 60));
    EXPECT_EQ(e->FrameWidth, 4);
    EXPECT_EQ(e->GetFrameColor(), 0xC0C0C0u);
    EXPECT_EQ(e->GetBckGndColor(), 0xC0C0C0u);
    EXPECT_FALSE(e->WantsRefresh);
    EXPECT_EQ(e->Denom, "E/A-Kanal");
    EXPECT_FALSE(e->GetShowAnim());
    ASSERT_NE(e->OutputPart, nullptr);
    EXPECT_TRUE(e->OutputPart->Embedded);
    EXPECT_EQ(e->OutputPart->InputKind, ikOutputChannel);
    EXPECT_EQ(e->OutputPart->TypeName, "DWInOutLineOut");
    EXPECT_TRUE(e->OutputPart->isHidden());
    // Both are listed on the sheet: the element and its hidden part.
    EXPECT_EQ(CurrentSheet->Elements, (std::vector<TDWElement *>{e, e->OutputPart}));
}

TEST_F(InOut, RelaysNumbersAndTextsAtOnce)
{
    // The first input is an expression and the second a plain channel; the texts below tell them
    // apart.
    TDWInOut *calc = Add("#5*2", "#6");
    TDWInOut *text = Add("#7", "#8");
    Connect();
    ASSERT_TRUE(calc->CompiledOk && calc->OutputPart->CompiledOk);
    EXPECT_EQ(calc->OutputPart->OutputChannel, 6);

    // 3 * 2 = 6 leaves on channel 6.
    ASSERT_TRUE(Peer.SendTo(LocalPort, "#5F3;"));
    Expect({"#6F6;"});
    // Texts pass only through a plain channel input.
    ASSERT_TRUE(Peer.SendTo(LocalPort, "#5Shallo;"));
    ASSERT_TRUE(Peer.SendTo(LocalPort, "#7Shallo;"));
    ASSERT_TRUE(Peer.SendTo(LocalPort, "#7F2,5;"));
    Expect({"#6F6;", "#8Shallo;", "#8F2.5;"});
    EXPECT_DOUBLE_EQ(text->GetValue(), 2.5);
    EXPECT_EQ(text->GetStringValue(), "hallo");
}

TEST_F(InOut, EmptyOutputComputesAndSendsNothing)
{
    TDWInOut *e = Add("#5+1", "");
    e->SetShowAnim(true);
    Connect();
    EXPECT_FALSE(e->OutputPart->CompiledOk);
    ASSERT_TRUE(Peer.SendTo(LocalPort, "#5F3;"));
    // 3 + 1 = 4 shows the input still computes when no frame leaves.
    ASSERT_TRUE(WaitUntil([&] { return e->GetValue() == 4; }));
    Expect({});
    EXPECT_TRUE(Results(e, 0).empty()) << "no animation without an output";
}

TEST_F(InOut, OutputThatDoesNotCompileSendsNothingAndShowsRed)
{
    TDWInOut *e = Add("#5", "#6+1");
    e->SetShowAnim(true);
    Connect();
    EXPECT_TRUE(e->CompiledOk);
    EXPECT_FALSE(e->OutputPart->CompiledOk);
    ASSERT_TRUE(Peer.SendTo(LocalPort, "#5F1;"));
    ASSERT_TRUE(Peer.SendTo(LocalPort, "#5F2;"));
    ASSERT_TRUE(Peer.SendTo(LocalPort, "#5Sx;"));
    Expect({});
    // Each of the two numbers posts 3; the text posts no result, so the list holds two entries.
    EXPECT_EQ(Results(e, 2), (std::vector<int>{3, 3}));
}

TEST_F(InOut, NumberThatIsNotFiniteIsNeverSent)
{
    TDWInOut *e = Add("1/#5", "#6");
    e->SetShowAnim(true);
    Connect();
    // 1/0 is not finite and posts 3 without a frame; 1/4 = 0.25 is sent and posts 1.
    ASSERT_TRUE(Peer.SendTo(LocalPort, "#5F0;"));
    ASSERT_TRUE(Peer.SendTo(LocalPort, "#5F4;"));
    Expect({"#6F0.25;"});
    EXPECT_EQ(Results(e, 2), (std::vector<int>{3, 1}));
}

TEST_F(InOut, SendResultsOfTheAnimation)
{
    TDWInOut *e = Add("#5", "#60");
    e->SetShowAnim(true);
    // Disconnected: nothing is sent, the animation shows 2.
    TDynaFunctionManager::CompileAndInit();
    Frame("#5F1;");
    EXPECT_EQ(Results(e, 1), (std::vector<int>{2}));
    Recorder.Got.clear();

    // Connected and routed: 1; the filter of the only interface rejects the
    // channel: queued, 2.
    Connect();
    ASSERT_TRUE(Peer.SendTo(LocalPort, "#5F1;"));
    Expect({"#60F1;"});
    EXPECT_EQ(Results(e, 1), (std::vector<int>{1}));
    Recorder.Got.clear();
    Terminal.Disconnect();
    // The lower filter limit of 100 lies above channel 60. So the frame posts 2, and Got still
    // holds only the first frame.
    TDWPort::PortList[0]->SetFilterActive(true);
    TDWPort::PortList[0]->SetFilterLow(100);
    Terminal.Connect();
    ASSERT_TRUE(Peer.SendTo(LocalPort, "#5F2;"));
    EXPECT_EQ(Results(e, 1), (std::vector<int>{2}));
    Expect({"#60F1;"});
}

TEST_F(InOut, NoAnimationWhileHiddenOrWhenSwitchedOff)
{
    TDWInOut *e = Add("#5", "#6");
    TDynaFunctionManager::CompileAndInit();
    Frame("#5F1;");
    EXPECT_TRUE(Results(e, 0).empty()) << "showAnim is off by default";

    e->SetShowAnim(true);
    e->hide();
    // ShownInRun follows both the element's own visibility and its sheet's.
    EXPECT_FALSE(e->ShownInRun());
    Frame("#5F1;");
    e->show();
    EXPECT_TRUE(e->ShownInRun());
    CurrentSheet->hide();
    EXPECT_FALSE(e->ShownInRun());
    Frame("#5F1;");
    EXPECT_TRUE(Results(e, 0).empty());
    CurrentSheet->show();
    EXPECT_TRUE(e->ShownInRun());
    Frame("#5F1;");
    EXPECT_EQ(Results(e, 1), (std::vector<int>{2}));
}

TEST_F(InOut, ValueResetDoesNothing)
{
    TDWInOut *e = Add("#5", "#6");
    e->SetShowAnim(true);
    Connect();
    ASSERT_TRUE(Peer.SendTo(LocalPort, "#5F7;"));
    Expect({"#6F7;"});
    // The value stays 7 and no second frame follows.
    e->ResetToInit();
    EXPECT_DOUBLE_EQ(e->GetValue(), 7);
    Expect({"#6F7;"});
}

TEST_F(InOut, LayoutWithAndWithoutName)
{
    TDWInOut *e = Add("#5*2", "#6");
    EXPECT_EQ(e->NameLabel->text(), QStringLiteral("E/A-Kanal"));
    EXPECT_EQ(e->InputLabel->text(), QStringLiteral("#5*2"));
    EXPECT_EQ(e->OutputLabel->text(), QStringLiteral("#6"));
    // Three rows of 20 give the height of 60. The name row starts at x 3, and the input and output
    // rows start at 28, right of the icon.
    EXPECT_EQ(e->NameLabel->geometry(), QRect(3, 0, 157, 20));
    EXPECT_EQ(e->InputLabel->geometry(), QRect(28, 20, 157, 20));
    EXPECT_EQ(e->OutputLabel->geometry(), QRect(28, 40, 157, 20));
    EXPECT_EQ(e->Icon->geometry(), QRect(6, 27, 20, 28));

    // The height drops to 40, and the two rows and the icon move up by 20. The hidden name label
    // keeps a single blank.
    e->SetShowDenom(false);
    EXPECT_EQ(e->height(), 40);
    EXPECT_TRUE(e->NameLabel->isHidden());
    EXPECT_EQ(e->NameLabel->text(), QStringLiteral(" "));
    EXPECT_EQ(e->InputLabel->y(), 0);
    EXPECT_EQ(e->OutputLabel->y(), 20);
    EXPECT_EQ(e->Icon->y(), 7);

    // The label widths follow SetWidth: 100 - 3 = 97.
    e->SetWidth(100);
    EXPECT_EQ(e->InputLabel->width(), 97);
    e->SetShowDenom(true);
    EXPECT_EQ(e->height(), 60);
    EXPECT_EQ(e->InputLabel->y(), 20);
    EXPECT_EQ(e->NameLabel->text(), QStringLiteral("E/A-Kanal"));
}

TEST_F(InOut, CompileStateColours)
{
    struct Case {
        const char *in, *out;
        bool disabled;
        TColor colour;
    };
    // The frame stays grey when both sources are empty or the element is disabled. It turns green
    // when the input compiles and the output compiles or is empty. It turns red when either fails,
    // or when the input is empty but an output is set.
    const Case cases[] = {
        {"", "", false, 0xC0C0C0},       {"#5", "#6", true, 0xC0C0C0},
        {"#5", "#6", false, 0x85C47D},   {"#5", "", false, 0x85C47D},
        {"#5", "#6+1", false, 0x2222BD}, {"#5+", "#6", false, 0x2222BD},
        {"", "#6", false, 0x2222BD},
    };
    for (const Case &c : cases) {
        TDWInOut *e = Add(c.in, c.out);
        e->SetDisabled(c.disabled);
        TDynaFunctionManager::CompileAndInit();
        e->ShowCompileState();
        EXPECT_EQ(e->FrameShape->PenColor(), c.colour) << c.in << " / " << c.out;
        e->HideCompileState();
        EXPECT_EQ(e->FrameShape->PenColor(), 0xC0C0C0u);
        delete e;
    }
}
