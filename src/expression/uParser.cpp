/*
 * Turns a token list into postfix order, with static state shared by every step. ParseIndex is the
 * next token. ParseOk turns false at the first error and makes each later step return at once.
 * GetToken keeps CurToken, CurOperator and CurFunction pointing at the latest fetch.
 * ParseExpression reads a leading operand, then hands each following binary operator to
 * ParseOperator, which emits operators after their right operands by priority. Brackets, function
 * arguments and unary minus recurse through ParseExpression.
 */
#include "expression/uParser.h"

#include "expression/uLexer.h"
#include "expression/uOperators.h"

#include <memory>
#include <string>

TTokenList *TParser::ParseTokens = nullptr;
TProgram *TParser::ParseProgram = nullptr;
int TParser::ParseIndex = 0;
bool TParser::ParseOk = false;
TToken *TParser::CurToken = nullptr;
TOperatorToken *TParser::CurOperator = nullptr;
TFunctionToken *TParser::CurFunction = nullptr;

namespace
{

void Fail(std::string_view message)
{
    // The position reported is the current token's number, counted from 1.
    TLexer::ReportError(TLexer::LexSource, message, TParser::ParseIndex + 1);
    TParser::ParseOk = false;
}

int TokenCount()
{
    return static_cast<int>(TParser::ParseTokens->size());
}

bool IsOperatorRow(TToken *t, int row)
{
    return t->Kind == tkOperator && static_cast<TOperatorToken *>(t)->OpIndex == row;
}

int Priority(const TOperatorToken *t)
{
    return OperatorTable[t->OpIndex].Priority;
}

// Every recursion of the parser passes through ParseExpression, which counts
// its depth here.
int Nesting = 0;

struct TNesting {
    // Counted up in the constructor and down in the destructor, so every return path of
    // ParseExpression restores the depth.
    TNesting() { ++Nesting; }
    ~TNesting() { --Nesting; }
    TNesting(const TNesting &) = delete;
    TNesting &operator=(const TNesting &) = delete;
};

} // namespace

void TParser::Parse()
{
    ParseOk = true;
    ParseIndex = 0;
    Nesting = 0;
    CurToken = nullptr;
    CurOperator = nullptr;
    CurFunction = nullptr;
    if (!ParseTokens || !ParseProgram) {
        Fail("Parser: no token list");
        return;
    }
    ParseExpression();
    // ParseExpression also stops at a ')' or ';', so anything it leaves over is an error here.
    if (ParseOk && ParseIndex < TokenCount())
        Fail("Parser: Unexpected text after the end of the expression");
}

int TParser::GetToken(int i)
{
    if (i < 0 || i >= TokenCount()) {
        Fail("Parser: Statement incomplete");
        return 0;
    }
    TToken *t = (*ParseTokens)[i].get();
    CurToken = t;
    // Only the pointer of the fetched kind changes, and the others keep older tokens, so callers
    // test the returned kind before using them.
    if (t->Kind == tkOperator)
        CurOperator = static_cast<TOperatorToken *>(t);
    else if (t->Kind == tkFunction)
        CurFunction = static_cast<TFunctionToken *>(t);
    return t->Kind;
}

void TParser::ParseExpression()
{
    if (!ParseOk)
        return;
    TNesting nesting;
    // Checked after counting, so depth 257 is the first to fail.
    if (Nesting > MaxNesting) {
        Fail("Parser: Statement nested too deeply");
        return;
    }
    const int kind = GetToken(ParseIndex);
    if (!ParseOk)
        return;
    if (kind == tkOperator && CurOperator->OpIndex == opRowMinus)
        ParseUnaryMinus();
    else
        ParseOperand();
    while (ParseOk && ParseIndex < TokenCount()) {
        if (GetToken(ParseIndex) != tkOperator) {
            Fail("Unclassifiable statement, expected operator");
            return;
        }
        const int row = CurOperator->OpIndex;
        // These end the expression for the enclosing bracket or function call, which checks which
        // one it expected.
        if (row == opRowCloseBracket || row == opRowSemicolon)
            return;
        ParseOperator();
    }
}

void TParser::ParseOperator()
{
    if (!ParseOk)
        return;
    TOperatorToken *op = CurOperator;
    const TOperatorRow &row = OperatorTable[op->OpIndex];
    if (!row.Binary) {
        Fail("Unclassifiable statement, missing or wrong operator");
        return;
    }
    ++ParseIndex;
    ParseOperand();
    while (ParseOk) {
        if (ParseIndex < TokenCount()) {
            if (GetToken(ParseIndex) != tkOperator) {
                Fail("Unclassifiable statement, expected operator");
                return;
            }
            // Tighter operators to the right take the current right operand first. An equal or
            // lower priority, or the end of the tokens, emits op, which makes equal priorities
            // left-associative. 1+2*3 gives 1 2 3 * +, while 1-2+3 gives 1 2 - 3 +.
            if (Priority(CurOperator) > row.Priority) {
                ParseOperator();
                continue;
            }
        }
        ParseProgram->push_back(op);
        return;
    }
}

void TParser::ParseOperand()
{
    if (!ParseOk)
        return;
    const int kind = GetToken(ParseIndex);
    if (!ParseOk)
        return;
    switch (kind) {
    case tkInt:
    case tkReal:
    case tkChannel:
        ParseProgram->push_back(CurToken);
        ++ParseIndex;
        return;
    case tkFunction:
        ParseFunction();
        return;
    case tkOperator:
        if (CurOperator->OpIndex == opRowOpenBracket) {
            ParseBracket();
            return;
        }
        break;
    default:
        break;
    }
    // Strings and every operator except '(' end up here.
    Fail("Unclassifiable statement, expected operand");
}

void TParser::ParseBracket()
{
    if (!ParseOk)
        return;
    ++ParseIndex;
    ParseExpression();
    if (!ParseOk)
        return;
    // A ';' also stops the inner expression, but it is rejected here.
    if (ParseIndex < TokenCount() &&
        IsOperatorRow((*ParseTokens)[ParseIndex].get(), opRowCloseBracket)) {
        ++ParseIndex;
        return;
    }
    Fail("Closing bracket expected");
}

void TParser::ParseFunction()
{
    if (!ParseOk)
        return;
    TFunctionToken *func = CurFunction;
    ++ParseIndex;
    if (GetToken(ParseIndex) != tkOperator || CurOperator->OpIndex != opRowOpenBracket) {
        if (ParseOk)
            Fail("Parser: Expected '(' ");
        return;
    }
    ++ParseIndex;
    if (GetToken(ParseIndex) == 0)
        return;
    int n = 0;
    // An immediate ')' means zero arguments. Otherwise arguments are separated by ';', so f(a;b)
    // counts 2.
    if (!IsOperatorRow(CurToken, opRowCloseBracket)) {
        n = 1;
        for (;;) {
            ParseExpression();
            if (!ParseOk)
                return;
            const int kind = GetToken(ParseIndex);
            if (!ParseOk)
                return;
            if (kind == tkOperator && CurOperator->OpIndex == opRowSemicolon) {
                ++ParseIndex;
                ++n;
                continue;
            }
            if (kind == tkOperator && CurOperator->OpIndex == opRowCloseBracket)
                break;
            if (kind == tkOperator)
                Fail("Parser: expected ')' or ';' found " +
                     OperatorTable[CurOperator->OpIndex].Name);
            else
                Fail("Parser: Expected ')' or ';' found ");
            return;
        }
    }
    ++ParseIndex;
    // The count is checked only after the closing bracket is consumed, against the definition's
    // AcceptsArgCount.
    if (!func->FuncDef || !func->FuncDef->AcceptsArgCount(n)) {
        Fail("Parser: Wrong number of arguments!");
        return;
    }
    func->ArgCount = n;
    ParseProgram->push_back(func);
}

void TParser::ParseUnaryMinus()
{
    if (!ParseOk)
        return;
    const int m = ParseIndex;
    TOperatorToken *minus = CurOperator;
    // The minus becomes a multiplication by an inserted -1. The new token takes index m, which
    // pushes the minus to m + 1, and ParseIndex skips both. Only the next operand is multiplied,
    // so -2^3 emits -1 2 * 3 ^.
    minus->OpIndex = opRowMultiply;
    minus->OpProc = OperatorTable[opRowMultiply].Op;
    auto one = std::make_unique<TIntToken>(-1);
    TIntToken *minusOne = one.get();
    ParseTokens->insert(ParseTokens->begin() + m, std::move(one));
    ParseProgram->push_back(minusOne);
    ParseIndex = m + 2;
    ParseOperand();
    if (ParseOk)
        ParseProgram->push_back(minus);
}
