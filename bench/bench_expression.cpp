// Evaluations per second of compiled inputs, the way the hub runs a reader:
// set the program, interpret, read the result.

#include "core/uLists.h"
#include "expression/uInterpreter.h"
#include "expression/uLexer.h"
#include "expression/uMemFunctions.h"
#include "expression/uParser.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace
{

// Each case compiles one source once, then times repeated evaluation of it. The lexer, parser and
// interpreter take their input and output through static fields, so Compile sets those before each
// step and Evaluate points the interpreter at the compiled program on every iteration. Channel 1
// takes a new value every iteration and channel 2 stays at 3, so each evaluation reads fresh
// input.
double Channels[1000];

struct TInput {
    TTokenList Tokens;
    TProgram Program;
    TIntList InputChannels;
};

void Setup()
{
    InitExpressionEngine();
    SetChannelValueSource(Channels);
}

void Compile(const std::string &source, TInput &input)
{
    TLexer::LexSource = source;
    TLexer::LexTokens = &input.Tokens;
    TLexer::LexInputChannels = &input.InputChannels;
    TLexer::Tokenize();
    TParser::ParseTokens = &input.Tokens;
    TParser::ParseProgram = &input.Program;
    if (TLexer::LexDone)
        TParser::Parse();
    // A source that fails to lex or parse aborts the whole process, so no case times a program
    // that was never compiled.
    if (!TLexer::LexDone || !TParser::ParseOk)
        std::abort();
    TMemFunction::ResetAll();
}

void Evaluate(benchmark::State &state, const std::string &source)
{
    Setup();
    TInput input;
    Compile(source, input);
    double x = 0;
    for (auto _ : state) {
        Channels[1] = x;
        Channels[2] = 3;
        x += 1;
        TInterpreter::CalcProgram = &input.Program;
        TInterpreter::Interprete();
        benchmark::DoNotOptimize(TInterpreter::CalcResult);
    }
    // kIsRate divides the iteration count by the measured time, which turns the count into
    // evaluations per second.
    state.counters["evaluations/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ChannelArithmetic(benchmark::State &state)
{
    Evaluate(state, "#1*2+#2");
}
void BM_FloatAvg(benchmark::State &state)
{
    Evaluate(state, "floatavg(#1;10)");
}

} // namespace

BENCHMARK(BM_ChannelArithmetic);
BENCHMARK(BM_FloatAvg);
