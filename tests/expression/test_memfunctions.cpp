// Memory functions: per-occurrence state over successive evaluations, reset
// and recompilation; run-time functions registered while compiling.

#include "ExprTestSupport.h"

#include <limits>

namespace
{

// A quiet NaN, used both as channel input and as an expected result. SameNumber is used for the
// comparison because NaN never equals itself.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

class MemFunctionTest : public ExprTest
{
protected:
    // Compiles source once (as the compilation does: instances freed first,
    // reset at the end) and evaluates it once per value fed to channel 1.
    std::vector<double> Feed(const std::string &source, const std::vector<double> &values)
    {
        // Freeing first ties the instance list to this one compilation only. ResetAll afterwards
        // gives every instance its starting state before the first value.
        TMemFunction::FreeAll();
        TCompiledInput c;
        EXPECT_TRUE(Compile(source, c)) << source << ": " << LastMessage();
        TMemFunction::ResetAll();
        std::vector<double> results;
        for (double v : values) {
            Ch[1] = v;
            results.push_back(Evaluate(c));
        }
        return results;
    }
};

// Each memory-function occurrence keeps its own state. For "last(#1)-last(last(#1))" fed 1, 2, 4,
// the third evaluation gives 2 - 1 = 1. Here the inner last holds 2 and the outer last holds the
// inner one's earlier 1. floatavg divides the window sum by the window size, counting unfilled
// slots as 0. So 4 then 8 in a window of 4 gives 4/4 = 1, then 12/4 = 3. A window of 2,9 acts as
// 2, giving (2+4)/2 = 3. Windows of zero or below give 0, and NaN or infinite windows give NaN.
TEST_F(MemFunctionTest, Sequences)
{
    const struct {
        const char *Source;
        std::vector<double> Fed;
        std::vector<double> Expected;
    } cases[] = {
        {"last(#1)", {5, 7, 9}, {0, 5, 7}},
        {"z(#1)", {5, 7, 9}, {0, 5, 7}},
        {"Last(#1)+last(#1)", {1, 2}, {0, 2}},
        {"last(#1)-last(last(#1))", {1, 2, 4}, {0, 1, 1}},
        {"seqmin(#1)", {3, 8, 2}, {3, 3, 2}},
        {"seqmax(#1)", {3, 8, 2}, {3, 8, 8}},
        {"seqmax(#1)", {NaN, 1, NaN}, {-std::numeric_limits<double>::infinity(), 1, 1}},
        {"count()", {0, 0, 0}, {1, 2, 3}},
        {"count()*10+count()", {0, 0}, {11, 22}},
        {"floatavg(#1;4)", {10, 10, 10, 10, 10}, {2.5, 5, 7.5, 10, 10}},
        {"floatavg(#1;4)", {4, 8, 0, 0, 0, 0}, {1, 3, 3, 3, 2, 0}},
        {"floatavg(#1;1)", {3, 4, 5}, {3, 4, 5}},
        {"floatavg(#1;2,9)", {2, 4, 6}, {1, 3, 5}},
        {"floatavg(#1;0)", {5, 6}, {0, 0}},
        {"floatavg(#1;-3)", {5}, {0}},
        {"floatavg(#1;0/0)", {5}, {NaN}},
        {"floatavg(#1;1/0)", {5}, {NaN}},
        // the window is cut to 100000 values
        {"floatavg(#1;2147483647)", {100000, 100000}, {1, 2}},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.Source);
        const std::vector<double> results = Feed(tc.Source, tc.Fed);
        ASSERT_EQ(results.size(), tc.Expected.size());
        for (size_t i = 0; i < results.size(); ++i)
            EXPECT_TRUE(SameNumber(tc.Expected[i], results[i])) << "evaluation " << i + 1;
    }
}

// No FreeAll or ResetAll is called here. The sequence only depends on this input's own instance,
// which starts out empty.
TEST_F(MemFunctionTest, ChangingTheWindowRestartsTheAverage)
{
    TCompiledInput c;
    ASSERT_TRUE(Compile("floatavg(#1;#2)", c));
    Ch[1] = 10;
    Ch[2] = 4;
    EXPECT_EQ(Evaluate(c), 2.5);
    EXPECT_EQ(Evaluate(c), 5);
    Ch[1] = 6;
    Ch[2] = 2;
    // The window drops from 4 to 2, so the average starts over: 6/2 = 3, then (6+6)/2 = 6.
    EXPECT_EQ(Evaluate(c), 3);
    EXPECT_EQ(Evaluate(c), 6);
    // an invalid window leaves the state alone
    Ch[2] = 0;
    EXPECT_EQ(Evaluate(c), 0);
    Ch[1] = 8;
    Ch[2] = 2;
    // The window is again 2, the size it had before the invalid 0, so nothing restarts. The kept
    // values are 6 and 6; adding 8 pushes one 6 out, giving (6+8)/2 = 7.
    EXPECT_EQ(Evaluate(c), 7);
}

TEST_F(MemFunctionTest, ResetAllStartsEveryInstanceAgain)
{
    TMemFunction::FreeAll();
    TCompiledInput counter, minimum, average, previous;
    ASSERT_TRUE(Compile("count()", counter));
    ASSERT_TRUE(Compile("seqmin(#1)", minimum));
    ASSERT_TRUE(Compile("floatavg(#1;2)", average));
    ASSERT_TRUE(Compile("last(#1)", previous));
    TMemFunction::ResetAll();
    Ch[1] = 4;
    for (int i = 0; i < 3; ++i) {
        Evaluate(counter);
        Evaluate(minimum);
        Evaluate(average);
        Evaluate(previous);
    }
    // The counter was evaluated three times in the loop, so this fourth evaluation returns 4.
    EXPECT_EQ(Evaluate(counter), 4);

    TMemFunction::ResetAll();
    Ch[1] = 9;
    EXPECT_EQ(Evaluate(counter), 1);
    EXPECT_EQ(Evaluate(minimum), 9);
    EXPECT_EQ(Evaluate(average), 4.5); // the window keeps its size, its values are 0
    EXPECT_EQ(Evaluate(previous), 0);
}

TEST_F(MemFunctionTest, RecompilingFreesTheOldInstances)
{
    const std::vector<double> first = Feed("count()+count()", {0, 0, 0});
    // Each count() occurrence counts on its own, so the sum doubles: 1+1, 2+2, 3+3.
    EXPECT_EQ(first, (std::vector<double>{2, 4, 6}));
    EXPECT_EQ(MemFunctionInstances.size(), 2u);
    const std::vector<double> again = Feed("count()", {0, 0});
    EXPECT_EQ(again, (std::vector<double>{1, 2}));
    // Feed frees the old instances before compiling, so only the single count() of the new source
    // remains.
    EXPECT_EQ(MemFunctionInstances.size(), 1u);
    TMemFunction::FreeAll();
    EXPECT_TRUE(MemFunctionInstances.empty());
}

TEST_F(MemFunctionTest, RunTimeFunctionCallsItsEvaluator)
{
    TDynaFunctionDefins table;
    table.Name = "kennlinie";
    table.Evaluator = [](double x) { return x * 10 + 1; };
    TDynaFunctionDefins unset;
    unset.Name = "leer";
    AddDynaFunction(&table);
    AddDynaFunction(&unset);

    Ch[2] = 3;
    // The evaluator receives the argument's value: 3*10+1 = 31, and the +1 in the source makes 32.
    EXPECT_EQ(Eval("kennlinie(#2)+1"), 32);
    EXPECT_EQ(Eval("KENNLINIE(2)"), 21);
    // A registered function without an evaluator compiles, but evaluates to NaN.
    EXPECT_TRUE(std::isnan(Eval("leer(1)")));

    TCompiledInput c;
    // A run-time function takes exactly one argument. Both two arguments and none fail in the
    // parser.
    EXPECT_FALSE(Compile("kennlinie(1;2)", c));
    EXPECT_EQ(FirstMessage(), "Parser: Wrong number of arguments!");
    EXPECT_FALSE(Compile("kennlinie()", c));
}

} // namespace
