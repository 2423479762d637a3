/*
 * Converts numbers to and from text by hand, with std::to_chars and std::from_chars doing only the
 * digit work. Each parser checks the whole text itself, sets ok only on success and returns 0
 * otherwise. StrToFloatChk then passes a normalised copy to from_chars. Output goes through
 * FormatGeneral, which takes to_chars' 15 scientific digits and rebuilds a plain or exponent form
 * with the separator asked for. The two separators are process-wide atomics accessed relaxed: each
 * read gets a whole character, but no other data is ordered with it.
 */
#include "core/uNumText.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace
{

std::atomic<char> gSystemSeparator{'.'};
std::atomic<char> gSettingsSeparator{'.'};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Strips trailing characters with codes below 33 (blanks, TAB, line ends).
std::string_view TrimTrailingControls(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.back()) < 33)
        s.remove_suffix(1);
    return s;
}

// Writes x in the general format with 15 significant digits and the given
// separator into out (at least 32 bytes); returns the length.
std::size_t FormatGeneral(double x, char sep, char *out)
{
    // out needs room for the longest form, e.g. a sign, 15 digits, a separator and a four-digit
    // signed exponent, or "0," with four zeros and 15 digits.
    char *p = out;
    if (std::isnan(x)) {
        std::memcpy(out, "NaN", 3);
        return 3;
    }
    if (std::isinf(x)) {
        if (x < 0) {
            std::memcpy(out, "-Inf", 4);
            return 4;
        }
        std::memcpy(out, "Inf", 3);
        return 3;
    }
    if (x == 0) {
        out[0] = '0';
        return 1;
    }

    // d.dddddddddddddde+XX: 15 rounded significant digits and the exponent.
    char buf[40];
    // Precision 14 in scientific form means one digit before the point and 14 after, rounded by
    // to_chars; 1/3 gives "3.33333333333333e-01".
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    const char *q = buf;
    const char *end = res.ptr;
    if (*q == '-') {
        *p++ = '-';
        ++q;
    }
    // digits[0] starts as '0' so the fallback nd = 1 below reads a zero.
    char digits[16] = {'0'};
    int nd = 0;
    while (q < end && *q != 'e') {
        if (IsDigit(*q))
            digits[nd++] = *q;
        ++q;
    }
    int exp = 0;
    bool expNeg = false;
    if (q < end && *q == 'e') {
        ++q;
        if (q < end && (*q == '-' || *q == '+')) {
            expNeg = *q == '-';
            ++q;
        }
        while (q < end && IsDigit(*q))
            exp = exp * 10 + (*q++ - '0');
    }
    if (expNeg)
        exp = -exp;
    if (nd == 0)
        nd = 1;
    // Mantissa zeros are dropped: 2.5 comes as "250000000000000", nd shrinks from 15 to 2.
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;

    // The exponent tested is the rounded one, the 1e-5 bound the unrounded value;
    // 999999999999999.9 rounds to exponent 15 and prints as "1E15", while exactly 1e-5 prints
    // "0.00001".
    if (exp >= 15 || std::fabs(x) < 1e-5) {
        *p++ = digits[0];
        if (nd > 1) {
            *p++ = sep;
            std::memcpy(p, digits + 1, nd - 1);
            p += nd - 1;
        }
        *p++ = 'E';
        if (exp < 0) {
            *p++ = '-';
            exp = -exp;
        }
        // A double's decimal exponent has at most three digits, so 8 bytes are enough.
        p = std::to_chars(p, p + 8, exp).ptr;
        return static_cast<std::size_t>(p - out);
    }

    // E.g. 1234.5: digits "12345", exp 3, intDigits 4, giving "1234" separator "5"; 1200: digits
    // "12", padded with zeros to "1200".
    if (exp >= 0) {
        const int intDigits = exp + 1;
        if (nd <= intDigits) {
            std::memcpy(p, digits, nd);
            p += nd;
            for (int i = nd; i < intDigits; ++i)
                *p++ = '0';
        } else {
            std::memcpy(p, digits, intDigits);
            p += intDigits;
            *p++ = sep;
            std::memcpy(p, digits + intDigits, nd - intDigits);
            p += nd - intDigits;
        }
    } else {
        *p++ = '0';
        *p++ = sep;
        // -exp-1 zeros follow "0" and the separator: 0.00123 has exp -3 and gives "0" separator
        // "00123".
        for (int i = 0; i < -exp - 1; ++i)
            *p++ = '0';
        std::memcpy(p, digits, nd);
        p += nd;
    }
    return static_cast<std::size_t>(p - out);
}

std::size_t FindFirstSeparator(std::string_view s)
{
    // Whichever of "," or "." comes first counts; "1,234.5" yields the position of ",".
    return s.find_first_of(",.");
}

// The rest of an integer text after its sign: one or more decimal digits and
// nothing else, negated when neg; values beyond 32 bits are rejected. Result
// 0 when not ok.
int DecimalDigitsToInt(std::string_view digits, bool neg, bool &ok)
{
    ok = false;
    // Covers an empty text and a lone "-".
    if (digits.empty())
        return 0;
    std::int64_t v = 0;
    for (char c : digits) {
        if (!IsDigit(c))
            return 0;
        v = v * 10 + (c - '0');
        // Stopping once v passes 2^31 keeps the 64-bit sum from overflowing on long digit runs;
        // 2^31 itself is let through so "-2147483648" passes after negation, while "2147483648"
        // fails the range check below.
        if (v > std::int64_t{1} << 31)
            return 0;
    }
    if (neg)
        v = -v;
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return 0;
    ok = true;
    return static_cast<int>(v);
}

} // namespace

void ClampInt(int &v, int min, int max)
{
    if (v < min)
        v = min;
    if (v > max)
        v = max;
}

int StrToIntStrict(std::string_view s, bool &ok)
{
    const bool neg = !s.empty() && s[0] == '-';
    // Only "-" is taken as a sign here; "+5" fails because "+" is not a digit.
    return DecimalDigitsToInt(s.substr(neg ? 1 : 0), neg, ok);
}

int StrToIntChk(std::string_view s, bool &ok)
{
    ok = false;
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        neg = s[i] == '-';
        ++i;
    }
    if (i < s.size() && s[i] == '$') {
        ++i;
        // A lone "$" (or "-$") has no digits and is not ok.
        if (i == s.size())
            return 0;
        std::uint64_t v = 0;
        for (; i < s.size(); ++i) {
            const int d = HexDigitValue(s[i]);
            if (d < 0)
                return 0;
            v = v * 16 + static_cast<unsigned>(d);
            // Checked after each digit, so v never exceeds 36 bits; a ninth significant hex digit
            // fails.
            if (v > 0xFFFFFFFFu)
                return 0;
        }
        std::uint32_t u = static_cast<std::uint32_t>(v);
        // Negation is done in unsigned arithmetic and wraps: "-$1" gives 0xFFFFFFFF, i.e. -1.
        if (neg)
            u = 0u - u;
        ok = true;
        return static_cast<int>(u);
    }
    // Here a "+" sign is accepted; anything after the sign that is not "$" must be plain digits.
    return DecimalDigitsToInt(s.substr(i), neg, ok);
}

double StrToFloatChk(std::string_view s, bool &ok)
{
    ok = false;
    const std::size_t n = s.size();
    std::size_t i = 0;
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    const std::size_t intStart = i;
    while (i < n && IsDigit(s[i]))
        ++i;
    const std::size_t intEnd = i;
    std::size_t fracStart = i, fracEnd = i;
    if (i < n && (s[i] == '.' || s[i] == ',')) {
        ++i;
        fracStart = i;
        while (i < n && IsDigit(s[i]))
            ++i;
        fracEnd = i;
    }
    // Needs a digit before or after the separator: "", "-", "," and "e5" fail, while "5," and ",5"
    // pass this check.
    if (intEnd == intStart && fracEnd == fracStart)
        return 0;
    std::int64_t exp = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNeg = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            expNeg = s[i] == '-';
            ++i;
        }
        const std::size_t expStart = i;
        while (i < n && IsDigit(s[i])) {
            // Past this size the exponent stops growing; it only serves the underflow test below,
            // and from_chars still reads every digit.
            if (exp < 100000000)
                exp = exp * 10 + (s[i] - '0');
            ++i;
        }
        if (i == expStart)
            return 0;
        if (expNeg)
            exp = -exp;
    }
    // Any leftover character (a blank, a second separator, a unit) rejects the whole text.
    if (i != n)
        return 0;

    // Hand the checked text to from_chars with "." as separator and without
    // a leading "+", which from_chars does not take.
    const std::size_t from = (n > 0 && s[0] == '+') ? 1 : 0;
    const std::size_t len = n - from;
    char small[96];
    std::string large;
    char *buf = small;
    // Texts over 96 bytes get a heap copy; the copy always has the checked length because it only
    // drops a leading "+" and changes the separator byte.
    if (len > sizeof small) {
        large.resize(len);
        buf = large.data();
    }
    std::memcpy(buf, s.data() + from, len);
    // intEnd - from is the separator's place in the copy: "+1,5" has intEnd 2, from 1, so buf
    // becomes "1.5".
    if (fracStart != intEnd)
        buf[intEnd - from] = '.';

    double v = 0;
    auto res = std::from_chars(buf, buf + len, v, std::chars_format::general);
    if (res.ptr != buf + len)
        return 0;
    // from_chars reports both overflow and underflow this way. mag is the exponent plus the first
    // nonzero digit's place: "12e400" gives 400 + 2 = 402 and fails, "0,001e-400" gives -400 - 2 =
    // -402 and reads as a signed zero.
    if (res.ec == std::errc::result_out_of_range) {
        // Tell an overflow from an underflow by the position of the first
        // significant digit: a value too small to hold reads as zero.
        std::int64_t mag = exp;
        bool found = false;
        for (std::size_t k = intStart; k < intEnd; ++k) {
            if (s[k] != '0') {
                mag += static_cast<std::int64_t>(intEnd - k);
                found = true;
                break;
            }
        }
        if (!found) {
            for (std::size_t k = fracStart; k < fracEnd; ++k) {
                if (s[k] != '0') {
                    mag -= static_cast<std::int64_t>(k - fracStart);
                    found = true;
                    break;
                }
            }
        }
        // A positive magnitude means overflow, which is not ok.
        if (!found || mag > 0)
            return 0;
        ok = true;
        return neg ? -0.0 : 0.0;
    }
    // Any other error code, or an infinite result, is rejected too.
    if (res.ec != std::errc() || !std::isfinite(v))
        return 0;
    ok = true;
    return v;
}

double StrToFloatChk2(std::string_view s, std::uint8_t &ok)
{
    bool b = false;
    const double v = StrToFloatChk(s, b);
    ok = b ? 1 : 0;
    return v;
}

std::string FloatToStrLocal(double x)
{
    char buf[48];
    // The settings separator is read at each call, so a change takes effect with the next number.
    const std::size_t n = FormatGeneral(x, SettingsDecimalSeparator(), buf);
    return std::string(buf, n);
}

std::string FloatToStrComma(double x)
{
    char buf[48];
    const std::size_t n = FormatGeneral(x, ',', buf);
    return std::string(buf, n);
}

bool StrToBoolChk(std::string_view s, bool &ok)
{
    // Only the prefix is compared: "falsey" reads false and "trueX" true, while "False" or " true"
    // fail.
    if (s.substr(0, 5) == "false") {
        ok = true;
        return false;
    }
    if (s.substr(0, 4) == "true") {
        ok = true;
        return true;
    }
    ok = false;
    return false;
}

std::string BoolToStrTF(bool b)
{
    return b ? "true" : "false";
}

int BinStrToInt(std::string_view s, bool &ok)
{
    ok = false;
    s = TrimTrailingControls(s);
    // Needs at least one digit after a lower-case "0b"; "0B" is not accepted and leading blanks
    // are not skipped.
    if (s.size() < 3 || s[0] != '0' || s[1] != 'b')
        return 0;
    std::uint32_t v = 0;
    for (std::size_t i = 2; i < s.size(); ++i) {
        if (s[i] != '0' && s[i] != '1')
            return 0;
        // Each digit shifts the value left, so only the last 32 digits survive; with bit 31 set
        // the result is negative.
        v = (v << 1) | static_cast<std::uint32_t>(s[i] - '0');
    }
    ok = true;
    return static_cast<int>(v);
}

int HexStrToInt(std::string_view s, bool &ok)
{
    ok = false;
    s = TrimTrailingControls(s);
    if (s.size() < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X'))
        return 0;
    std::uint32_t v = 0;
    for (std::size_t i = 2; i < s.size(); ++i) {
        const int d = HexDigitValue(s[i]);
        if (d < 0)
            return 0;
        // Unsigned arithmetic wraps, so only the last 8 digits count: "0x1FFFFFFFF" reads as
        // 0xFFFFFFFF, i.e. -1.
        v = v * 16u + static_cast<std::uint32_t>(d);
    }
    ok = true;
    return static_cast<int>(v);
}

std::string IntToHex8Str(std::uint32_t v)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string r(9, '0');
    r[0] = '$';
    // Fills from the last position back, lowest nibble first: 255 gives "$000000FF".
    for (int i = 8; i >= 1; --i) {
        r[i] = hex[v & 0xF];
        v >>= 4;
    }
    return r;
}

std::string FormatDecimals(std::string_view s, int decimals, bool pad)
{
    if (decimals < 0)
        decimals = 0;
    std::string_view expPart;
    // The exponent is split off first so its digits are not counted as decimals: "1,23456E5" with
    // 2 gives "1,23E5".
    const std::size_t e = s.find_first_of("Ee");
    if (e != std::string_view::npos) {
        expPart = s.substr(e);
        s = s.substr(0, e);
    }
    const std::size_t sep = FindFirstSeparator(s);
    std::string r;
    if (sep == std::string_view::npos) {
        r.assign(s);
        if (pad && decimals > 0) {
            // A text without separator gets the system separator, e.g. "12" with 3 and pad gives
            // "12.000" while the system separator is ".".
            r += SystemDecimalSeparator();
            r.append(static_cast<std::size_t>(decimals), '0');
        }
    } else {
        const std::size_t after = s.size() - sep - 1;
        // Already short enough: kept whole and, with pad, zero-filled; "3,1" with 3 gives "3,100".
        if (after <= static_cast<std::size_t>(decimals)) {
            r.assign(s);
            if (pad)
                r.append(static_cast<std::size_t>(decimals) - after, '0');
        } else if (decimals > 0) {
            // Digits beyond the limit are cut, not rounded: "3.14159" with 2 gives "3.14",
            // "-2.999" with 0 gives "-2".
            r.assign(s.substr(0, sep + 1 + static_cast<std::size_t>(decimals)));
        } else {
            r.assign(s.substr(0, sep));
        }
    }
    r.append(expPart);
    return r;
}

std::string ZeroString(int n)
{
    return n > 0 ? std::string(static_cast<std::size_t>(n), '0') : "";
}

int OrderOfMagnitude(double x)
{
    double a = std::fabs(x);
    int count = 0;
    // Above 1 the value is scaled down until it is at most 1: 5 needs one step (1), 11 needs two
    // (2). Infinity never gets there and stops at the bound of 100.
    if (a > 1) {
        while (a > 1 && count < 100) {
            a *= 0.1;
            ++count;
        }
        return count;
    }
    // At most 1 it is scaled up until it reaches 1: 0.5 gives -1. 0 and NaN never reach 1 and stop
    // at -100.
    while (!(a >= 1) && count < 100) {
        a *= 10;
        ++count;
    }
    return -count;
}

std::string ReplaceDecimalSeparator(std::string_view s, char c)
{
    std::string r(s);
    const std::size_t p = FindFirstSeparator(s);
    if (p != std::string_view::npos)
        r[p] = c;
    return r;
}

std::string WithLocalSeparator(std::string_view s)
{
    return ReplaceDecimalSeparator(s, SystemDecimalSeparator());
}

std::string WithSettingsSeparator(std::string_view s)
{
    return ReplaceDecimalSeparator(s, SettingsDecimalSeparator());
}

std::int64_t RoundHalfUp(double x)
{
    if (std::isnan(x))
        return 0;
    // 2^63 as a double; every double at or beyond it is out of range.
    constexpr double kLimit = 9223372036854775808.0;
    if (x >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    // -2^63 itself is in range and exact, so only values below it clamp.
    if (x < -kLimit)
        return std::numeric_limits<std::int64_t>::min();
    // floor(x) + (fraction >= 0.5) is floor(x + 0.5) without the rounding
    // error of the addition (0.49999999999999994 stays 0).
    double r = std::floor(x);
    if (x - r >= 0.5)
        r += 1;
    if (r >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(r);
}

char SystemDecimalSeparator()
{
    return gSystemSeparator.load(std::memory_order_relaxed);
}
void SetSystemDecimalSeparator(char c)
{
    gSystemSeparator.store(c, std::memory_order_relaxed);
}
char SettingsDecimalSeparator()
{
    return gSettingsSeparator.load(std::memory_order_relaxed);
}
void SetSettingsDecimalSeparator(char c)
{
    gSettingsSeparator.store(c, std::memory_order_relaxed);
}

int HexDigitValue(char c)
{
    // Only ASCII digits and the letters a-f / A-F count.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
