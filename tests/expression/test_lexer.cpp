// Lexer: tokens, collected channels and the errors of every rule.

#include "ExprTestSupport.h"

namespace
{

// One lexer case: the source text, the expected token rendering as TokensText prints it, and the
// channel numbers Channels() should report in order of appearance. A repeated channel stays
// repeated, so "#5 + #5" expects {5, 5}.
struct TLexCase {
    const char *Source;
    const char *Tokens; // nullptr: the text does not tokenize
    std::vector<int> Channels;
};

class LexerTest : public ExprTest
{
};

TEST_F(LexerTest, TokensAndChannels)
{
    // The expected renderings show how the lexer normalizes text. "#007" reads as #7. Binary and
    // hex literals become decimal, and 0xFFFFFFFF wraps to -1. A comma or dot between digits makes
    // a real, printed with an r prefix. Names fold to lower case with /0, because argument counts
    // come later from the parser. Inside "max(1,2)" the comma still joins digits into r1.2, while
    // after a channel, as in "sin(#1,5)", it stands alone. A slash before a quote keeps the quote
    // in the string, and a double quote also closes it.
    const TLexCase cases[] = {
        {"#5+1", "#5 + 1", {5}},
        {"#5 + #5", "#5 + #5", {5, 5}},
        {"#3*#1-#3", "#3 * #1 - #3", {3, 1, 3}},
        {"#0", "#0", {0}},
        {"#007", "#7", {7}},
        {"#999", "#999", {999}},
        {"0b1011", "11", {}},
        {"0x1F", "31", {}},
        {"0x1f", "31", {}},
        {"0xFFFFFFFF", "-1", {}},
        {"2,5*#1", "r2.5 * #1", {1}},
        {"2.5*#1", "r2.5 * #1", {1}},
        {"5.", "r5", {}},
        {"2147483647", "2147483647", {}},
        {"  #5 \t  ", "#5", {5}},
        {"\t#5\n\r", "#5", {5}},
        {"SIN(#1)", "sin/0 ( #1 )", {1}},
        {"sin(#1)", "sin/0 ( #1 )", {1}},
        {"Max(1;2)", "max/0 ( 1 ; 2 )", {}},
        {"max(1,2)", "max/0 ( r1.2 )", {}},
        {"sin(#1,5)", "sin/0 ( #1 , 5 )", {1}},
        {"1 and 0 or 1 xor 1", "1 and 0 or 1 xor 1", {}},
        {"5 bitand 3 bitor 1 bitxor 2 mod 4", "5 bitand 3 bitor 1 bitxor 2 mod 4", {}},
        {"a==b", nullptr, {}},
        {"1==2=3/=4<=5<6>=7>8", "1 == 2 = 3 /= 4 <= 5 < 6 >= 7 > 8", {}},
        {"2^-1", "2 ^ - 1", {}},
        {"datetime()date()time()", "datetime/0 ( ) date/0 ( ) time/0 ( )", {}},
        {"int16(1)uint8(2)", "int16/0 ( 1 ) uint8/0 ( 2 )", {}},
        {"last(#1)+COUNT()", "last/0 ( #1 ) + count/0 ( )", {1}},
        {"'abc'", "'abc'", {}},
        {"'ab/'c'", "'ab'c'", {}},
        {"'a\"", "'a'", {}},
        {"''", "''", {}},
        // no exponent, no sign in numbers, no upper-case prefixes
        {"1e5", nullptr, {}},
        {"0X1F", nullptr, {}},
        {"0b", nullptr, {}},
        {"0b2", nullptr, {}},
        {"0x1G", nullptr, {}},
        {"1.2.3", nullptr, {}},
        {"1,2.3", nullptr, {}},
        {"2147483648", nullptr, {}},
        {"#1000", nullptr, {}},
        {"#99999999999999999999", nullptr, {}},
        {"#", nullptr, {}},
        {"#a", nullptr, {}},
        {"# 5", nullptr, {}},
        {"'abc", nullptr, {}},
        {"AND", nullptr, {}},
        {"#5 AND 1", nullptr, {}},
        {"\"", nullptr, {}},
        {"5a", nullptr, {}},
        {"@", nullptr, {}},
        {"\xC3\xA4", nullptr, {}},
    };
    for (const TLexCase &tc : cases) {
        SCOPED_TRACE(tc.Source);
        TCompiledInput c;
        Tokenize(tc.Source, c);
        // None of these sources is blank, so LexEmpty must stay false even for the texts that
        // fail.
        EXPECT_FALSE(c.LexEmpty);
        // For failing texts only the missing LexDone and some diagnostic are checked.
        // ErrorMessagesAndKeptTokens checks the exact wording and position.
        if (!tc.Tokens) {
            EXPECT_FALSE(c.LexDone);
            EXPECT_FALSE(Messages().empty());
            continue;
        }
        // An ASSERT here ends the whole test at the first case that does not lex, because
        // comparing tokens of an unfinished lex means nothing. LastMessage() shows the reason.
        ASSERT_TRUE(c.LexDone) << LastMessage();
        EXPECT_EQ(TokensText(c.Tokens), tc.Tokens);
        EXPECT_EQ(c.Channels(), tc.Channels);
    }
}

TEST_F(LexerTest, BothDecimalSeparatorsReadWhateverTheSettings)
{
    // The setting is global, so it is saved here and put back at the end. Later tests then see the
    // value they started with.
    const char saved = SystemDecimalSeparator();
    for (char separator : {',', '.'}) {
        SetSystemDecimalSeparator(separator);
        TCompiledInput c;
        Tokenize("2.5+1,25", c);
        ASSERT_TRUE(c.LexDone) << LastMessage();
        // Both spellings lex to the same reals under either setting. "2.5" and "1,25" become r2.5
        // and r1.25 whether the setting is a comma or a dot.
        EXPECT_EQ(TokensText(c.Tokens), "r2.5 + r1.25");
    }
    SetSystemDecimalSeparator(saved);
}

TEST_F(LexerTest, EmptyText)
{
    for (const char *source : {"", "   ", "\t \t", " \r\n"}) {
        TCompiledInput c;
        Tokenize(source, c);
        // Text that is only blanks, tabs or line breaks sets LexEmpty instead of LexDone, and
        // yields no tokens.
        EXPECT_TRUE(c.LexEmpty) << source;
        EXPECT_FALSE(c.LexDone) << source;
        EXPECT_TRUE(c.Tokens.empty());
    }
}

TEST_F(LexerTest, ErrorMessagesAndKeptTokens)
{
    // Position is the 1-based column where the offending token starts. In "#2 + foo(1)" that is
    // column 6, the 'f'. TokensKept counts the tokens read before it: "#2" and "+" give 2.
    const struct {
        const char *Source;
        const char *Message;
        int Position;
        size_t TokensKept;
    } cases[] = {
        {"#1+#", "Lexer: Unclassifiable statement, Incomplete Source identifier, ", 4, 2},
        {"#x", "Lexer: Unclassifiable statement, Incomplete Source identifier, ", 1, 0},
        {"1+#1000", "Lexer: Highest allowed Channel number #999", 3, 2},
        {"#2+'abc", "Lexer: Character string started but not ended, ", 4, 2},
        {"#2 + foo(1)", "Lexer: Unclassifiable statement, ", 6, 2},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.Source);
        // Diagnostics pile up across cases, so the list is cleared to allow the check for exactly
        // one message.
        Messages().clear();
        TCompiledInput c;
        Tokenize(tc.Source, c);
        EXPECT_FALSE(c.LexDone);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], tc.Message);
        EXPECT_EQ(LastPosition(), tc.Position);
        EXPECT_EQ(c.Tokens.size(), tc.TokensKept);
    }
}

TEST_F(LexerTest, ClearTokensEmptiesTheList)
{
    TCompiledInput c;
    Tokenize("#1+#2*sin(3)", c);
    ASSERT_TRUE(c.LexDone);
    // "#1+#2*sin(3)" splits into #1, +, #2, *, sin, (, 3 and ), which is 8 tokens.
    ASSERT_EQ(c.Tokens.size(), 8u);
    // ClearTokens works through the static LexTokens pointer rather than an argument. That pointer
    // must aim at this list before the call.
    TLexer::LexTokens = &c.Tokens;
    TLexer::ClearTokens();
    EXPECT_TRUE(c.Tokens.empty());
}

TEST_F(LexerTest, EachMemoryFunctionOccurrenceIsItsOwnInstance)
{
    // The instance list is global. Freeing it first makes the count below cover only this source.
    TMemFunction::FreeAll();
    TCompiledInput c;
    Tokenize("last(#1)+last(#1)+LAST(#2)", c);
    ASSERT_TRUE(c.LexDone);
    // Three occurrences give three instances. Two of them have the same spelling and argument, and
    // "LAST" counts too despite its case.
    ASSERT_EQ(MemFunctionInstances.size(), 3u);
    std::vector<TFunctionDefins *> defs;
    for (const auto &t : c.Tokens)
        if (t->Kind == tkFunction)
            defs.push_back(static_cast<TFunctionToken *>(t.get())->FuncDef);
    ASSERT_EQ(defs.size(), 3u);
    EXPECT_NE(defs[0], defs[1]);
    EXPECT_NE(defs[1], defs[2]);
    // The first token's definition is the first registered instance, so instances are registered
    // in the order they occur in the text.
    EXPECT_EQ(defs[0], MemFunctionInstances[0].get());
}

TEST_F(LexerTest, RunTimeFunctionsMatchWholeNamesAfterEverythingElse)
{
    TDynaFunctionDefins kennlinie, zaehler, andy, nameless;
    kennlinie.Name = "kennlinie";
    zaehler.Name = "zaehler";
    andy.Name = "andy";
    AddDynaFunction(&nameless); // a table without a name must not stall the lexer
    AddDynaFunction(&kennlinie);
    AddDynaFunction(&zaehler);
    AddDynaFunction(&andy);

    // Run-time names match without regard to case and may be followed by blanks before '('. Any
    // further letter, digit or underscore after the name makes the text fail. "zaehler" loses to
    // the memory function z, and "andy" to the operator and.
    const TLexCase cases[] = {
        {"kennlinie(#2)", "kennlinie/0 ( #2 )", {2}},
        {"KennLinie(#2)", "kennlinie/0 ( #2 )", {2}},
        {"kennlinie (#2)", "kennlinie/0 ( #2 )", {2}},
        {"kennlinie2(#2)", nullptr, {}},
        {"kennlinie_a(#2)", nullptr, {}},
        {"kennlinieX(#2)", nullptr, {}},
        // a prefix that is an operator or a built-in or memory function wins
        {"zaehler(#1)", nullptr, {}},
        {"andy(#1)", nullptr, {}},
        {"@", nullptr, {}},
    };
    for (const TLexCase &tc : cases) {
        SCOPED_TRACE(tc.Source);
        TCompiledInput c;
        Tokenize(tc.Source, c);
        if (!tc.Tokens) {
            EXPECT_FALSE(c.LexDone);
            continue;
        }
        ASSERT_TRUE(c.LexDone) << LastMessage();
        EXPECT_EQ(TokensText(c.Tokens), tc.Tokens);
        EXPECT_EQ(c.Channels(), tc.Channels);
    }
    // Once the registrations are cleared, the same name no longer lexes.
    ClearDynaFunctions();
    TCompiledInput c;
    Tokenize("kennlinie(#2)", c);
    EXPECT_FALSE(c.LexDone);
}

} // namespace
