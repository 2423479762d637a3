#pragma once
// The operator table: 100 rows numbered 1 to 100, filled once at start. The
// lexer matches operators in row order, the parser reads priorities and the
// binary flag, the interpreter calls the rows' operations.

#include "expression/uTokens.h"

#include <string>

struct TOperatorRow {
    int Row = 0;          // 0 marks an empty row
    TOpProc Op = nullptr; // none for punctuation
    std::string Name;     // at most 20 characters
    int Priority = 0;     // higher binds tighter
    bool Binary = false;
};

constexpr int OperatorRows = 100;

// Rows the parser refers to by number.
constexpr int opRowOpenBracket = 3;
constexpr int opRowCloseBracket = 4;
constexpr int opRowSemicolon = 6;
constexpr int opRowMinus = 13;
constexpr int opRowMultiply = 14;

// Index 1..100 is the row number; index 0 is unused.
extern TOperatorRow OperatorTable[OperatorRows + 1];

// Fills the table (global initialisation); calling it again changes nothing.
void InitOperatorTable();

// Operations: l is the left operand (popped second), r the right one.
void opEqual();
void opNotEqual();
void opLessEqual();
void opLess();
void opGreaterEqual();
void opGreater();
void opAdd();
void opSubtract();
void opMultiply();
void opDivide();
void opPower();
void opModulo();
void opAnd();
void opOr();
void opXor();
void opBitAnd();
void opBitOr();
void opBitXor();
