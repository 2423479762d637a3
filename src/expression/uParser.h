#pragma once
// The parser: turns an input's token list into its program, the same tokens
// in postfix order, by recursive descent with priority climbing over the
// operator table. The compilation sets ParseTokens and ParseProgram (emptied
// first), calls Parse and reads ParseOk. GUI thread, while the hub is
// disconnected.

#include "expression/uTokens.h"

class TParser
{
public:
    // Parses ParseTokens into ParseProgram. A text that leaves tokens over
    // (such as "#1;#2" or "#1)+5") does not parse.
    static void Parse();
    // Makes token i current and returns its kind; past the end it reports
    // "Parser: Statement incomplete", clears ParseOk and returns 0.
    static int GetToken(int i);

    static void ParseExpression();
    static void ParseOperator();
    static void ParseOperand();
    static void ParseBracket();
    static void ParseFunction();
    static void ParseUnaryMinus();

    static TTokenList *ParseTokens;
    static TProgram *ParseProgram;
    static int ParseIndex;
    static bool ParseOk;

    // The token of each kind fetched last.
    static TToken *CurToken;
    static TOperatorToken *CurOperator;
    static TFunctionToken *CurFunction;

    // Nesting of brackets, function arguments and signs deeper than this
    // does not parse; no input of 255 characters comes near it.
    static constexpr int MaxNesting = 256;
};
