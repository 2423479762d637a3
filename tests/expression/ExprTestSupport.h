/*
 * Runs source text through lexer, parser and interpreter, which read their inputs and write their
 * results through static members. Tokenize and Compile point those statics at one TCompiledInput's
 * lists, run the step and copy the static flags back. Evaluate then points the interpreter at that
 * input's program and returns the static result. ExprTest routes the channel values to its own
 * array, collects lexer error reports in a static list for the test to inspect, and undoes every
 * global setting in TearDown, so one test's functions, hooks or channels cannot reach the next.
 * Compile must come before Evaluate on the same input.
 */
#pragma once
// Shared fixture of the expression engine tests: the engine's tables set up
// once, a channel array the interpreter reads, and helpers that run a text
// through lexer, parser and interpreter the way input compilation does.

#include "core/uLists.h"
#include "core/uNumText.h"
#include "expression/uBuiltinFunctions.h"
#include "expression/uDynaFunctions.h"
#include "expression/uInterpreter.h"
#include "expression/uLexer.h"
#include "expression/uMemFunctions.h"
#include "expression/uOperators.h"
#include "expression/uParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// One compiled input, as an instrument holds it.
struct TCompiledInput {
    // Tokens owns its tokens through smart pointers (TokensText reads them with get()), while
    // Program holds plain token pointers.
    TTokenList Tokens;
    TProgram Program;
    TIntList InputChannels;
    // LexDone, LexEmpty and ParseOk are copies of the static lexer and parser flags from the last
    // Tokenize or Compile on this input.
    bool LexDone = false;
    bool LexEmpty = false;
    bool ParseOk = false;

    TCompiledInput() : InputChannels(0) {}
    bool Ok() const { return LexDone && ParseOk; }
    std::vector<int> Channels() const
    {
        std::vector<int> v;
        for (int i = 0; i < InputChannels.Count; ++i)
            v.push_back(InputChannels[i]);
        return v;
    }
};

// The channel list and program are cleared before lexing, so a reused TCompiledInput keeps nothing
// from an earlier source.
inline void Tokenize(const std::string &source, TCompiledInput &c)
{
    TLexer::LexTokens = &c.Tokens;
    TLexer::ClearTokens();
    c.InputChannels.Clear();
    c.Program.clear();
    TLexer::LexInputChannels = &c.InputChannels;
    TLexer::LexSource = source;
    TLexer::Tokenize();
    c.LexDone = TLexer::LexDone;
    c.LexEmpty = TLexer::LexEmpty;
}

// ParseOk is reset before the early return, so a failed lex never leaves the success of an earlier
// parse behind; the parser is not run on tokens from an unfinished lex.
inline bool Compile(const std::string &source, TCompiledInput &c)
{
    Tokenize(source, c);
    c.ParseOk = false;
    if (!c.LexDone)
        return false;
    TParser::ParseTokens = &c.Tokens;
    TParser::ParseProgram = &c.Program;
    TParser::Parse();
    c.ParseOk = TParser::ParseOk;
    return c.ParseOk;
}

// ans becomes CalcAns, the value that ans() in the source returns.
inline double Evaluate(const TCompiledInput &c, double ans = 0.0)
{
    TInterpreter::CalcProgram = &c.Program;
    TInterpreter::CalcAns = ans;
    TInterpreter::Interprete();
    return TInterpreter::CalcResult;
}

// Text of a number for messages and program listings.
inline std::string Num(double x)
{
    return FloatToStrLocal(x);
}

inline std::string TokenText(const TToken *t)
{
    // Real numbers get an "r" prefix, so a listing tells them from integers of the same value; a
    // function shows its name and argument count, e.g. "max/3", a channel its number after "#".
    switch (t->Kind) {
    case tkInt:
        return Num(static_cast<const TIntToken *>(t)->IntValue);
    case tkReal:
        return "r" + Num(static_cast<const TRealToken *>(t)->RealValue);
    case tkString:
        return "'" + static_cast<const TStringToken *>(t)->StrValue + "'";
    case tkOperator:
        return OperatorTable[static_cast<const TOperatorToken *>(t)->OpIndex].Name;
    case tkFunction: {
        const auto *f = static_cast<const TFunctionToken *>(t);
        return f->FuncDef->Name + "/" + Num(f->ArgCount);
    }
    case tkChannel:
        return "#" + Num(static_cast<const TChannelToken *>(t)->Channel);
    }
    // Any kind not handled above comes out as "?".
    return "?";
}

inline std::string TokensText(const TTokenList &tokens)
{
    std::string s;
    for (const auto &t : tokens)
        s += (s.empty() ? "" : " ") + TokenText(t.get());
    return s;
}

inline std::string ProgramText(const TProgram &program)
{
    std::string s;
    for (const TToken *t : program)
        s += (s.empty() ? "" : " ") + TokenText(t);
    return s;
}

// NaN equals NaN; otherwise a close match.
inline ::testing::AssertionResult SameNumber(double expected, double actual)
{
    // Two NaNs count as equal, where == would fail.
    if (std::isnan(expected) && std::isnan(actual))
        return ::testing::AssertionSuccess();
    // The allowed difference is relative: for 1024 it is about 1e-9, and for an expected 0 only an
    // exact match passes, as it also is for infinities.
    if (expected == actual || std::fabs(expected - actual) <= 1e-12 * std::fabs(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << Num(expected) << ", got " << Num(actual);
}

class ExprTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        // Runs once for the whole suite rather than before each test.
        InitExpressionEngine();
    }

protected:
    void SetUp() override
    {
        // Every channel starts at 0, so a channel a test does not set reads as 0.
        for (double &v : Ch)
            v = 0.0;
        // From here on, channel n reads Ch[n].
        SetChannelValueSource(Ch);
        Messages().clear();
        // Record is a static function, so it can serve as a plain hook with no fixture object.
        TLexer::ErrorHook = &Record;
    }
    void TearDown() override
    {
        // Undoes SetUp and clears the functions and sheet hooks a test may have set, so the next
        // test begins with none and nothing still points into this fixture's Ch.
        TLexer::ErrorHook = nullptr;
        ResetChannelValueSource();
        ClearDynaFunctions();
        TMemFunction::FreeAll();
        SheetSelectHook = nullptr;
        SheetCurrentHook = nullptr;
    }

    // Compiles and evaluates once.
    double Eval(const std::string &source, double ans = 0.0)
    {
        auto c = std::make_unique<TCompiledInput>();
        EXPECT_TRUE(Compile(source, *c)) << source << ": " << LastMessage();
        // Each compiled input stays alive until the fixture ends; the unique_ptr keeps its address
        // fixed while Inputs grows.
        Inputs.push_back(std::move(c));
        return Evaluate(*Inputs.back(), ans);
    }

    // Function-local statics, so the static Record can reach them.
    static std::vector<std::string> &Messages()
    {
        static std::vector<std::string> m;
        return m;
    }
    static int &LastPosition()
    {
        static int p = 0;
        return p;
    }
    static std::string LastMessage() { return Messages().empty() ? "" : Messages().back(); }
    static std::string FirstMessage() { return Messages().empty() ? "" : Messages().front(); }

    // Room for channels #0 to #999.
    double Ch[1000] = {};
    std::vector<std::unique_ptr<TCompiledInput>> Inputs;

private:
    // The first argument is ignored; only the latest position is kept, while every message is
    // appended.
    static void Record(std::string_view, std::string_view message, int position)
    {
        Messages().emplace_back(message);
        LastPosition() = position;
    }
};
