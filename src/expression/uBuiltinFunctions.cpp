/*
 * Implements the built-in functions of the expression language and fills the global function table
 * with them. Each built-in pops its arguments from the shared evaluation stack, last argument
 * first, and pushes one result. Unusable input, such as a negative square root or a non-finite
 * integer argument, yields NaN. InitFunctionDefins wraps each operation, through the Call adapter,
 * in a definition owned here, and the table hands these definitions to the lexer in slot order.
 */
#include "expression/uBuiltinFunctions.h"

#include "core/uNumText.h"
#include "expression/uIntConv.h"
#include "expression/uInterpreter.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>

// The date and time functions must go on working after 2038-01-19, also on
// 32-bit systems (built there with _TIME_BITS=64, see CMakeLists.txt).
static_assert(sizeof(std::time_t) >= 8, "time_t must be 64-bit");
#include <memory>

TFunctionDefins *FunctionTable[FunctionTableSize] = {};
std::function<void(int)> SheetSelectHook;
std::function<int()> SheetCurrentHook;

namespace
{

constexpr double Pi = 3.141592653589793;
constexpr double Euler = 2.718281828459045;

// Owns the definitions that FunctionTable points at, slot for slot, which keeps those raw pointers
// valid.
std::unique_ptr<TFunctionDefins> OwnedDefs[FunctionTableSize];

inline double Pop()
{
    return UPNStack.Pop();
}
inline void Push(double x)
{
    UPNStack.Push(x);
}

// Built-ins ignore their definition object.
using TBuiltinProc = void (*)(int n);

// Turns each operation that takes only the count into a FuncCall procedure at compile time.
template <TBuiltinProc P> void Call(TFunctionDefins *, int n)
{
    P(n);
}

// Pops all n arguments: min(3, 1, 2) sees 2, then 1, then 3, and pushes 1.
void fnMin(int n)
{
    double m = Pop();
    for (int i = 1; i < n; ++i) {
        const double x = Pop();
        if (x < m)
            m = x;
    }
    Push(m);
}

void fnMax(int n)
{
    double m = Pop();
    for (int i = 1; i < n; ++i) {
        const double x = Pop();
        if (x > m)
            m = x;
    }
    Push(m);
}

void fnPi(int)
{
    Push(Pi);
}

// The number is 1-based, so sheet(2) asks for tab index 1; a non-finite, zero, negative or too
// large number selects nothing. The pushed value is the sheet shown now. It may still be the old
// one, because the selection is carried out later on the GUI thread.
void fnSheet(int)
{
    const double x = Pop();
    std::int64_t n;
    if (TruncToInt64(x, n) && n >= 1 && n <= INT_MAX && SheetSelectHook)
        SheetSelectHook(static_cast<int>(n - 1));
    Push(SheetCurrentHook ? static_cast<double>(SheetCurrentHook()) : 0.0);
}

// The else value is popped only when there are three arguments, so if(c, t) gives 0 when c is not
// above 1e-6.
void fnIf(int n)
{
    const double e = n >= 3 ? Pop() : 0.0;
    const double t = Pop();
    const double c = Pop();
    Push(c > 1e-6 ? t : e);
}

void fnSin(int)
{
    Push(std::sin(Pop()));
}
void fnCos(int)
{
    Push(std::cos(Pop()));
}
void fnTan(int)
{
    Push(std::tan(Pop()));
}

void fnArcSin(int)
{
    const double x = Pop();
    Push(x < -1.0 || x > 1.0 ? ExprNaN : std::asin(x));
}

void fnArcCos(int)
{
    const double x = Pop();
    Push(x < -1.0 || x > 1.0 ? ExprNaN : std::acos(x));
}

void fnArcTan(int)
{
    Push(std::atan(Pop()));
}
void fnDeg(int)
{
    Push(Pop() * 180.0 * 0.3183098861837907);
}
void fnRad(int)
{
    Push(Pop() * 3.141592653589793 * 0.005555555555555556);
}

void fnSqrt(int)
{
    const double x = Pop();
    Push(x < 0.0 ? ExprNaN : std::sqrt(x));
}

// The radicand is the last argument and is popped first: nroot(3, 8) pops 8, then 3, and pushes 8
// to the power 1/3, about 2.
void fnNRoot(int)
{
    const double x = Pop();
    const double n = Pop();
    Push(x < 0.0 ? ExprNaN : std::pow(x, 1.0 / n));
}

void fnEule(int)
{
    Push(Euler);
}

void fnLog(int)
{
    const double x = Pop();
    Push(x <= 0.0 ? ExprNaN : std::log10(x));
}

void fnLn(int)
{
    const double x = Pop();
    Push(x <= 0.0 ? ExprNaN : std::log(x));
}

void fnAbs(int)
{
    Push(std::fabs(Pop()));
}

bool LocalNow(std::tm &tm)
{
    const std::time_t now = std::time(nullptr);
    return localtime_r(&now, &tm) != nullptr;
}

double DatePart(const std::tm &tm)
{
    return (tm.tm_year + 1900) * 10000.0 + (tm.tm_mon + 1) * 100.0 + tm.tm_mday;
}

double TimePart(const std::tm &tm)
{
    return tm.tm_hour * 10000.0 + tm.tm_min * 100.0 + tm.tm_sec;
}

void fnDateTime(int)
{
    std::tm tm{};
    // The date YYYYMMDD is shifted six decimal places left and the time hhmmss is added. The
    // result is a 14-digit number, which a double holds exactly; a failed conversion pushes 0.
    Push(LocalNow(tm) ? DatePart(tm) * 1000000.0 + TimePart(tm) : 0.0);
}

void fnDate(int)
{
    std::tm tm{};
    Push(LocalNow(tm) ? DatePart(tm) : 0.0);
}

void fnTime(int)
{
    std::tm tm{};
    Push(LocalNow(tm) ? TimePart(tm) : 0.0);
}

void fnNull(int n)
{
    for (int i = 0; i < n; ++i)
        Pop();
    Push(0.0);
}

void fnAns(int)
{
    Push(TInterpreter::CalcAns);
}

// RoundHalfUp of a finite value; NaN for NaN and +-Inf.
double RoundGuarded(double x)
{
    if (!std::isfinite(x))
        return ExprNaN;
    return static_cast<double>(RoundHalfUp(x));
}

void fnRound(int n)
{
    // round(x) rounds to an integer. round(x, d) scales by 10 to the power d, rounds and scales
    // back: round(1234, -2) gives 12.34, then 12, then 1200.
    if (n < 2) {
        Push(RoundGuarded(Pop()));
        return;
    }
    const double d = Pop();
    const double x = Pop();
    // the number of decimals rounds to the nearest integer, ties to even
    std::int64_t k;
    // Only a NaN or infinite decimal count fails here; a huge finite one saturates.
    if (!TruncToInt64(std::nearbyint(d), k)) {
        Push(ExprNaN);
        return;
    }
    const double scale = std::pow(10.0, static_cast<double>(k));
    Push(RoundGuarded(x * scale) / scale);
}

void fnNot(int)
{
    Push(Pop() < 1e-6 ? 1.0 : 0.0);
}

// bitnot(v, n) inverts the low n bits of v, with n clamped to 1..32: bitnot(5, 4) pops 4, then 5,
// builds the mask 15 and pushes 10.
void fnBitNot(int)
{
    const double nd = Pop();
    const double vd = Pop();
    std::int64_t n, v;
    if (!TruncToInt64(nd, n) || !TruncToInt64(vd, v)) {
        Push(ExprNaN);
        return;
    }
    if (n < 1)
        n = 1;
    if (n > 32)
        n = 32;
    const std::int64_t mask = (std::int64_t{1} << n) - 1;
    Push(static_cast<double>(mask & ~v));
}

// int8(300) keeps the low eight bits of 300, which is 44; uint8(-1) gives 255 and int8(200) gives
// -56.
template <class T> void fnIntCast(int)
{
    std::int64_t v;
    if (!TruncToInt64(Pop(), v)) {
        Push(ExprNaN);
        return;
    }
    // keep the low bits and read them as T
    Push(static_cast<double>(static_cast<T>(static_cast<std::uint64_t>(v))));
}

// Points the new definition's FuncCall at the operation, with the definition itself as object, and
// stores it at the same slot in both the public table and the owning array.
void Define(int slot, const char *name, void (*call)(TFunctionDefins *, int), int argMin,
            bool variadic = false, int argMax = 0)
{
    auto def = std::make_unique<TFunctionDefins>();
    def->Name = name;
    def->Variadic = variadic;
    def->ArgMin = argMin;
    def->ArgMax = argMax;
    def->FuncCall.Obj = def.get();
    def->FuncCall.Proc = call;
    FunctionTable[slot] = def.get();
    OwnedDefs[slot] = std::move(def);
}

} // namespace

void InitFunctionDefins()
{
    // A filled slot 0 means the table is already built, so repeated calls do nothing.
    if (FunctionTable[0])
        return;
    // Slot order is also the lexer's search order among built-ins: at a given position the first
    // matching name wins.
    Define(0, "min", &Call<fnMin>, 1, true, 0);
    Define(1, "max", &Call<fnMax>, 1, true, 0);
    Define(2, "pi", &Call<fnPi>, 0);
    Define(3, "sheet", &Call<fnSheet>, 1);
    Define(4, "if", &Call<fnIf>, 2, true, 3);
    Define(5, "sin", &Call<fnSin>, 1);
    Define(6, "cos", &Call<fnCos>, 1);
    Define(7, "tan", &Call<fnTan>, 1);
    Define(8, "arcsin", &Call<fnArcSin>, 1);
    Define(9, "arccos", &Call<fnArcCos>, 1);
    Define(10, "arctan", &Call<fnArcTan>, 1);
    Define(11, "deg", &Call<fnDeg>, 1);
    Define(12, "rad", &Call<fnRad>, 1);
    Define(13, "sqrt", &Call<fnSqrt>, 1);
    Define(14, "nroot", &Call<fnNRoot>, 2);
    Define(15, "eule", &Call<fnEule>, 0);
    Define(16, "log", &Call<fnLog>, 1);
    Define(17, "ln", &Call<fnLn>, 1);
    Define(18, "abs", &Call<fnAbs>, 1);
    Define(19, "datetime", &Call<fnDateTime>, 0);
    Define(20, "date", &Call<fnDate>, 0);
    Define(21, "time", &Call<fnTime>, 0);
    Define(22, "null", &Call<fnNull>, 1, true, 0);
    Define(23, "ans", &Call<fnAns>, 0);
    Define(24, "round", &Call<fnRound>, 1, true, 2);
    Define(25, "not", &Call<fnNot>, 1);
    Define(26, "bitnot", &Call<fnBitNot>, 2);
    Define(27, "int8", &Call<fnIntCast<std::int8_t>>, 1);
    Define(28, "int16", &Call<fnIntCast<std::int16_t>>, 1);
    Define(29, "int32", &Call<fnIntCast<std::int32_t>>, 1);
    Define(30, "uint8", &Call<fnIntCast<std::uint8_t>>, 1);
    Define(31, "uint16", &Call<fnIntCast<std::uint16_t>>, 1);
    Define(32, "uint32", &Call<fnIntCast<std::uint32_t>>, 1);
}
