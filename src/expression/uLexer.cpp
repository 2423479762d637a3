/*
 * Splits one input text into tokens, working on the shared lexer state. Tokenize skips blanks and
 * picks a rule by the first character: a digit starts a number, '#' a channel, a single quote a
 * string, and anything else a name. Each rule appends its token to LexTokens and reports where it
 * stopped, so the next scan starts right after it. The first rule that fails reports its error
 * through ReportError and ends the run with LexDone false.
 */
#include "expression/uLexer.h"

#include "core/uLists.h"
#include "core/uNumText.h"
#include "core/uStrScan.h"
#include "expression/uBuiltinFunctions.h"
#include "expression/uDynaFunctions.h"
#include "expression/uMemFunctions.h"
#include "expression/uOperators.h"

#include <memory>
#include <utility>

std::string TLexer::LexSource;
TTokenList *TLexer::LexTokens = nullptr;
TIntList *TLexer::LexInputChannels = nullptr;
bool TLexer::LexDone = false;
bool TLexer::LexEmpty = false;
TReportErrorHook TLexer::ErrorHook = nullptr;

namespace
{

const char *const msgUnclassifiable = "Lexer: Unclassifiable statement, ";
const char *const msgIncompleteChannel =
    "Lexer: Unclassifiable statement, Incomplete Source identifier, ";
const char *const msgChannelTooHigh = "Lexer: Highest allowed Channel number #999";
const char *const msgStringNotEnded = "Lexer: Character string started but not ended, ";

constexpr int HighestChannel = 999;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsBinDigit(char c)
{
    return c == '0' || c == '1';
}
bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsNumberChar(char c)
{
    return IsDigit(c) || c == '.' || c == ',';
}
bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_';
}

// The token list takes ownership of the new token; the returned pointer stays valid while the list
// holds it.
template <class T, class... Args> T *NewToken(Args &&...args)
{
    auto token = std::make_unique<T>(std::forward<Args>(args)...);
    T *result = token.get();
    TLexer::LexTokens->push_back(std::move(token));
    return result;
}

// The 1-based position's character; 0 beyond the text.
char At(const std::string &s, int pos)
{
    return pos >= 1 && pos <= static_cast<int>(s.size()) ? s[pos - 1] : '\0';
}

// Reports against the whole source and returns false for the calling rule to pass on.
bool Fail(const char *message, int pos)
{
    TLexer::ReportError(TLexer::LexSource, message, pos);
    return false;
}

// Each rule reads the token starting at pos and sets last to the last
// position it consumed.

bool LexNumber(int pos, int &last)
{
    const std::string &s = TLexer::LexSource;
    const char c = At(s, pos);
    bool ok = false;
    // Binary ("0b") and hexadecimal ("0x") integers.
    struct TPrefixed {
        char Mark;
        bool (*IsDigit)(char);
        int (*Read)(std::string_view, bool &);
    };
    static constexpr TPrefixed prefixed[] = {{'b', IsBinDigit, BinStrToInt},
                                             {'x', IsHexDigit, HexStrToInt}};
    for (const TPrefixed &k : prefixed) {
        // A prefix counts only when a digit follows it. So '0x' alone falls through: the decimal
        // path reads the 0, and 'x' then starts a name.
        if (c != '0' || At(s, pos + 1) != k.Mark || !k.IsDigit(At(s, pos + 2)))
            continue;
        // The text passed to the reader includes the prefix: in '0x1F+' the scan stops at position
        // 4 and reads '0x1F'.
        int e = pos + 2;
        while (k.IsDigit(At(s, e + 1)))
            ++e;
        const int v = k.Read(std::string_view(s).substr(pos - 1, e - pos + 1), ok);
        if (!ok)
            return Fail(msgUnclassifiable, pos);
        NewToken<TIntToken>(v);
        last = e;
        return true;
    }
    int e = pos;
    bool real = false;
    while (IsNumberChar(At(s, e + 1)))
        ++e;
    const std::string_view text = std::string_view(s).substr(pos - 1, e - pos + 1);
    // Digits, points and commas are taken as one run, and any point or comma makes the run real.
    // So '1,5' goes to StrToFloatChk while '15' stays an integer.
    for (char ch : text)
        if (ch == '.' || ch == ',')
            real = true;
    if (real) {
        const double v = StrToFloatChk(text, ok);
        if (!ok)
            return Fail(msgUnclassifiable, pos);
        NewToken<TRealToken>(v);
    } else {
        const int v = StrToIntStrict(text, ok);
        if (!ok)
            return Fail(msgUnclassifiable, pos);
        NewToken<TIntToken>(v);
    }
    last = e;
    return true;
}

bool LexChannel(int pos, int &last)
{
    const std::string &s = TLexer::LexSource;
    if (!IsDigit(At(s, pos + 1)))
        return Fail(msgIncompleteChannel, pos);
    int e = pos;
    int channel = 0;
    bool tooHigh = false;
    // Digits keep being consumed after the value passes 999 but no longer accumulate, so the int
    // cannot overflow on long runs; '#1000' fails after its fourth digit.
    while (IsDigit(At(s, e + 1))) {
        ++e;
        if (!tooHigh) {
            channel = channel * 10 + (At(s, e) - '0');
            tooHigh = channel > HighestChannel;
        }
    }
    if (tooHigh)
        return Fail(msgChannelTooHigh, pos);
    NewToken<TChannelToken>(channel);
    // Records each channel the input reads, when a list is attached.
    if (TLexer::LexInputChannels)
        TLexer::LexInputChannels->Add(channel);
    last = e;
    return true;
}

bool LexString(int pos, int &last)
{
    const std::string &s = TLexer::LexSource;
    std::string text;
    int from = pos + 1;
    for (;;) {
        // Either quote character ends the string, so a double quote closes it too.
        const int q = PosSetFrom(s, "'\"", from);
        if (q == 0)
            return Fail(msgStringNotEnded, pos);
        // Traced on 'it/'s': the quote at position 5 follows a slash, so "it" and the quote are
        // kept and the search resumes at 6. The quote at 7 then ends the string, giving the text
        // it's with last set to 7.
        if (At(s, q - 1) == '/') {
            // an escaped quote: "/" dropped, the quote kept
            text.append(s, from - 1, q - 1 - from);
            text.push_back(At(s, q));
            from = q + 1;
            continue;
        }
        text.append(s, from - 1, q - from);
        NewToken<TStringToken>(std::move(text));
        last = q;
        return true;
    }
}

bool LexName(int pos, int &last)
{
    const std::string &s = TLexer::LexSource;
    // Operators are tried first, case sensitive, then built-ins, memory functions and run-time
    // functions, each in list order.
    for (int row = 1; row <= OperatorRows; ++row) {
        const TOperatorRow &op = OperatorTable[row];
        if (op.Row == 0 || op.Name.empty())
            continue;
        if (MatchAt(s, op.Name, pos)) {
            NewToken<TOperatorToken>(row, op.Op);
            last = pos + static_cast<int>(op.Name.size()) - 1;
            return true;
        }
    }
    for (TFunctionDefins *def : FunctionTable) {
        if (!def || def->Name.empty())
            continue;
        if (MatchAtIgnoreCase(s, def->Name, pos)) {
            NewToken<TFunctionToken>(def);
            last = pos + static_cast<int>(def->Name.size()) - 1;
            return true;
        }
    }
    for (const auto &def : MemFunctionDefs) {
        if (def->Name.empty())
            continue;
        if (MatchAtIgnoreCase(s, def->Name, pos)) {
            NewToken<TFunctionToken>(def->NewInstance());
            last = pos + static_cast<int>(def->Name.size()) - 1;
            return true;
        }
    }
    for (TDynaFunctionDefins *def : DynaFunctionList) {
        // a nameless function would match without consuming anything
        if (!def || def->Name.empty())
            continue;
        // Run-time names also need a non-name character after them, see MatchName.
        if (TLexer::MatchName(def->Name, pos)) {
            NewToken<TFunctionToken>(def);
            last = pos + static_cast<int>(def->Name.size()) - 1;
            return true;
        }
    }
    return Fail(msgUnclassifiable, pos);
}

} // namespace

void TLexer::Tokenize()
{
    LexDone = false;
    LexEmpty = false;
    // Trailing blanks and control characters are cut from LexSource itself. A text made only of
    // such characters sets LexEmpty and yields no tokens.
    while (!LexSource.empty() && static_cast<unsigned char>(LexSource.back()) < 33)
        LexSource.pop_back();
    if (LexSource.empty()) {
        LexEmpty = true;
        return;
    }
    if (!LexTokens) {
        ReportError(LexSource, "Lexer: no token list", 0);
        return;
    }
    const int len = static_cast<int>(LexSource.size());
    // p holds the last consumed position, and scanning resumes after it (1-based) past any blanks.
    int p = 0;
    for (;;) {
        const int pos = SkipBlanksFrom(LexSource, p + 1);
        // Running past the end of the text is the only way to succeed.
        if (pos > len) {
            LexDone = true;
            return;
        }
        const char c = LexSource[pos - 1];
        bool ok;
        int last = pos;
        if (IsDigit(c))
            ok = LexNumber(pos, last);
        else if (c == '#')
            ok = LexChannel(pos, last);
        else if (c == '\'')
            ok = LexString(pos, last);
        else
            ok = LexName(pos, last);
        // A failed rule has already reported its error; tokens made so far stay in the list.
        if (!ok)
            return;
        p = last;
    }
}

void TLexer::ClearTokens()
{
    if (!LexTokens)
        return;
    while (!LexTokens->empty())
        LexTokens->pop_back();
}

bool TLexer::MatchName(std::string_view name, int pos)
{
    if (!MatchAtIgnoreCase(LexSource, name, pos))
        return false;
    // after is the position just past the name, where At gives 0 at the end of the text. So 'lut1'
    // matches in 'lut1+2' but not in 'lut12'.
    const int after = pos + static_cast<int>(name.size());
    return !IsNameChar(At(LexSource, after));
}

void TLexer::ReportError(std::string_view source, std::string_view message, int position)
{
    if (ErrorHook)
        ErrorHook(source, message, position);
}
