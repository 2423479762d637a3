#pragma once
// Memory functions: functions of the expression language that keep state
// from one evaluation of an input to the next. Every occurrence in any
// compiled input is an instance of its own, created by the lexer and kept
// until the next compilation.
//
// Calls run inside evaluations under the hub's receive lock; whoever calls
// ResetAll while the hub is connected holds that lock too, so a reset never
// meets a call half done.

#include "expression/uFunctionDefins.h"

#include <memory>
#include <vector>

class TMemFunction : public TFunctionDefins
{
public:
    TMemFunction();
    // Pops the arguments, pushes one result.
    virtual void FunctionCall(int argCount) = 0;
    // Back to the initial state.
    virtual void Reset() = 0;

    // Destroys every instance (start of each compilation).
    static void FreeAll();
    // Resets every instance in creation order (end of each compilation and
    // the value reset).
    static void ResetAll();
    // Creates MemFunctionDefs and registers the definitions in this order:
    // last, z, seqmin, seqmax, count, floatavg. Calling it again changes
    // nothing.
    static void RegisterAll();
};

// The definition of one memory function: its name, argument rule and a
// factory for instances of its class.
class TMemFunctionDefins : public TFunctionDefins
{
public:
    using TFactory = std::unique_ptr<TMemFunction> (*)();
    explicit TMemFunctionDefins(TFactory factory) : Factory(factory) {}

    // Creates an instance with this definition's name and argument rule and
    // appends it to MemFunctionInstances, which owns it.
    TMemFunction *NewInstance();

private:
    TFactory Factory;
};

extern std::vector<std::unique_ptr<TMemFunctionDefins>> MemFunctionDefs;
extern std::vector<std::unique_ptr<TMemFunction>> MemFunctionInstances;

// last(x) and z(x): the x of the previous evaluation (0 the first time).
class TMemFctLast : public TMemFunction
{
public:
    void FunctionCall(int argCount) override;
    void Reset() override { S = 0.0; }
    double S = 0.0;
};

class TMemFctZ : public TMemFctLast
{
};

// seqmin(x): the smallest x so far.
class TMemFctSeqMin : public TMemFunction
{
public:
    TMemFctSeqMin() { Reset(); }
    void FunctionCall(int argCount) override;
    void Reset() override;
    double S;
};

// seqmax(x): the largest x so far.
class TMemFctSeqMax : public TMemFunction
{
public:
    TMemFctSeqMax() { Reset(); }
    void FunctionCall(int argCount) override;
    void Reset() override;
    double S;
};

// count(): 1, 2, 3, ... from the last reset.
class TMemFctCount : public TMemFunction
{
public:
    void FunctionCall(int argCount) override;
    void Reset() override { S = 0.0; }
    double S = 0.0;
};

// floatavg(x; n): the mean of the last n values of x, values before the
// first call or the last reset counting as 0. n is cut to whole numbers and
// to at most MaxWindow.
class TMemFctFloatAvg : public TMemFunction
{
public:
    static constexpr int MaxWindow = 100000;
    void FunctionCall(int argCount) override;
    void Reset() override;

    std::vector<double> Ring; // size M
    int M = 0;                // window size
    int W = 0;                // write position
    double A = 0.0;           // the average
};
