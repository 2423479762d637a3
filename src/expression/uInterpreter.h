#pragma once
// The postfix interpreter and its evaluation stack. The stack and the
// interpreter's working state exist once per process; every evaluation, the
// setting of its inputs and the reading of its result happen while the
// caller holds the hub's receive lock.

#include "expression/uTokens.h"

#include <cstddef>

class TUPNStack
{
public:
    static constexpr int Capacity = 1000;

    double Values[Capacity] = {};
    int StackCount = 0;

    // Full stack: reports an overflow and stores nothing.
    void Push(double x)
    {
        if (StackCount >= Capacity) {
            ReportOverflow();
            return;
        }
        Values[StackCount++] = x;
    }
    // Empty stack: reports an underflow and returns 0.
    double Pop()
    {
        if (StackCount <= 0) {
            ReportUnderflow();
            return 0.0;
        }
        return Values[--StackCount];
    }
    void Clear() { StackCount = 0; }

private:
    static void ReportOverflow();
    static void ReportUnderflow();
};

extern TUPNStack UPNStack;

// Where channel tokens read their values: the first channel's value and the
// distance in bytes from one channel's value to the next (1000 channels).
// Until the hub points it at its channels, every channel reads 0. The caller
// of SetChannelValueSource keeps the array alive while evaluations may run;
// values are read under the receive lock, like every evaluation.
void SetChannelValueSource(const double *channel0, std::size_t strideBytes = sizeof(double));
// Back to the built-in all-zero source.
void ResetChannelValueSource();

namespace ExpressionDetail
{
extern const unsigned char *ChannelValueBase;
extern std::size_t ChannelValueStride;
} // namespace ExpressionDetail

// The current value of channel ch (0..999).
inline double ChannelValue(int ch)
{
    const unsigned char *p = ExpressionDetail::ChannelValueBase +
                             static_cast<std::size_t>(ch) * ExpressionDetail::ChannelValueStride;
    return *reinterpret_cast<const double *>(p);
}

class TInterpreter
{
public:
    // Sets up the evaluation stack (global initialisation).
    static void CreateStack();

    // Runs CalcProgram and sets CalcResult. An empty program or a stack
    // underflow yields 0; values left below the top are ignored.
    static void Interprete();

    static const TProgram *CalcProgram; // the program to run
    static double CalcAns;              // what the built-in "ans" returns
    static double CalcResult;           // result of the last run
};

// Global initialisation of the whole engine at start: the operator table,
// the built-in and memory functions, an empty run-time function list and the
// evaluation stack. Calling it again only empties the run-time function list
// and the stack.
void InitExpressionEngine();
