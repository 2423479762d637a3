#pragma once
// Function definitions of the expression language. Built-in functions,
// memory functions and run-time functions (lookup tables) share one calling
// convention: the interpreter calls `FuncCall` with the number of arguments
// the parser found; the operation pops them from the evaluation stack (the
// last argument first) and pushes exactly one result.

#include <string>

class TFunctionDefins;

// The operation to call: an object and an operation taking the argument count.
struct TFuncCall {
    TFunctionDefins *Obj = nullptr;
    void (*Proc)(TFunctionDefins *obj, int argCount) = nullptr;

    void operator()(int argCount) const { Proc(Obj, argCount); }
    explicit operator bool() const { return Proc != nullptr; }
};

class TFunctionDefins
{
public:
    TFunctionDefins() = default;
    TFunctionDefins(const TFunctionDefins &) = delete;
    TFunctionDefins &operator=(const TFunctionDefins &) = delete;
    virtual ~TFunctionDefins() = default;

    TFuncCall FuncCall;
    std::string Name; // lower case, at most 20 characters
    bool Variadic = false;
    int ArgMin = 0; // the argument count, or the minimum when variadic
    int ArgMax = 0; // the maximum when variadic; 0 = no maximum

    // True when n arguments are allowed.
    bool AcceptsArgCount(int n) const
    {
        if (!Variadic)
            return n == ArgMin;
        return n >= ArgMin && (ArgMax == 0 || n <= ArgMax);
    }
};
