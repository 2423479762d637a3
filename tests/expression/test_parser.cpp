// Parser: postfix programs, priorities, the unary minus, argument counts and
// every failure.

#include "ExprTestSupport.h"

namespace
{

class ParserTest : public ExprTest
{
};

// Programs are printed in postfix, and /n gives the parser's argument count. Operators of equal
// rank group from the left, even ^: "2^3^2" yields "2 3 ^ 2 ^". A unary minus becomes
// multiplication by -1 and binds tighter than ^. So "-2^2" is (-1*2)^2.
TEST_F(ParserTest, Programs)
{
    const struct {
        const char *Source;
        const char *Program;
    } cases[] = {
        {"#1", "#1"},
        {"#1+#2*3", "#1 #2 3 * +"},
        {"(#1+#2)*3", "#1 #2 + 3 *"},
        {"#1-#2-#3", "#1 #2 - #3 -"},
        {"2^3^2", "2 3 ^ 2 ^"},
        {"1+2*3^4", "1 2 3 4 ^ * +"},
        {"#1>5 and #2<3", "#1 5 > #2 3 < and"},
        {"1 bitor 2 == 3", "1 2 bitor 3 =="},
        {"7 mod 3*2", "7 3 mod 2 *"},
        {"max(#1;#2;5)", "#1 #2 5 max/3"},
        {"pi()", "pi/0"},
        {"count()", "count/0"},
        {"if(#1;2)", "#1 2 if/2"},
        {"if(#1;2;3)", "#1 2 3 if/3"},
        {"sin(1,5)", "r1.5 sin/1"},
        {"-#1*2", "-1 #1 * 2 *"},
        {"-2^2", "-1 2 * 2 ^"},
        {"-2+3", "-1 2 * 3 +"},
        {"3*(-#1)", "3 -1 #1 * *"},
        {"-(#1+1)", "-1 #1 1 + *"},
        {"abs(-#1)", "-1 #1 * abs/1"},
        {"round(#1;-2)", "#1 -1 2 * round/2"},
        {"min(max(1;2);sqrt(4))", "1 2 max/2 4 sqrt/1 min/2"},
        {"((#3))", "#3"},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.Source);
        TCompiledInput c;
        ASSERT_TRUE(Compile(tc.Source, c)) << LastMessage();
        EXPECT_EQ(ProgramText(c.Program), tc.Program);
    }
}

// A minus straight after an operator, as in "3*-#1" or "--1", fails here. The Programs cases show
// that "3*(-#1)" compiles. A lone "=" lexes but does not join two operands here. A comma after a
// channel, as in "sin(#1,5)", is an unknown operator.
TEST_F(ParserTest, Failures)
{
    const struct {
        const char *Source;
        const char *Message; // the first diagnostic
    } cases[] = {
        {"max()", "Parser: Wrong number of arguments!"},
        {"if(#1)", "Parser: Wrong number of arguments!"},
        {"if(#1;2;3;4)", "Parser: Wrong number of arguments!"},
        {"sin(#1;5)", "Parser: Wrong number of arguments!"},
        {"pi(1)", "Parser: Wrong number of arguments!"},
        {"round(1;2;3)", "Parser: Wrong number of arguments!"},
        {"floatavg(#1)", "Parser: Wrong number of arguments!"},
        {"count(1)", "Parser: Wrong number of arguments!"},
        {"sin(#1,5)", "Unclassifiable statement, missing or wrong operator"},
        {"#1 = 2", "Unclassifiable statement, missing or wrong operator"},
        {"3*-#1", "Unclassifiable statement, expected operand"},
        {"3*-#5", "Unclassifiable statement, expected operand"},
        {"--1", "Unclassifiable statement, expected operand"},
        {"'abc'", "Unclassifiable statement, expected operand"},
        {"1+'abc'", "Unclassifiable statement, expected operand"},
        {"()", "Unclassifiable statement, expected operand"},
        {"(1+2", "Closing bracket expected"},
        {"((1)", "Closing bracket expected"},
        {"(1;2)", "Closing bracket expected"},
        {"pi", "Parser: Statement incomplete"},
        {"1+", "Parser: Statement incomplete"},
        {"-", "Parser: Statement incomplete"},
        {"sin(", "Parser: Statement incomplete"},
        {"sin(1", "Parser: Statement incomplete"},
        {"pi+1", "Parser: Expected '(' "},
        {"#1 #2", "Unclassifiable statement, expected operator"},
        {"sin(1 2)", "Unclassifiable statement, expected operator"},
        // tokens left over do not compile
        {"#1;#2", "Parser: Unexpected text after the end of the expression"},
        {"#1)+5", "Parser: Unexpected text after the end of the expression"},
        {"#1)", "Parser: Unexpected text after the end of the expression"},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.Source);
        Messages().clear();
        TCompiledInput c;
        EXPECT_FALSE(Compile(tc.Source, c));
        // Every text here lexes, so each failure comes from the parser.
        EXPECT_TRUE(c.LexDone);
        EXPECT_EQ(FirstMessage(), tc.Message);
    }
}

TEST_F(ParserTest, LeftoverTokensFailButChannelsStayCollected)
{
    TCompiledInput c;
    EXPECT_FALSE(Compile("#1;#2", c));
    // The lexer collects channels before parsing. They are still there when the parser rejects the
    // leftover ";#2".
    EXPECT_EQ(c.Channels(), (std::vector<int>{1, 2}));
}

TEST_F(ParserTest, UnaryMinusInsertsATokenSoANegatedChannelIsNoPlainChannel)
{
    TCompiledInput plain;
    ASSERT_TRUE(Compile("#12", plain));
    EXPECT_EQ(plain.Tokens.size(), 1u);

    TCompiledInput negated;
    ASSERT_TRUE(Compile("-#12", negated));
    // The minus turns into the two tokens "-1" and "*" in front of #12. The input therefore holds
    // three tokens instead of one, while Channels() still reports {12}.
    EXPECT_EQ(TokensText(negated.Tokens), "-1 * #12");
    EXPECT_EQ(negated.Channels(), (std::vector<int>{12}));
}

TEST_F(ParserTest, DeepNestingFailsWithoutExhaustingTheStack)
{
    // The deepest nesting a 255-character input can hold still compiles.
    const std::string deep = std::string(127, '(') + "1" + std::string(127, ')');
    EXPECT_EQ(Eval(deep), 1.0);
    // 80 pairs of "-(", the 2 and 80 closing brackets make 241 characters. Each minus becomes -1
    // times the bracket, and an even count keeps 2 positive.
    const std::string signs = [] {
        std::string s;
        for (int i = 0; i < 80; ++i)
            s += "-(";
        return s + "2" + std::string(80, ')');
    }();
    EXPECT_EQ(Eval(signs), 2.0);

    // All three inputs are far longer than the 255-character case above. Each must fail compiling
    // rather than bring the test down.
    for (const std::string &source :
         {std::string(100000, '(') + "1" + std::string(100000, ')'), std::string(100000, '('), [] {
              std::string s;
              for (int i = 0; i < 50000; ++i)
                  s += "abs(";
              return s + "1";
          }()}) {
        TCompiledInput c;
        EXPECT_FALSE(Compile(source, c));
    }
}

} // namespace
