#pragma once
// Tokens of the expression language. The lexer appends them to the current
// token list, which owns them; a program (the parser's postfix order) holds
// references into that list.

#include "expression/uFunctionDefins.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum TTokenKind : int {
    tkInt = 1,
    tkReal = 2,
    tkString = 3,
    tkOperator = 4,
    tkFunction = 5,
    // 6 is never produced
    tkChannel = 7,
};

// An operator's operation: pops its operands, pushes one result.
using TOpProc = void (*)();

class TToken
{
public:
    explicit TToken(int kind) : Kind(kind) {}
    TToken(const TToken &) = delete;
    TToken &operator=(const TToken &) = delete;
    virtual ~TToken() = default;

    const int Kind;
};

class TIntToken : public TToken
{
public:
    explicit TIntToken(std::int32_t v) : TToken(tkInt), IntValue(v) {}
    std::int32_t IntValue;
};

class TRealToken : public TToken
{
public:
    explicit TRealToken(double v) : TToken(tkReal), RealValue(v) {}
    double RealValue;
};

class TStringToken : public TToken
{
public:
    explicit TStringToken(std::string v) : TToken(tkString), StrValue(std::move(v)) {}
    std::string StrValue;
};

class TOperatorToken : public TToken
{
public:
    TOperatorToken(int opIndex, TOpProc proc) : TToken(tkOperator), OpIndex(opIndex), OpProc(proc)
    {
    }
    int OpIndex;    // row of the operator table
    TOpProc OpProc; // the row's operation, or none
};

class TFunctionToken : public TToken
{
public:
    explicit TFunctionToken(TFunctionDefins *def)
        : TToken(tkFunction), FuncDef(def), FuncProc(def->FuncCall)
    {
    }
    TFunctionDefins *FuncDef;
    TFuncCall FuncProc;
    int ArgCount = 0; // set by the parser
};

class TChannelToken : public TToken
{
public:
    explicit TChannelToken(int channel) : TToken(tkChannel), Channel(channel) {}
    int Channel; // 0..999
};

// An input's tokens, owned. Pointers to the tokens stay valid while the list
// grows or a token is inserted.
using TTokenList = std::vector<std::unique_ptr<TToken>>;

// An input's program: the tokens in postfix order, references into its
// token list.
using TProgram = std::vector<TToken *>;
