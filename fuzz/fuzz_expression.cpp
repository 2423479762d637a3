// Runs any text through lexer, parser and interpreter, the way input
// compilation and the hub do, with awkward channel values and a run-time
// function registered. Every text must either fail to compile or evaluate to
// one number, without a crash, a hang or a sanitizer report.

#include "core/uLists.h"
#include "expression/uBuiltinFunctions.h"
#include "expression/uDynaFunctions.h"
#include "expression/uInterpreter.h"
#include "expression/uLexer.h"
#include "expression/uMemFunctions.h"
#include "expression/uParser.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{

// Channel values the compiled expressions read; Setup fills all 1000 of them from the awkward
// values below.
double Channels[1000];
TDynaFunctionDefins Table;
int CurrentSheet = 1;

void Setup()
{
    InitExpressionEngine();
    SetChannelValueSource(Channels);
    Table.Name = "kennlinie";
    Table.Evaluator = [](double x) { return x * 0.5 + 1; };
    // Only tab indices 0 to 7 change the sheet, to index plus one; any other index leaves
    // CurrentSheet as it was.
    SheetSelectHook = [](int tabIndex) {
        if (tabIndex >= 0 && tabIndex < 8)
            CurrentSheet = tabIndex + 1;
    };
    SheetCurrentHook = [] { return CurrentSheet; };
    const double awkward[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e300,
                              -1e300,
                              0.0,
                              -1.0,
                              9.3e18,
                              -9.3e18,
                              2e9,
                              0.5};
    // The first 11 channels hold the awkward values as they are, the rest scaled by their index:
    // channel 20 gets awkward[20 % 11] = 2e9, times 20, so 4e10.
    for (int i = 0; i < 1000; ++i)
        Channels[i] = awkward[i % (sizeof(awkward) / sizeof(awkward[0]))] * (i < 11 ? 1 : i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The static initialiser runs Setup once, on the first input only.
    static const bool ready = (Setup(), true);
    (void)ready;

    ClearDynaFunctions();
    AddDynaFunction(&Table);
    TMemFunction::FreeAll();

    TTokenList tokens;
    TProgram program;
    TIntList channels(0);
    TLexer::LexSource.assign(reinterpret_cast<const char *>(data), size);
    TLexer::LexTokens = &tokens;
    TLexer::LexInputChannels = &channels;
    TLexer::Tokenize();
    // The lexer must report only channels 0 to 999, the range of Channels; any other aborts as a
    // finding.
    for (int i = 0; i < channels.Count; ++i)
        if (channels[i] < 0 || channels[i] > 999)
            std::abort();
    // Text that fails to lex or parse is an accepted outcome, not a finding.
    if (!TLexer::LexDone)
        return 0;
    TParser::ParseTokens = &tokens;
    TParser::ParseProgram = &program;
    TParser::Parse();
    if (!TParser::ParseOk)
        return 0;
    TMemFunction::ResetAll();
    // Three rounds with CalcAns 0, 1 and 2; anything left on the interpreter's stack after a round
    // aborts.
    for (int round = 0; round < 3; ++round) {
        TInterpreter::CalcProgram = &program;
        TInterpreter::CalcAns = round;
        TInterpreter::Interprete();
        if (UPNStack.StackCount != 0)
            std::abort();
    }
    return 0;
}
