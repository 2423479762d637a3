/*
 * Fills the operator table and implements each row's operation on UPNStack. InitOperatorTable
 * clears all entries before setting the used rows, so untouched rows keep Row 0 and a second call
 * rebuilds the same table. Every operation pops two operands and pushes exactly one value.
 * Comparisons and logic push 1 or 0. The result is NaN for a zero divisor, or when an integer
 * operation gets an operand that does not convert.
 */
#include "expression/uOperators.h"

#include "expression/uIntConv.h"
#include "expression/uInterpreter.h"

#include <cmath>
#include <cstdint>

TOperatorRow OperatorTable[OperatorRows + 1];

namespace
{

void SetRow(int row, const char *name, int priority, bool binary, TOpProc op)
{
    OperatorTable[row] = TOperatorRow{row, op, std::string(name), priority, binary};
}

// Pops r, then l.
inline void PopTwo(double &l, double &r)
{
    // The right operand is on top: for 5 - 2 the stack holds 5, 2, so r = 2 and l = 5.
    r = UPNStack.Pop();
    l = UPNStack.Pop();
}

inline void PushBool(bool b)
{
    UPNStack.Push(b ? 1.0 : 0.0);
}

// Pops both operands and converts them; pushes NaN and returns false when
// one of them is not a finite number.
inline bool PopTwoInt(std::int64_t &a, std::int64_t &b)
{
    double l, r;
    PopTwo(l, r);
    if (!TruncToInt64(l, a) || !TruncToInt64(r, b)) {
        UPNStack.Push(ExprNaN);
        return false;
    }
    return true;
}

} // namespace

void InitOperatorTable()
{
    for (TOperatorRow &r : OperatorTable)
        r = TOperatorRow{};
    // Priorities are: and, or, xor 5; comparisons 6; bit operations 7; + and - 8; *, / and mod 9;
    // ^ 10. Rows 2 to 6 are punctuation with priority 3 or 4, below every binary row, so they end
    // any priority climb. Rows 17 and 18 stay empty.
    SetRow(1, "==", 6, true, opEqual);
    SetRow(2, "=", 4, false, nullptr);
    SetRow(3, "(", 3, false, nullptr);
    SetRow(4, ")", 3, false, nullptr);
    SetRow(5, ",", 3, false, nullptr);
    SetRow(6, ";", 3, false, nullptr);
    SetRow(7, "/=", 6, true, opNotEqual);
    SetRow(8, "<=", 6, true, opLessEqual);
    SetRow(9, "<", 6, true, opLess);
    SetRow(10, ">=", 6, true, opGreaterEqual);
    SetRow(11, ">", 6, true, opGreater);
    SetRow(12, "+", 8, true, opAdd);
    SetRow(13, "-", 8, true, opSubtract);
    SetRow(14, "*", 9, true, opMultiply);
    SetRow(15, "/", 9, true, opDivide);
    SetRow(16, "^", 10, true, opPower);
    SetRow(19, "mod", 9, true, opModulo);
    SetRow(20, "and", 5, true, opAnd);
    SetRow(21, "or", 5, true, opOr);
    SetRow(22, "xor", 5, true, opXor);
    SetRow(23, "bitand", 7, true, opBitAnd);
    SetRow(24, "bitor", 7, true, opBitOr);
    SetRow(25, "bitxor", 7, true, opBitXor);
}

void opEqual()
{
    double l, r;
    PopTwo(l, r);
    PushBool(l == r);
}

void opNotEqual()
{
    double l, r;
    PopTwo(l, r);
    // Written as the negation of ==, so a NaN operand makes /= give 1, while every other
    // comparison with NaN gives 0.
    PushBool(!(l == r));
}

void opLessEqual()
{
    double l, r;
    PopTwo(l, r);
    PushBool(l <= r);
}

void opLess()
{
    double l, r;
    PopTwo(l, r);
    PushBool(l < r);
}

void opGreaterEqual()
{
    double l, r;
    PopTwo(l, r);
    PushBool(l >= r);
}

void opGreater()
{
    double l, r;
    PopTwo(l, r);
    PushBool(l > r);
}

void opAdd()
{
    double l, r;
    PopTwo(l, r);
    UPNStack.Push(l + r);
}

void opSubtract()
{
    double l, r;
    PopTwo(l, r);
    UPNStack.Push(l - r);
}

void opMultiply()
{
    double l, r;
    PopTwo(l, r);
    UPNStack.Push(l * r);
}

void opDivide()
{
    double l, r;
    PopTwo(l, r);
    // A zero divisor gives NaN rather than an infinity, and 0/0 does too.
    UPNStack.Push(r == 0.0 ? ExprNaN : l / r);
}

void opPower()
{
    double l, r;
    PopTwo(l, r);
    // pow gives 0^0 = 1, 0^r = 0 for r > 0 and exact signs for integer
    // exponents of negative bases, in constant time for any exponent.
    UPNStack.Push(std::pow(l, r));
}

void opModulo()
{
    std::int64_t a, b;
    if (!PopTwoInt(a, b))
        return;
    // Both operands are cut to integers first. C++ % truncates toward zero and keeps the
    // dividend's sign, so -7 mod 3 gives -1 and 7 mod -3 gives 1.
    if (b == 0)
        UPNStack.Push(ExprNaN);
    else if (b == -1)
        UPNStack.Push(0.0); // also for the minimum integer, whose quotient overflows
    else
        UPNStack.Push(static_cast<double>(a % b));
}

void opAnd()
{
    double l, r;
    PopTwo(l, r);
    PushBool(IsTrue(l) && IsTrue(r));
}

void opOr()
{
    double l, r;
    PopTwo(l, r);
    PushBool(IsTrue(l) || IsTrue(r));
}

void opXor()
{
    double l, r;
    PopTwo(l, r);
    PushBool(IsTrue(l) != IsTrue(r));
}

void opBitAnd()
{
    std::int64_t a, b;
    // Bit operations work on 64-bit two's-complement integers, so -1 bitand 6 gives 6.
    if (PopTwoInt(a, b))
        UPNStack.Push(static_cast<double>(a & b));
}

void opBitOr()
{
    std::int64_t a, b;
    if (PopTwoInt(a, b))
        UPNStack.Push(static_cast<double>(a | b));
}

void opBitXor()
{
    std::int64_t a, b;
    if (PopTwoInt(a, b))
        UPNStack.Push(static_cast<double>(a ^ b));
}
