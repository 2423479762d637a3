#pragma once
// The built-in functions of the expression language and the function table.

#include "expression/uFunctionDefins.h"

#include <functional>

constexpr int FunctionTableSize = 100;
constexpr int BuiltinFunctionCount = 33;

// The first 33 slots hold the built-ins in table order, the rest are empty.
extern TFunctionDefins *FunctionTable[FunctionTableSize];

// Fills the function table (global initialisation); calling it again
// changes nothing.
void InitFunctionDefins();

// The built-in "sheet" reaches the sheet tabs through these two hooks, which
// the sheet tabs register at start-up. Evaluations run on receiving threads,
// so both must be safe to call from any thread and return at once.
//
// Asks for the sheet with this tab index (0-based) to be shown; the request
// is carried out later on the GUI thread, which ignores an index out of
// range or already shown. Unset: nothing happens.
extern std::function<void(int tabIndex)> SheetSelectHook;
// The number of the sheet shown now, counted from 1. Unset: 0.
extern std::function<int()> SheetCurrentHook;
