/*
 * Tests the conversions between numbers and text. Floats are written with at most 15 significant
 * digits, switching to E notation, and read back with either separator. Integers are read as
 * strict decimal, as decimal or $-hex, or with 0b or 0x prefixes, and bools as true or false.
 * Decimals can be cut, and small clamping and separator helpers are covered too. A process-wide
 * system separator and a settings separator both change results, which is why the fixture sets
 * both back to '.'.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/uNumText.h"

namespace
{

// Restores both separators, so a failing case cannot leak a "," into others.
class NumText : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetSystemDecimalSeparator('.');
        SetSettingsDecimalSeparator('.');
    }
};

struct FloatCase {
    double x;
    const char *text; // with "." as separator
};

const double kInf = std::numeric_limits<double>::infinity();

// A text, whether it reads as an integer and the value it reads as.
struct IntCase {
    const char *text;
    bool ok;
    int value;
};

// Reads every case through read(text, ok); ok starts out as the opposite of
// the expected flag, so that a reader that leaves it alone fails.
template <class Read, std::size_t N> void CheckIntCases(Read read, const IntCase (&cases)[N])
{
    for (const IntCase &c : cases) {
        // ok starts as the opposite of the expected flag, so a reader that leaves ok untouched
        // fails the check.
        bool ok = !c.ok;
        EXPECT_EQ(read(c.text, ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

// Output keeps 15 significant digits. From 1E15 upward and below 1E-5 it uses E notation with no
// plus sign or leading zeros in the exponent. 999999999999999.9 rounds up to 1E15, and -0 prints
// as "0".
const FloatCase kFloatCases[] = {
    {12.5, "12.5"},
    {100, "100"},
    {-2.5, "-2.5"},
    {0.1 + 0.2, "0.3"},
    {1.0 / 3, "0.333333333333333"},
    {2.0 / 3, "0.666666666666667"},
    {999999999999999.0, "999999999999999"},
    {999999999999999.9, "1E15"},
    {1e15, "1E15"},
    {1234567890123456.0, "1.23456789012346E15"},
    {-2.5e20, "-2.5E20"},
    {0.00001, "0.00001"},
    {0.0000099, "9.9E-6"},
    {1.5e-7, "1.5E-7"},
    {-1.5e-7, "-1.5E-7"},
    {0.0001234, "0.0001234"},
    {1e-300, "1E-300"},
    {123456789012345.0, "123456789012345"},
    {0, "0"},
    {-0.0, "0"},
    {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    {kInf, "Inf"},
    {-kInf, "-Inf"},
};

TEST_F(NumText, FloatToStrWithBothSeparators)
{
    for (const FloatCase &c : kFloatCases) {
        const std::string dot = c.text;
        std::string comma = dot;
        if (auto p = comma.find('.'); p != std::string::npos)
            comma[p] = ',';

        SetSettingsDecimalSeparator('.');
        // FloatToStrLocal follows the settings separator, while FloatToStrComma always writes ','.
        EXPECT_EQ(FloatToStrLocal(c.x), dot) << c.text;
        EXPECT_EQ(FloatToStrComma(c.x), comma) << c.text;
        SetSettingsDecimalSeparator(',');
        EXPECT_EQ(FloatToStrLocal(c.x), comma) << c.text;
        EXPECT_EQ(FloatToStrComma(c.x), comma) << c.text;
    }
}

TEST_F(NumText, FloatTextsReadBack)
{
    // Values with at most 15 significant digits survive the round trip exactly.
    const double values[] = {12.5,    -2.5,    1e-5,  9.9e-6,    1.5e-7, 123456789012345.0,
                             -2.5e20, 3.14159, 1e300, 0.0001234, 7e-320};
    // StrToFloatChk accepts either separator, so each text reads back as the exact value it came
    // from, including the subnormal 7e-320.
    for (char sep : {'.', ','}) {
        SetSettingsDecimalSeparator(sep);
        for (double v : values) {
            bool ok = false;
            EXPECT_EQ(StrToFloatChk(FloatToStrLocal(v), ok), v) << FloatToStrLocal(v);
            EXPECT_TRUE(ok) << FloatToStrLocal(v);
        }
    }
}

struct ParseCase {
    const char *text;
    bool ok;
    double value;
};

// One '.' or ',' is accepted as the decimal mark, with an optional sign and exponent. Whitespace,
// grouping, inf, nan, hex and overflow are rejected, each with value 0. Underflow such as 1E-400
// gives 0 with ok.
const ParseCase kParseCases[] = {
    {"12,5", true, 12.5},     {"12.5", true, 12.5}, {"1.2.3", false, 0},  {"1,2.3", false, 0},
    {"1.234,5", false, 0},    {"1'000", false, 0},  {"", false, 0},       {" 12", false, 0},
    {"12 ", false, 0},        {"+3", true, 3},      {"-3,5", true, -3.5}, {"1e3", true, 1000},
    {"1,5E-3", true, 0.0015}, {"2E+2", true, 200},  {"inf", false, 0},    {"Inf", false, 0},
    {"nan", false, 0},        {"0x10", false, 0},   {".5", true, 0.5},    {"5.", true, 5},
    {",5", true, 0.5},        {"1E400", false, 0},  {"-1E400", false, 0}, {".", false, 0},
    {"-", false, 0},          {"+", false, 0},      {"1e", false, 0},     {"1e+", false, 0},
    {"e5", false, 0},         {"--1", false, 0},    {"1-", false, 0},     {"12a", false, 0},
    {"3,25", true, 3.25},     {"3.25", true, 3.25}, {"007", true, 7},     {"1E-400", true, 0},
};

TEST_F(NumText, StrToFloatChkCases)
{
    // Each case must give the same result whatever the system separator is.
    for (char sysSep : {'.', ','}) {
        SetSystemDecimalSeparator(sysSep);
        for (const ParseCase &c : kParseCases) {
            bool ok = !c.ok;
            const double v = StrToFloatChk(c.text, ok);
            EXPECT_EQ(ok, c.ok) << "'" << c.text << "'";
            EXPECT_EQ(v, c.value) << "'" << c.text << "'";
            // StrToFloatChk2 reports 1 or 0 through a byte. It starts at 7 so that a flag left
            // untouched fails.
            std::uint8_t ok2 = 7;
            EXPECT_EQ(StrToFloatChk2(c.text, ok2), c.value) << "'" << c.text << "'";
            EXPECT_EQ(ok2, c.ok ? 1 : 0) << "'" << c.text << "'";
        }
    }
}

TEST_F(NumText, StrToFloatChkLongTexts)
{
    bool ok = false;
    const std::string longFraction = "0." + std::string(300, '0') + "1";
    // A fraction with 300 zeros still parses; EXPECT_DOUBLE_EQ allows a difference in the last
    // bits.
    EXPECT_DOUBLE_EQ(StrToFloatChk(longFraction, ok), 1e-301);
    EXPECT_TRUE(ok);
    const std::string longInteger = "1" + std::string(400, '0');
    // A 401-digit integer overflows just as 1E400 does: value 0 and not ok. A huge negative
    // exponent instead underflows to 0 with ok.
    EXPECT_EQ(StrToFloatChk(longInteger, ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(StrToFloatChk("1e99999999999999999999", ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(StrToFloatChk("1e-99999999999999999999", ok), 0);
    EXPECT_TRUE(ok);
}

TEST_F(NumText, StrToIntStrictCases)
{
    // Only a leading minus is allowed, with no plus and no spaces, over the full int range. One
    // past either end fails with 0.
    const IntCase cases[] = {
        {"007", true, 7},
        {"-5", true, -5},
        {"0", true, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, std::numeric_limits<int>::min()},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"5a", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"+5", false, 0},
        {"--5", false, 0},
    };
    CheckIntCases(StrToIntStrict, cases);
}

TEST_F(NumText, StrToIntChkDecimalAndDollarHex)
{
    // Besides decimal with an optional sign, $ with up to 8 hex digits is read as a 32-bit
    // pattern, so $FFFFFFFF is -1 and 9 digits fail. A minus before the $ negates the value.
    const IntCase cases[] = {
        {"42", true, 42},         {"-42", true, -42},
        {"+42", true, 42},        {"$FF", true, 255},
        {"$ff", true, 255},       {"$00C0C0C0", true, 0xC0C0C0},
        {"$FFFFFFFF", true, -1},  {"$20000000", true, 0x20000000},
        {"-$10", true, -16},      {"$100000000", false, 0},
        {"$", false, 0},          {"$G", false, 0},
        {"2147483648", false, 0}, {"-2147483648", true, std::numeric_limits<int>::min()},
        {"", false, 0},           {"1.5", false, 0},
        {"12x", false, 0},
    };
    CheckIntCases(StrToIntChk, cases);
    bool ok = false;
    // IntToHex8Str writes $ followed by 8 upper-case digits. Cast back to uint32, the parsed value
    // equals the original for each of the four values.
    for (std::uint32_t v : {0u, 0xC0C0C0u, 0x20000000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(static_cast<std::uint32_t>(StrToIntChk(IntToHex8Str(v), ok)), v);
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(IntToHex8Str(0xC0C0C0), "$00C0C0C0");
    EXPECT_EQ(IntToHex8Str(0xDEADBEEF), "$DEADBEEF");
}

TEST_F(NumText, BinAndHexTexts)
{
    // Only the lower-case 0b prefix is accepted. Trailing whitespace is allowed but leading
    // whitespace is not. Beyond 32 digits only the low 32 bits remain: the 33-digit case loses its
    // top bit and gives 1.
    const IntCase bin[] = {
        {"0b101", true, 5},
        {"0b101 \t\r\n", true, 5},
        {"0b", false, 0},
        {"0b12", false, 0},
        {"0B101", false, 0},
        {" 0b1", false, 0},
        {"0b11111111111111111111111111111111", true, -1},
        {"0b100000000000000000000000000000001", true, 1}, // 33 digits wrap
    };
    // The prefix may be 0x or 0X, and the digits either case. Nine digits keep the low eight, so
    // 0x123456789 gives 0x23456789.
    const IntCase hex[] = {
        {"0xFF", true, 255},      {"0xff", true, 255},
        {"0XfF\n", true, 255},    {"0x", false, 0},
        {"0xg", false, 0},        {"ff", false, 0},
        {"0xFFFFFFFF", true, -1}, {"0x123456789", true, 0x23456789}, // 9 digits wrap
    };
    CheckIntCases(BinStrToInt, bin);
    CheckIntCases(HexStrToInt, hex);
}

TEST_F(NumText, BoolTexts)
{
    bool ok = false;
    // Matching is by prefix and case sensitive: "trueish" reads as true with ok, while "True" and
    // "tru" fail.
    EXPECT_TRUE(StrToBoolChk("true", ok));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(StrToBoolChk("trueish", ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(StrToBoolChk("false", ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(StrToBoolChk("True", ok));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(StrToBoolChk("tru", ok));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(StrToBoolChk("", ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(BoolToStrTF(true), "true");
    EXPECT_EQ(BoolToStrTF(false), "false");
}

TEST_F(NumText, FormatDecimalsCutsAndNeverRounds)
{
    // Digits after the separator are cut, never rounded (3.999 gives 3.99), and the E part is
    // kept. Zeros are padded only when pad is set, and an empty text stays empty.
    struct Case {
        const char *text;
        int decimals;
        bool pad;
        const char *expected;
    } cases[] = {
        {"3.14159", 2, false, "3.14"},
        {"3.999", 2, false, "3.99"},
        {"3,14159", 2, false, "3,14"},
        {"3.14159", 0, false, "3"},
        {"3.1", 3, true, "3.100"},
        {"3.1", 3, false, "3.1"},
        {"3", 2, false, "3"},
        {"3", 0, true, "3"},
        {"1.23456E-5", 2, false, "1.23E-5"},
        {"1.2E-5", 3, true, "1.200E-5"},
        {"-0.5", 0, false, "-0"},
        {"", 2, false, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDecimals(c.text, c.decimals, c.pad), c.expected) << c.text;

    // When a text has no separator, padding adds the system separator: "3" gives "3.00", and after
    // switching it gives "3,00".
    EXPECT_EQ(FormatDecimals("3", 2, true), "3.00");
    SetSystemDecimalSeparator(',');
    EXPECT_EQ(FormatDecimals("3", 2, true), "3,00");
    EXPECT_EQ(FormatDecimals("3E5", 1, true), "3,0E5");
}

TEST_F(NumText, SmallHelpers)
{
    int v = 5;
    // ClampInt changes its argument in place and leaves values already inside the bounds alone.
    ClampInt(v, 0, 3);
    EXPECT_EQ(v, 3);
    v = -5;
    ClampInt(v, 0, 3);
    EXPECT_EQ(v, 0);
    v = 2;
    ClampInt(v, 0, 3);
    EXPECT_EQ(v, 2);

    EXPECT_EQ(ZeroString(3), "000");
    EXPECT_EQ(ZeroString(0), "");
    EXPECT_EQ(ZeroString(-2), "");

    // Every '.' and ',' is replaced by the given character, not just the last one.
    EXPECT_EQ(ReplaceDecimalSeparator("1.234,5", ','), "1,234,5");
    EXPECT_EQ(ReplaceDecimalSeparator("1,234.5", '.'), "1.234.5");
    EXPECT_EQ(ReplaceDecimalSeparator("1234", ','), "1234");
    SetSystemDecimalSeparator(',');
    SetSettingsDecimalSeparator('.');
    // WithLocalSeparator writes the system separator, and WithSettingsSeparator the settings one.
    EXPECT_EQ(WithLocalSeparator("12.5"), "12,5");
    EXPECT_EQ(WithSettingsSeparator("12,5"), "12.5");
    EXPECT_EQ(SystemDecimalSeparator(), ',');
    EXPECT_EQ(SettingsDecimalSeparator(), '.');
}

TEST_F(NumText, OrderOfMagnitudeCases)
{
    // The sign is ignored (-11 gives the same as 11) and results stay within -100 to 100. 0,
    // 1e-200 and NaN give -100, while 1e200 and Inf give 100.
    const std::pair<double, int> cases[] = {
        {5, 1},     {10, 1},   {11, 2},      {-11, 2},    {1, 0},         {0.5, -1},
        {0.05, -2}, {0, -100}, {1e200, 100}, {kInf, 100}, {1e-200, -100},
    };
    for (auto [x, order] : cases)
        EXPECT_EQ(OrderOfMagnitude(x), order) << x;
    EXPECT_EQ(OrderOfMagnitude(std::numeric_limits<double>::quiet_NaN()), -100);
}

TEST_F(NumText, RoundHalfUpIsFloorOfXPlusHalf)
{
    // Halves go toward +infinity, so -2.5 gives -2. The largest double below 0.5 still gives 0,
    // and integers up to 2^52 + 1 come back exact.
    const std::pair<double, std::int64_t> cases[] = {
        {2.5, 3},
        {2.49, 2},
        {-2.5, -2},
        {-2.7, -3},
        {-2.3, -2},
        {0, 0},
        {-0.5, 0},
        {0.5, 1},
        {0.49999999999999994, 0},
        {1e15 + 0.5, 1000000000000001},
        {4503599627370497.0, 4503599627370497},
    };
    for (auto [x, r] : cases)
        EXPECT_EQ(RoundHalfUp(x), r) << x;
    // NaN gives 0, and values beyond the int64 range, infinities included, saturate at its ends.
    EXPECT_EQ(RoundHalfUp(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(RoundHalfUp(kInf), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(RoundHalfUp(-kInf), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(RoundHalfUp(1e19), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(RoundHalfUp(-1e19), std::numeric_limits<std::int64_t>::min());
}

} // namespace
