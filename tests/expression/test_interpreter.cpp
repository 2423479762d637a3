// Interpreter: every operator and built-in function over a channel array,
// the stack's limits, hostile values and the hooks of "sheet".

#include "ExprTestSupport.h"

#include <cstdint>
#include <limits>

namespace
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double Pi = 3.141592653589793;

// An empty subclass that gives these tests their own suite name on the shared fixture.
class InterpreterTest : public ExprTest
{
};

struct TEvalCase {
    const char *Source;
    double Expected;
};

// Channels: #1 = 1.5, #2 = 2, #3 = -3, #5 = 2.
TEST_F(InterpreterTest, OperatorsAndFunctions)
{
    // Channel #4 stays 0 from SetUp.
    Ch[1] = 1.5;
    Ch[2] = 2;
    Ch[3] = -3;
    Ch[5] = 2;
    // Decimal commas and ";" between arguments are the syntax, so "max(1,2)" is max of the single
    // value 1.2; "2^3^2" = 64 shows ^ grouping from the left, (2^3)^2, and "-#5^2" = 4 shows the
    // sign binding first, (-2)^2; mod truncates both operands, so "7,5 mod 2" is 7 mod 2 = 1 and
    // "5 mod 0,5" divides by 0; "bitnot(5;4)" inverts the low four bits, 0101 to 1010 = 10;
    // "int8(200)" wraps to 200 - 256 = -56.
    const TEvalCase cases[] = {
        // arithmetic and priorities
        {"#1*2+#2", 5},
        {"#1+#2*3", 7.5},
        {"(#1+#2)*3", 10.5},
        {"#5-#2-#3", 3},
        {"7/2", 3.5},
        {"1/0", NaN},
        {"0/0", NaN},
        {"2^10", 1024},
        {"2^0,5", 1.4142135623730951},
        {"0^0", 1},
        {"0^3", 0},
        {"(-2)^3", -8},
        {"2^3^2", 64},
        {"2^(0-1)", 0.5},
        {"-#5^2", 4},
        {"3*(-#5)", -6},
        {"-2+3", 1},
        {"-#1*2", -3},
        // modulo on whole numbers, the sign of the left operand
        {"7 mod 3", 1},
        {"-7 mod 3", -1},
        {"7 mod (-3)", 1},
        {"7,5 mod 2", 1},
        {"5 mod 0,5", NaN},
        {"5 mod 0", NaN},
        {"-7,9 mod 2", -1},
        // comparisons
        {"3==3", 1},
        {"3==4", 0},
        {"3/=4", 1},
        {"3/=3", 0},
        {"(1/0) /= (1/0)", 1},
        {"(1/0) == (1/0)", 0},
        {"2<=2", 1},
        {"3<=2", 0},
        {"2<3", 1},
        {"3<3", 0},
        {"3>=4", 0},
        {"4>=4", 1},
        {"4>3", 1},
        {"3>3", 0},
        // logic: true from 1e-6 on, negative is false
        {"0,5 and 1", 1},
        {"0,000001 and 1", 1},
        {"0,0000001 and 1", 0},
        {"-1 or 0", 0},
        {"0 or 2", 1},
        {"1 xor 1", 0},
        {"1 xor 0", 1},
        {"#1>1 and #2<3", 1},
        // bits on whole numbers
        {"5 bitand 3", 1},
        {"5 bitor 3", 7},
        {"5 bitxor 3", 6},
        {"5,9 bitand 7", 5},
        {"(-1) bitand 255", 255},
        {"bitnot(5;4)", 10},
        {"bitnot(5;0)", 0},
        {"bitnot(0;32)", 4294967295.0},
        {"bitnot(0;40)", 4294967295.0},
        // numbers
        {"0xFFFFFFFF", -1},
        {"0b1011+0x1f", 42},
        {"max(1,2)", 1.2},
        // built-ins
        {"min(#1)", 1.5},
        {"min(#1;#3;7)", -3},
        {"max(3;9;4)", 9},
        {"pi()", Pi},
        {"eule()", 2.718281828459045},
        {"if(0,000001;7;9)", 9},
        {"if(0,0000011;7;9)", 7},
        {"if(0;7)", 0},
        {"if(1;7)", 7},
        {"if(#3;7;9)", 9},
        {"SIN(0)", 0},
        {"sin(pi()/2)", 1},
        {"cos(0)", 1},
        {"tan(0)", 0},
        {"arcsin(1)", Pi / 2},
        {"arcsin(1,5)", NaN},
        {"arccos(1)", 0},
        {"arccos(-1,5)", NaN},
        {"arctan(1)", Pi / 4},
        {"deg(pi())", 180},
        {"rad(180)", Pi},
        {"sqrt(16)", 4},
        {"sqrt(-1)", NaN},
        {"nroot(3;8)", 2},
        {"nroot(2;-4)", NaN},
        {"log(1000)", 3},
        {"log(0)", NaN},
        {"log(-1)", NaN},
        {"ln(eule())", 1},
        {"ln(0)", NaN},
        {"abs(#3)", 3},
        {"null(#1;#2)", 0},
        {"round(2,5)", 3},
        {"round(2,49)", 2},
        {"round(-2,5)", -2},
        {"round(-2,7)", -3},
        {"round(3,14159;2)", 3.14},
        {"round(1234;-2)", 1200},
        {"round(1,005;2)", 1},
        {"round(1234;-2,5)", 1200},
        {"round(1250;-2,5)", 1300},
        {"round(1,25;1,5)", 1.25},
        {"not(0)", 1},
        {"not(0,5)", 0},
        {"not(-1)", 1},
        {"int8(200)", -56},
        {"int8(-129)", 127},
        {"int16(-3,9)", -3},
        {"int32(3,9)", 3},
        {"int32(0x7FFFFFFF+1)", -2147483648.0},
        {"uint8(-1)", 255},
        {"uint16(-1)", 65535},
        {"uint32(-1)", 4294967295.0},
        {"uint8(256+7)", 7},
    };
    for (const TEvalCase &tc : cases) {
        // Names the source in any failure report, since the loop has no line per case.
        SCOPED_TRACE(tc.Source);
        EXPECT_TRUE(SameNumber(tc.Expected, Eval(tc.Source)));
    }
}

TEST_F(InterpreterTest, AnsIsTheCallersValue)
{
    // ans() returns the value handed to Evaluate, not anything from an earlier run.
    EXPECT_EQ(Eval("ans()+1", 41), 42);
    EXPECT_EQ(Eval("ans()", -2.5), -2.5);
}

TEST_F(InterpreterTest, ChannelValuesAreReadAtEachEvaluation)
{
    TCompiledInput c;
    // Compiled once; the two evaluations below read the channels as they stand at each run, 2 * 5
    // = 10 and then 2 * 6 = 12.
    ASSERT_TRUE(Compile("#3*#4", c));
    Ch[3] = 2;
    Ch[4] = 5;
    EXPECT_EQ(Evaluate(c), 10);
    Ch[4] = 6;
    EXPECT_EQ(Evaluate(c), 12);
}

TEST_F(InterpreterTest, ChannelSourceWithAStride)
{
    struct TSlot {
        double Value = 0;
        char Other[40] = {};
    };
    // Channel n is read at a stride of sizeof(TSlot) bytes from slots[0].Value, so #999 reaches
    // slots[999].Value past the 40 other bytes of each slot.
    static TSlot slots[1000];
    slots[0].Value = 1;
    slots[999].Value = 7;
    SetChannelValueSource(&slots[0].Value, sizeof(TSlot));
    EXPECT_EQ(Eval("#0+#999"), 8);
    // After the reset the same source gives 0, so it no longer reads the slots.
    ResetChannelValueSource();
    EXPECT_EQ(Eval("#0+#999"), 0);
}

TEST_F(InterpreterTest, EmptyProgramAndUnderflowGiveZero)
{
    TCompiledInput empty;
    // A program with no tokens gives 0, and so does no program at all, with CalcProgram null.
    EXPECT_EQ(Evaluate(empty), 0);
    TInterpreter::CalcProgram = nullptr;
    TInterpreter::Interprete();
    EXPECT_EQ(TInterpreter::CalcResult, 0);
}

TEST_F(InterpreterTest, StackOverflowStoresNothingAndGoesOn)
{
    // 1500 arguments: 500 pushes find the stack full, 500 pops find it empty.
    std::string source = "max(1";
    for (int i = 1; i < 1500; ++i)
        source += ";2";
    source += ")";
    // The evaluation still finishes with the right maximum.
    EXPECT_EQ(Eval(source), 2);
    bool overflow = false, underflow = false;
    // The interpreter's messages arrive through the error hook installed in SetUp.
    for (const std::string &m : Messages()) {
        overflow |= m == "Overflow of UPNStack, max 1000 Items";
        underflow |= m == "Cant perform pop operation from empty UPNstack!";
    }
    EXPECT_TRUE(overflow);
    EXPECT_TRUE(underflow);
}

TEST_F(InterpreterTest, IntegerConversionsOfHostileValues)
{
    // Ch1 is the value placed in channel #1 for each case.
    const struct {
        const char *Source;
        double Ch1;
        double Expected;
    } cases[] = {
        {"#1 mod 3", NaN, NaN},
        {"#1 mod 3", Inf, NaN},
        {"7 mod #1", -Inf, NaN},
        {"#1 mod (-1)", -1e300, 0},
        {"#1 mod (-1)", -9223372036854775808.0, 0},
        {"#1 mod 10", 1e300, 7}, // saturates at 2^63-1
        {"#1 bitand 1", NaN, NaN},
        {"#1 bitor 1", Inf, NaN},
        {"#1 bitxor 1", 1e300, 9223372036854775806.0},
        {"bitnot(#1;4)", NaN, NaN},
        {"bitnot(1;#1)", Inf, NaN},
        {"bitnot(0;#1)", 1e300, 4294967295.0},
        {"int8(#1)", NaN, NaN},
        {"int8(#1)", 1e300, -1},
        {"int8(#1)", -1e300, 0},
        {"uint32(#1)", -Inf, NaN},
        {"uint32(#1)", 1e300, 4294967295.0},
        {"round(#1)", NaN, NaN},
        {"round(#1)", Inf, NaN},
        {"round(#1)", 1e300, 9223372036854775807.0},
        {"round(#1)", -1e300, -9223372036854775808.0},
        {"round(2,5;#1)", NaN, NaN},
        {"round(#1;2)", 1e300, 9223372036854775807.0 / 100},
        {"2^#1", 2e9, Inf},
        {"(-2)^#1", 2e9 + 1, -Inf},
        {"1^#1", NaN, 1},
        {"if(#1;1;2)", NaN, 2},
        {"#1 and 1", NaN, 0},
        {"not(#1)", NaN, 0},
        {"sheet(#1)", NaN, 0},
    };
    // NaN and infinities give NaN from integer operations, while huge finite values saturate at
    // the 64-bit limits: 1e300 becomes 2^63 - 1, whose last digit gives "mod 10" = 7, whose last
    // bit cleared gives the bitxor case, whose low byte 0xFF gives int8 -1, and -1e300 becomes
    // -2^63, whose low byte gives 0.
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.Source);
        SCOPED_TRACE(Num(tc.Ch1));
        Ch[1] = tc.Ch1;
        EXPECT_TRUE(SameNumber(tc.Expected, Eval(tc.Source)));
    }
}

// Every operator and every function, fed every awkward value in every
// argument position: each evaluation leaves exactly one number and no
// sanitizer report.
TEST_F(InterpreterTest, EveryOperationSurvivesEveryValue)
{
    // The values sit on and just past the edges of conversion: 4e9 above 32 bits, 9.3e18 above
    // 2^63, the two 64-bit limits themselves, signed zero and the smallest denormal.
    const double values[] = {NaN,
                             Inf,
                             -Inf,
                             1e300,
                             -1e300,
                             0,
                             -0.0,
                             1,
                             -1,
                             0.5,
                             1e-7,
                             4e9,
                             -4e9,
                             9.3e18,
                             -9.3e18,
                             9223372036854775807.0,
                             -9223372036854775808.0,
                             std::numeric_limits<double>::denorm_min()};
    std::vector<std::string> sources;
    // Rows run from 1 to OperatorRows inclusive; each binary operator is written between channels
    // #1 and #2.
    for (int row = 1; row <= OperatorRows; ++row)
        if (OperatorTable[row].Binary)
            sources.push_back("#1 " + OperatorTable[row].Name + " #2");
    // Builds a call such as "name(#1;#2;#3)" with n channel arguments.
    auto call = [](const TFunctionDefins &def, int n) {
        std::string s = def.Name + "(";
        for (int i = 0; i < n; ++i)
            s += (i ? ";#" : "#") + Num(i + 1);
        return s + ")";
    };
    // Null entries in FunctionTable are skipped.
    for (TFunctionDefins *def : FunctionTable) {
        if (!def)
            continue;
        // A fixed-arity function is called with ArgMin arguments only; a variadic one with every
        // count from ArgMin to ArgMax, or to 3 when ArgMax is 0.
        const int most = !def->Variadic ? def->ArgMin : def->ArgMax == 0 ? 3 : def->ArgMax;
        for (int n = def->ArgMin; n <= most; ++n)
            sources.push_back(call(*def, n));
    }
    // Functions from MemFunctionDefs are tried only at their minimum argument count.
    for (const auto &def : MemFunctionDefs)
        sources.push_back(call(*def, def->ArgMin));

    int evaluations = 0;
    for (const std::string &source : sources) {
        SCOPED_TRACE(source);
        TCompiledInput c;
        ASSERT_TRUE(Compile(source, c)) << LastMessage();
        // 18 * 18 * 3 = 972 evaluations per source; a is also passed as ans, so ans() meets the
        // same values.
        for (double a : values)
            for (double b : values)
                for (double d : {0.0, NaN, 3.0}) {
                    Ch[1] = a;
                    Ch[2] = b;
                    Ch[3] = d;
                    Evaluate(c, a);
                    // An empty stack after each run shows that no evaluation left extra values on
                    // it.
                    EXPECT_EQ(UPNStack.StackCount, 0);
                    ++evaluations;
                }
    }
    EXPECT_GT(evaluations, 0);
}

TEST_F(InterpreterTest, SheetAsksTheTabsAndAnswersTheSheetShownNow)
{
    EXPECT_EQ(Eval("sheet(2)"), 0); // no sheet tabs registered

    // Static so that the hooks, lambdas with no capture, can reach it.
    static std::vector<int> requests;
    requests.clear();
    SheetSelectHook = [](int tabIndex) { requests.push_back(tabIndex); };
    SheetCurrentHook = [] { return 3; };
    Ch[1] = 1e300;
    // The argument is truncated and made zero-based: 2.9 asks for tab 1 and 1 for tab 0, while 0,
    // -1 and 1e300 send no request; every call answers what SheetCurrentHook reports.
    EXPECT_EQ(Eval("sheet(2,9)"), 3);
    EXPECT_EQ(Eval("sheet(1)"), 3);
    EXPECT_EQ(Eval("sheet(0)"), 3);
    EXPECT_EQ(Eval("sheet(-1)"), 3);
    EXPECT_EQ(Eval("sheet(#1)"), 3);
    EXPECT_EQ(requests, (std::vector<int>{1, 0}));
}

TEST_F(InterpreterTest, DateAndTimeAreLocalCalendarNumbers)
{
    // date() gives the date as the digits YYYYMMDD, time() the time as HHMMSS, and datetime()
    // both, with the date in the digits above the six of the time.
    const double date = Eval("date()");
    const double time = Eval("time()");
    const double both = Eval("datetime()");
    EXPECT_GE(date, 20240101);
    EXPECT_LE(date, 99991231);
    EXPECT_GE(time, 0);
    EXPECT_LE(time, 235959);
    // The last two digits of time() are the seconds.
    EXPECT_LE(std::fmod(time, 100), 60);
    // the three calls may straddle a day change, never more
    const double bothDate = std::floor(both / 1000000);
    EXPECT_TRUE(bothDate == date || bothDate == date + 1) << Num(both);
}

} // namespace
