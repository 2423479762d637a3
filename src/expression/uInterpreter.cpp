/*
 * Defines the single evaluation stack and interpreter state, the source that channel tokens read
 * from, and the postfix loop that runs a compiled program. Interprete walks the tokens in order.
 * Numbers and channel values are pushed, operators and functions pop their operands and push
 * results, and a final pop yields CalcResult.
 */
#include "expression/uInterpreter.h"

#include "expression/uBuiltinFunctions.h"
#include "expression/uDynaFunctions.h"
#include "expression/uLexer.h"
#include "expression/uMemFunctions.h"
#include "expression/uOperators.h"

TUPNStack UPNStack;

const TProgram *TInterpreter::CalcProgram = nullptr;
double TInterpreter::CalcAns = 0.0;
double TInterpreter::CalcResult = 0.0;

namespace
{
// A thousand zeros read with a double's stride make the default source give 0 for every channel
// number from 0 to 999.
const double ZeroChannels[1000] = {};
} // namespace

namespace ExpressionDetail
{
const unsigned char *ChannelValueBase = reinterpret_cast<const unsigned char *>(ZeroChannels);
std::size_t ChannelValueStride = sizeof(double);
} // namespace ExpressionDetail

// The stride allows values that sit inside larger records: with 24-byte records, channel 2 is read
// 48 bytes after channel0. A null pointer restores the zero source.
void SetChannelValueSource(const double *channel0, std::size_t strideBytes)
{
    if (!channel0) {
        ResetChannelValueSource();
        return;
    }
    ExpressionDetail::ChannelValueBase = reinterpret_cast<const unsigned char *>(channel0);
    ExpressionDetail::ChannelValueStride = strideBytes;
}

void ResetChannelValueSource()
{
    ExpressionDetail::ChannelValueBase = reinterpret_cast<const unsigned char *>(ZeroChannels);
    ExpressionDetail::ChannelValueStride = sizeof(double);
}

// Stack diagnostics carry no source text and use position 0.
void TUPNStack::ReportOverflow()
{
    TLexer::ReportError({}, "Overflow of UPNStack, max 1000 Items", 0);
}

void TUPNStack::ReportUnderflow()
{
    TLexer::ReportError({}, "Cant perform pop operation from empty UPNstack!", 0);
}

void TInterpreter::CreateStack()
{
    UPNStack.Clear();
}

void InitExpressionEngine()
{
    InitOperatorTable();
    InitFunctionDefins();
    TMemFunction::RegisterAll();
    CreateDynaFunctionList();
    TInterpreter::CreateStack();
}

void TInterpreter::Interprete()
{
    // Emptying the stack first keeps values left by an earlier run out of this result.
    UPNStack.Clear();
    if (CalcProgram) {
        for (TToken *t : *CalcProgram) {
            switch (t->Kind) {
            case tkInt:
                UPNStack.Push(static_cast<const TIntToken *>(t)->IntValue);
                break;
            case tkReal:
                UPNStack.Push(static_cast<const TRealToken *>(t)->RealValue);
                break;
            case tkChannel: {
                const int ch = static_cast<const TChannelToken *>(t)->Channel;
                // Channel numbers outside 0..999 read 0 and never touch the source.
                UPNStack.Push(ch >= 0 && ch < 1000 ? ChannelValue(ch) : 0.0);
                break;
            }
            case tkOperator: {
                const auto *op = static_cast<const TOperatorToken *>(t);
                if (op->OpProc)
                    op->OpProc();
                else
                    TLexer::ReportError({}, "Unknown Operator ", 0);
                break;
            }
            case tkFunction: {
                const auto *fn = static_cast<const TFunctionToken *>(t);
                if (fn->FuncProc)
                    fn->FuncProc(fn->ArgCount);
                else
                    TLexer::ReportError({}, "Unknown Function ", 0);
                break;
            }
            // Tokens of any other kind push nothing.
            default:
                break;
            }
        }
    }
    CalcResult = UPNStack.Pop();
}
