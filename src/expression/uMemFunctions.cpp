/*
 * Creates and runs the expression functions that keep state between evaluations. RegisterAll fills
 * MemFunctionDefs once, with one factory per function. NewInstance builds a separate instance for
 * each use, and MemFunctionInstances owns it until FreeAll. Each instance's FuncCall leads back to
 * its virtual FunctionCall, which takes its operands, if any, from UPNStack and pushes one result.
 */
#include "expression/uMemFunctions.h"

#include "expression/uIntConv.h"
#include "expression/uInterpreter.h"

#include <algorithm>
#include <limits>

std::vector<std::unique_ptr<TMemFunctionDefins>> MemFunctionDefs;
std::vector<std::unique_ptr<TMemFunction>> MemFunctionInstances;

namespace
{

// Obj is the instance itself, set by the TMemFunction constructor, so the cast reaches the right
// FunctionCall override.
void CallInstance(TFunctionDefins *obj, int argCount)
{
    static_cast<TMemFunction *>(obj)->FunctionCall(argCount);
}

template <class T> std::unique_ptr<TMemFunction> Make()
{
    return std::make_unique<T>();
}

void Register(const char *name, int argCount, TMemFunctionDefins::TFactory factory)
{
    auto def = std::make_unique<TMemFunctionDefins>(factory);
    def->Name = name;
    def->Variadic = false;
    def->ArgMin = argCount;
    def->ArgMax = 0;
    MemFunctionDefs.push_back(std::move(def));
}

constexpr double Infinity = std::numeric_limits<double>::infinity();

} // namespace

TMemFunction::TMemFunction()
{
    FuncCall.Obj = this;
    FuncCall.Proc = &CallInstance;
}

void TMemFunction::FreeAll()
{
    MemFunctionInstances.clear();
}

void TMemFunction::ResetAll()
{
    for (const auto &instance : MemFunctionInstances)
        instance->Reset();
}

void TMemFunction::RegisterAll()
{
    if (!MemFunctionDefs.empty())
        return;
    Register("last", 1, &Make<TMemFctLast>);
    Register("z", 1, &Make<TMemFctZ>);
    Register("seqmin", 1, &Make<TMemFctSeqMin>);
    Register("seqmax", 1, &Make<TMemFctSeqMax>);
    Register("count", 0, &Make<TMemFctCount>);
    Register("floatavg", 2, &Make<TMemFctFloatAvg>);
}

TMemFunction *TMemFunctionDefins::NewInstance()
{
    std::unique_ptr<TMemFunction> instance = Factory();
    instance->Name = Name;
    instance->Variadic = Variadic;
    instance->ArgMin = ArgMin;
    instance->ArgMax = ArgMax;
    TMemFunction *result = instance.get();
    MemFunctionInstances.push_back(std::move(instance));
    return result;
}

void TMemFctLast::FunctionCall(int)
{
    // Pushes the value kept from the previous call and keeps this one. For x = 5, then 7, the
    // results are 0, then 5.
    const double x = UPNStack.Pop();
    UPNStack.Push(S);
    S = x;
}

void TMemFctSeqMin::Reset()
{
    S = Infinity;
}

void TMemFctSeqMin::FunctionCall(int)
{
    const double x = UPNStack.Pop();
    if (x < S)
        S = x;
    UPNStack.Push(S);
}

void TMemFctSeqMax::Reset()
{
    S = -Infinity;
}

void TMemFctSeqMax::FunctionCall(int)
{
    const double x = UPNStack.Pop();
    if (x > S)
        S = x;
    UPNStack.Push(S);
}

void TMemFctCount::FunctionCall(int)
{
    S += 1.0;
    UPNStack.Push(S);
}

void TMemFctFloatAvg::Reset()
{
    // M and W are kept, so the next call with the same n continues the ring from zeros instead of
    // restarting it.
    std::fill(Ring.begin(), Ring.end(), 0.0);
    A = 0.0;
}

void TMemFctFloatAvg::FunctionCall(int)
{
    const double nd = UPNStack.Pop();
    const double x = UPNStack.Pop();
    std::int64_t n64;
    if (!TruncToInt64(nd, n64)) {
        UPNStack.Push(ExprNaN);
        return;
    }
    if (n64 <= 0) {
        UPNStack.Push(0.0);
        return;
    }
    const int n = static_cast<int>(std::min<std::int64_t>(n64, MaxWindow));
    // A new window size restarts the ring with x in slot 0 and zeros elsewhere; this includes the
    // first call, while M is still 0. Otherwise the oldest value is swapped out and its share is
    // removed from the mean. For n = 3 and x = 3, 6, 9, 12, A goes 1, 3, 6, then 6 + (12 - 3)/3 =
    // 9, which is the mean of 6, 9 and 12.
    if (n != M) {
        M = n;
        Ring.assign(static_cast<std::size_t>(n), 0.0);
        Ring[0] = x;
        A = x / n;
        W = 1 % n; // a one-value window writes slot 0 every time
    } else {
        A += (x - Ring[static_cast<std::size_t>(W)]) / n;
        Ring[static_cast<std::size_t>(W)] = x;
        if (++W >= n)
            W = 0;
    }
    UPNStack.Push(A);
}
