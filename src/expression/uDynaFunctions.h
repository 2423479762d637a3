#pragma once
// Run-time functions: one-argument functions registered while inputs are
// compiled (the valid lookup tables). The lexer finds them after every
// built-in and memory function, by whole name, case ignored.

#include "expression/uFunctionDefins.h"

#include <functional>
#include <vector>

class TDynaFunctionDefins : public TFunctionDefins
{
public:
    // Name empty, one argument; FuncCall pops the argument, calls the
    // evaluator and pushes its result (NaN while no evaluator is set).
    TDynaFunctionDefins();

    // Set by the owner. Runs inside evaluations, under the receive lock.
    std::function<double(double)> Evaluator;
};

// The definitions registered at the last compilation, in registration order.
// The list does not own them; an owner removes its definition (or the whole
// list is cleared) before the definition is destroyed.
extern std::vector<TDynaFunctionDefins *> DynaFunctionList;

// Global initialisation: an empty list.
void CreateDynaFunctionList();
void AddDynaFunction(TDynaFunctionDefins *def);
void ClearDynaFunctions();
