// Input compilation against the real channel hub and expression engine:
// what each input kind compiles to, which readers and writers the hub gets,
// what a received frame delivers, and the registration of lookup tables.

#include "test_element_support.h"

#include "core/uLossFlags.h"

#include <QThread>

#include <thread>

namespace
{

// Builds test instruments on the current sheet and looks into the hub's per-channel reader and
// writer lists.
class Compile : public SheetFixture
{
protected:
    TTestInstrument *Make(int kind, const std::string &source)
    {
        // Only the source is set; each test then calls CompileAndInit, which compiles every
        // instrument at once.
        auto *e = new TTestInstrument(CurrentSheet, kind);
        e->show(); // as ElemCreate shows a new instrument
        e->SetSource(source);
        return e;
    }
    static bool IsReader(int ch, const TDWElement *e)
    {
        // Linear scan comparing pointers; Count is the list's length. IsWriter below does the same
        // over Writers.
        const TPtrList &r = Terminal.Channels[ch].Readers;
        for (int i = 0; i < r.Count; ++i)
            if (r[i] == e)
                return true;
        return false;
    }
    static bool IsWriter(int ch, const TDWElement *e)
    {
        const TPtrList &w = Terminal.Channels[ch].Writers;
        for (int i = 0; i < w.Count; ++i)
            if (w[i] == e)
                return true;
        return false;
    }
    // Feeds one frame to the hub with evaluation on; the tests read the result as whether some
    // registered reader took the frame: false on a channel without readers, and false when the
    // last argument is false and the value is only stored.
    static bool Frame(const std::string &f) { return Terminal.ProcessCommand(f, nullptr, true); }
};

TEST_F(Compile, ExpressionReadsEveryChannelAndSeesStoredValues)
{
    TTestInstrument *e = Make(ikExpression, "#3*#4");
    TDynaFunctionManager::CompileAndInit();
    EXPECT_TRUE(e->CompiledOk);
    EXPECT_FALSE(e->SourceEmpty);
    EXPECT_TRUE(IsReader(3, e));
    EXPECT_TRUE(IsReader(4, e));
    // Each channel is listed once, in the order it appears in the source.
    EXPECT_EQ(e->InputChannels.Items, (std::vector<std::int32_t>{3, 4}));

    EXPECT_TRUE(Frame("#3F2;"));
    EXPECT_TRUE(Frame("#4F5,5;"));
    // "#<ch>F<value>;" sends a number, and "5,5" is read as 5.5, so #3*#4 gives 2 * 5.5 = 11.
    EXPECT_DOUBLE_EQ(e->GetValue(), 11);
    EXPECT_TRUE(e->NumberReceived);
    EXPECT_TRUE(e->NeedsRefresh);
    // An "S" frame carries text: the expression is not evaluated again and keeps 11, yet the frame
    // counts as taken.
    EXPECT_TRUE(Frame("#4S text;")) << "a reader is evaluated only for numbers, but counts";
    EXPECT_DOUBLE_EQ(e->GetValue(), 11);
    EXPECT_TRUE(e->NumberReceived);
}

TEST_F(Compile, InputKindsTable)
{
    struct Case {
        const char *source;
        int kind;
        bool compiled, empty;
        std::vector<int> readers;
        int output;
        bool complex;
    };
    // Columns: source, kind, compiled, empty, channels read, output channel, complex. A
    // channel-text input compiles only a bare channel (blanks around it allowed); a text
    // expression is complex when it is more than a bare channel; an output accepts only one bare
    // channel; "#1000" does not compile; "#5 + #5" reads channel 5 once.
    const Case cases[] = {
        {"#7", ikChannelText, true, false, {7}, 0, false},
        {"  #7\t ", ikChannelText, true, false, {7}, 0, false},
        {"#7+1", ikChannelText, false, false, {}, 0, false},
        {"(#7)", ikChannelText, false, false, {}, 0, false},
        {"#7", ikExpressionText, true, false, {7}, 0, false},
        {"#7*2", ikExpressionText, true, false, {7}, 0, true},
        {"-#7", ikExpressionText, true, false, {7}, 0, true},
        {"#20", ikOutputChannel, true, false, {}, 20, false},
        {"#20+0", ikOutputChannel, false, false, {}, 0, false},
        {"#20;#21", ikOutputChannel, false, false, {}, 0, false},
        {"#1+", ikExpression, false, false, {}, 0, false},
        {"#1000", ikExpression, false, false, {}, 0, false},
        {"", ikExpression, false, true, {}, 0, false},
        {"   ", ikExpressionText, false, true, {}, 0, false},
        {"#5 + #5", ikExpression, true, false, {5}, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.source) + " kind " + std::to_string(c.kind));
        TTestInstrument *e = Make(c.kind, c.source);
        TDynaFunctionManager::CompileAndInit();
        EXPECT_EQ(e->CompiledOk, c.compiled);
        EXPECT_EQ(e->SourceEmpty, c.empty);
        EXPECT_EQ(e->OutputChannel, c.output);
        // ComplexInput is checked only for text expressions that compiled.
        if (c.compiled && c.kind == ikExpressionText) {
            EXPECT_EQ(e->ComplexInput, c.complex);
        }
        int readerCount = 0;
        // Counts every occurrence of e over all channels, so a channel registered twice would fail
        // the count even if each IsReader passes.
        for (int ch = 0; ch < ChannelCount; ++ch)
            for (int i = 0; i < Terminal.Channels[ch].Readers.Count; ++i)
                if (Terminal.Channels[ch].Readers[i] == e)
                    ++readerCount;
        EXPECT_EQ(readerCount, static_cast<int>(c.readers.size())) << "each channel once";
        for (int ch : c.readers)
            EXPECT_TRUE(IsReader(ch, e));
        if (c.output) {
            EXPECT_TRUE(IsWriter(c.output, e));
        }
        if (c.kind == ikOutputChannel) {
            EXPECT_EQ(e->InputChannels.Count, 0);
        }
        // Each case's instrument is deleted before the next is made, so every CompileAndInit sees
        // one row's instrument only.
        delete e;
    }
}

TEST_F(Compile, NumbersAndTextsReachTheRightKinds)
{
    TTestInstrument *num = Make(ikExpression, "#7");
    TTestInstrument *text = Make(ikChannelText, "#7");
    TTestInstrument *both = Make(ikExpressionText, "#7");
    TTestInstrument *complex = Make(ikExpressionText, "#7*2");
    TDynaFunctionManager::CompileAndInit();

    // A number reaches the numeric, the plain text-expression and the complex instrument (3 * 2 =
    // 6), but not the channel-text one.
    EXPECT_TRUE(Frame("#7F3;"));
    EXPECT_DOUBLE_EQ(num->GetValue(), 3);
    EXPECT_FALSE(text->NeedsRefresh) << "numbers are not passed to a text input";
    EXPECT_DOUBLE_EQ(both->GetValue(), 3);
    EXPECT_DOUBLE_EQ(complex->GetValue(), 6);

    // Refresh clears NeedsRefresh, so the flags after the next frame show which instruments that
    // frame marked.
    for (TTestInstrument *e : {num, text, both, complex})
        e->Refresh();
    EXPECT_TRUE(Frame("#7S Pumpe an;"));
    // The text keeps the blank that follows the S.
    EXPECT_EQ(text->GetStringValue(), " Pumpe an");
    EXPECT_FALSE(text->NumberReceived);
    EXPECT_TRUE(text->NeedsRefresh);
    EXPECT_EQ(both->GetStringValue(), " Pumpe an");
    EXPECT_FALSE(num->NeedsRefresh);
    EXPECT_FALSE(complex->NeedsRefresh);
    // Only a bare channel takes text: the complex input neither stores the string nor asks for a
    // refresh.
    EXPECT_TRUE(complex->GetStringValue().empty());

    // A "/" frame stores without evaluating.
    EXPECT_FALSE(Terminal.ProcessCommand("#7F9;", nullptr, false));
    // The stored 9 was not evaluated, so num still shows 3; the next evaluated frame gives 1.
    EXPECT_DOUBLE_EQ(num->GetValue(), 3);
    EXPECT_TRUE(Frame("#7F1;"));
    EXPECT_DOUBLE_EQ(num->GetValue(), 1);
}

TEST_F(Compile, OutputKindIsWriterEvenWithoutChannelRegistration)
{
    TTestInstrument *out = Make(ikOutputChannel, "#20");
    // With registration off the output still becomes a writer of channel 20, but the input is no
    // reader of 21, so a frame there is taken by nobody.
    out->RegisterChannels = false;
    TTestInstrument *in = Make(ikExpression, "#21");
    in->RegisterChannels = false;
    TDynaFunctionManager::CompileAndInit();
    EXPECT_TRUE(out->CompiledOk);
    EXPECT_EQ(out->OutputChannel, 20);
    EXPECT_TRUE(IsWriter(20, out));
    EXPECT_TRUE(in->CompiledOk);
    EXPECT_FALSE(IsReader(21, in));
    EXPECT_FALSE(Frame("#21F1;"));
}

TEST_F(Compile, DisabledInstrumentsAreNotCompiledAndKeepNoResults)
{
    TTestInstrument *e = Make(ikExpression, "#3");
    TDynaFunctionManager::CompileAndInit();
    ASSERT_TRUE(e->CompiledOk);
    e->Disabled = true;
    // Recompiling a disabled instrument drops its tokens, program, input channels and reader
    // entry, so a later frame on channel 3 reaches nothing.
    TDynaFunctionManager::CompileAndInit();
    EXPECT_FALSE(IsReader(3, e));
    EXPECT_FALSE(e->CompiledOk);
    EXPECT_TRUE(e->Tokens.empty());
    EXPECT_TRUE(e->Program.empty());
    EXPECT_EQ(e->InputChannels.Count, 0);
    EXPECT_FALSE(Frame("#3F1;"));
    EXPECT_DOUBLE_EQ(e->GetValue(), 0);

    e->Disabled = false;
    TDynaFunctionManager::CompileAndInit();
    EXPECT_TRUE(e->CompiledOk);
}

TEST_F(Compile, RefusedWhileConnected)
{
    TTestInstrument *e = Make(ikExpression, "#3");
    TDynaFunctionManager::CompileAndInit();
    e->SetSource("#4");
    // While Connected, CompileAndInit changes nothing: the reader stays on channel 3 and the loss
    // flag survives; once disconnected, recompiling moves it to channel 4 and clears the flag.
    LossFlags.SignalRecvLoss();
    Terminal.Connected = true;
    TDynaFunctionManager::CompileAndInit();
    Terminal.Connected = false;
    EXPECT_TRUE(IsReader(3, e));
    EXPECT_FALSE(IsReader(4, e));
    EXPECT_TRUE(LossFlags.RecvLoss) << "nothing was touched";
    TDynaFunctionManager::CompileAndInit();
    EXPECT_FALSE(LossFlags.RecvLoss) << "compiling clears the loss flags";
    EXPECT_TRUE(IsReader(4, e));
}

TEST_F(Compile, CompileStateColoursAfterCompiling)
{
    TTestInstrument *ok = Make(ikExpression, "#1");
    TTestInstrument *bad = Make(ikExpression, "#1+");
    TTestInstrument *empty = Make(ikExpression, "");
    TTestInstrument *off = Make(ikExpression, "#1+");
    off->Disabled = true;
    TDynaFunctionManager::CompileAndInit();
    TDWElement::ShowCompileStateAll();
    // Compiled, failed, empty and disabled instruments get these pen colours, empty and disabled
    // the same one; hiding the state brings back the instrument's own FrameColor.
    EXPECT_EQ(ok->FrameShape->PenColor(), 0x85C47Du);
    EXPECT_EQ(bad->FrameShape->PenColor(), 0x2222BDu);
    EXPECT_EQ(empty->FrameShape->PenColor(), 0xC0C0C0u);
    EXPECT_EQ(off->FrameShape->PenColor(), 0xC0C0C0u);
    TDWElement::HideCompileStateAll();
    EXPECT_EQ(bad->FrameShape->PenColor(), bad->FrameColor);
}

TEST_F(Compile, RefreshListAndMemoryFunctionsAreRenewed)
{
    // #1*0 keeps channel 1 as the trigger while the value comes from count() alone: three frames
    // give 3, and after recompiling one frame gives 1.
    TTestInstrument *counter = Make(ikExpression, "#1*0+count()");
    TTestInstrument *quiet = Make(ikExpression, "#1");
    quiet->WantsRefresh = false;
    TSheet *second = TSheet::NewSheet();
    CurrentSheet = second;
    TTestInstrument *later = Make(ikExpression, "#1");
    TDynaFunctionManager::CompileAndInit();
    // counter and later in that order, across both sheets; quiet, with WantsRefresh off, is left
    // out.
    EXPECT_EQ(TDWElement::RefreshList(), (std::vector<TDWElement *>{counter, later}));

    for (int i = 0; i < 3; ++i)
        Frame("#1F5;");
    EXPECT_DOUBLE_EQ(counter->GetValue(), 3);
    TDynaFunctionManager::CompileAndInit();
    Frame("#1F5;");
    EXPECT_DOUBLE_EQ(counter->GetValue(), 1) << "a recompiled count() starts again";
}

TEST_F(Compile, AnsIsTheInstrumentsOwnValue)
{
    TTestInstrument *e = Make(ikExpression, "#2+ans()");
    TDynaFunctionManager::CompileAndInit();
    // ans() is e's current value: the first frame gives 1 + 10 = 11, the second 1 + 11 = 12.
    e->SetValue(10);
    Frame("#2F1;");
    Frame("#2F1;");
    EXPECT_DOUBLE_EQ(e->GetValue(), 12);
}

TEST_F(Compile, DeletedReaderIsNotEvaluatedByALaterFrame)
{
    TTestInstrument *e = Make(ikExpression, "#9");
    TDynaFunctionManager::CompileAndInit();
    // Deleting the instrument takes it off channel 9's readers, so no stale pointer is evaluated.
    delete e;
    EXPECT_FALSE(Frame("#9F1;")) << "no reader left";
}

TEST_F(Compile, HiddenElementsFollowTheRunPage)
{
    TTestInstrument *hidden = Make(ikExpression, "#1");
    hidden->HiddenInRun = true;
    TTestInstrument *off = Make(ikExpression, "#1");
    off->Disabled = true;
    TTestInstrument *plain = Make(ikExpression, "#1");
    // Hiding covers HiddenInRun and Disabled instruments, without compiling; showing brings both
    // back, and plain is never hidden.
    TDynaFunctionManager::SetHiddenElementsVisible(false);
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_TRUE(off->isHidden());
    EXPECT_FALSE(plain->isHidden());
    TDynaFunctionManager::SetHiddenElementsVisible(true);
    EXPECT_FALSE(hidden->isHidden());
    EXPECT_FALSE(off->isHidden());
}

// ---- lookup tables -----------------------------------------------------------

TEST_F(Compile, ValidTableIsCallableByItsNameInAnyCase)
{
    // The table "Pumpe" registers as "pumpe" and is found in any case, but "pumpe2" is another
    // name; here a table call with 2 returns 20, so upper gives 21.
    auto *pumpe = new TTestTable(CurrentSheet, "Pumpe");
    TTestInstrument *lower = Make(ikExpression, "pumpe(#1)");
    TTestInstrument *upper = Make(ikExpression, "PUMPE(#1)+1");
    TTestInstrument *longer = Make(ikExpression, "pumpe2(#1)");
    TDynaFunctionManager::CompileAndInit();
    EXPECT_EQ(pumpe->Prepared, 1);
    EXPECT_TRUE(pumpe->CompiledOk);
    ASSERT_EQ(DynaFunctionList.size(), 1u);
    EXPECT_EQ(DynaFunctionList[0]->Name, "pumpe");
    EXPECT_TRUE(lower->CompiledOk);
    EXPECT_TRUE(upper->CompiledOk);
    EXPECT_FALSE(longer->CompiledOk);
    Frame("#1F2;");
    EXPECT_DOUBLE_EQ(lower->GetValue(), 20);
    EXPECT_DOUBLE_EQ(upper->GetValue(), 21);
}

TEST_F(Compile, TableNameClashes)
{
    struct Case {
        const char *what;
        std::vector<std::string> names;
        std::vector<bool> registered;
    };
    // From the cases: a name fails with an earlier one that equals it ignoring case or that it is
    // a prefix of, and both fail; a longer name after a shorter one registers. In "abc", "ab", "a"
    // each later name clashes with all before it, so none registers.
    const Case cases[] = {
        {"same name, other case", {"Kurve", "kurve"}, {false, false}},
        {"three of a name", {"Kurve", "kurve", "KURVE"}, {false, false, false}},
        {"shorter after longer", {"temperatur", "temp"}, {false, false}},
        {"longer after shorter", {"temp", "temperatur"}, {true, true}},
        {"clash list grows", {"abc", "ab", "a"}, {false, false, false}},
        {"unrelated", {"alpha", "beta"}, {true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The tables are freed at the end of each case, so DynaFunctionList, rebuilt by each
        // CompileAndInit, holds only this case's names.
        std::vector<std::unique_ptr<TTestTable>> tables;
        for (const std::string &n : c.names)
            tables.push_back(std::make_unique<TTestTable>(CurrentSheet, n));
        TDynaFunctionManager::CompileAndInit();
        std::size_t count = 0;
        for (std::size_t i = 0; i < tables.size(); ++i) {
            EXPECT_EQ(tables[i]->CompiledOk, c.registered[i]) << c.names[i];
            if (c.registered[i])
                ++count;
        }
        EXPECT_EQ(DynaFunctionList.size(), count);
    }
}

TEST_F(Compile, InvalidDisabledAndLongNamedTables)
{
    auto *invalid = new TTestTable(CurrentSheet, "kaputt", false);
    auto *off = new TTestTable(CurrentSheet, "aus");
    off->Disabled = true;
    // A third argument of false makes the table invalid; it and its users fail. A disabled table
    // is never prepared, so its users fail too. The 26-letter name registers cut to its first 20
    // letters, and only that cut name is callable.
    auto *longName = new TTestTable(CurrentSheet, "abcdefghijklmnopqrstuvwxyz");
    TTestInstrument *user = Make(ikExpression, "kaputt(#1)");
    TTestInstrument *offUser = Make(ikExpression, "aus(#1)");
    TTestInstrument *cut = Make(ikExpression, "abcdefghijklmnopqrst(#1)");
    TDynaFunctionManager::CompileAndInit();
    EXPECT_FALSE(invalid->CompiledOk);
    EXPECT_EQ(off->Prepared, 0) << "a disabled table is not loaded";
    EXPECT_FALSE(user->CompiledOk);
    EXPECT_FALSE(offUser->CompiledOk);
    ASSERT_EQ(DynaFunctionList.size(), 1u);
    EXPECT_EQ(DynaFunctionList[0]->Name, "abcdefghijklmnopqrst");
    EXPECT_TRUE(longName->CompiledOk);
    EXPECT_TRUE(cut->CompiledOk);
}

// ---- threads -------------------------------------------------------------------

// Four threads feed frames through the hub while the GUI thread refreshes:
// the last refresh shows each instrument's last value.
TEST_F(Compile, FramesFromWorkerThreadsWhileTheGuiRefreshes)
{
    TTestInstrument *a = Make(ikExpression, "#1*2");
    TTestInstrument *b = Make(ikExpressionText, "#2");
    TDynaFunctionManager::CompileAndInit();
    // running counts live workers; the GUI thread keeps calling RefreshPending until all four are
    // done, then joins them and refreshes once more so Shown matches the final value.
    std::atomic<int> running{4};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 1; i <= 3000; ++i) {
                // t * 10000 + i keeps each thread's numbers apart, e.g. thread 2 sends 20001 to
                // 23000.
                const std::string n = std::to_string(t * 10000 + i);
                Terminal.ProcessCommand("#1F" + n + ";", nullptr, true);
                // Odd i sends text, even i a number, so channel 2 mixes both kinds; b must end
                // with the channel's last stored value and text, whichever thread wrote them.
                Terminal.ProcessCommand(i % 2 ? "#2S" + n + ";" : "#2F" + n + ";", nullptr, true);
            }
            --running;
        });
    while (running > 0)
        TDWElement::RefreshPending();
    for (auto &th : threads)
        th.join();
    TDWElement::RefreshPending();
    EXPECT_DOUBLE_EQ(a->Shown, a->GetValue());
    EXPECT_DOUBLE_EQ(a->GetValue(), 2 * Terminal.Channels[1].Value);
    EXPECT_DOUBLE_EQ(b->GetValue(), Terminal.Channels[2].Value);
    EXPECT_EQ(b->GetStringValue(), Terminal.Channels[2].Text);
}

} // namespace
