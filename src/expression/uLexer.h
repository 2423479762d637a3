#pragma once
// The lexer: turns one input text into tokens and collects the channel
// numbers the input reads. It works on the engine's working state: the
// compilation sets LexSource, LexTokens and LexInputChannels, calls Tokenize
// and reads LexDone and LexEmpty. GUI thread, while the hub is disconnected.

#include "expression/uTokens.h"

#include <string>
#include <string_view>

class TIntList;

// Receives every diagnostic of lexer, parser and evaluation stack.
using TReportErrorHook = void (*)(std::string_view source, std::string_view message, int position);

class TLexer
{
public:
    // Reads LexSource and appends tokens to LexTokens and channel numbers to
    // LexInputChannels; sets LexDone and LexEmpty.
    static void Tokenize();
    // Frees every token of LexTokens, last first, and empties the list.
    static void ClearTokens();
    // True when name (lower case) stands in LexSource at the 1-based pos,
    // case ignored, and is not followed by a letter, a digit or "_".
    static bool MatchName(std::string_view name, int pos);
    // The diagnostic hook; shows nothing unless ErrorHook is set. The
    // position is 1-based (0 when there is none).
    static void ReportError(std::string_view source, std::string_view message, int position);

    static std::string LexSource;
    static TTokenList *LexTokens;      // the current token list
    static TIntList *LexInputChannels; // the current input-channel list
    static bool LexDone;               // the whole text was read without error
    static bool LexEmpty;              // the text was empty
    static TReportErrorHook ErrorHook;
};
