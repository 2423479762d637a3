#pragma once
// Number texts: the few fixed ways the program turns numbers into texts and
// back. Numbers are read with either "," or "." as decimal separator; numbers
// sent to devices use the separator chosen in the settings; project files
// always use ",". Built on std::to_chars / std::from_chars only, so nothing
// here depends on the C locale.

#include <cstdint>
#include <string>
#include <string_view>

// v := min when below min, then v := max when above max.
void ClampInt(int &v, int min, int max);

// Decimal digits with at most one leading "-"; nothing else, no blanks.
// Values beyond 32 bits are rejected. Result 0 when not ok.
int StrToIntStrict(std::string_view s, bool &ok);

// Decimal integer with optional sign, or "$" followed by hex digits (up to
// 32 bits, so "$FFFFFFFF" reads as -1). Result 0 when not ok.
int StrToIntChk(std::string_view s, bool &ok);

// Optional sign, digits, at most one separator ("," or "."), optional
// exponent. Blanks, "inf", "nan", hex, the thousands separator "'" and
// values beyond the double range do not parse. Result 0 when not ok.
double StrToFloatChk(std::string_view s, bool &ok);
// The same with the ok flag as a plain byte (1 = ok, 0 = not ok).
double StrToFloatChk2(std::string_view s, std::uint8_t &ok);

// General format with at most 15 significant digits and no trailing zeros;
// exponent form ("1E15", "9.9E-6") when 0 < |x| < 1E-5 or the rounded value
// is 1E15 or more. Uses the settings decimal separator.
std::string FloatToStrLocal(double x);
// The same format with "," as separator (project files).
std::string FloatToStrComma(double x);

// "false..." -> false, ok; "true..." -> true, ok (exact case); else not ok.
bool StrToBoolChk(std::string_view s, bool &ok);
std::string BoolToStrTF(bool b);

// "0b" followed by binary digits; trailing control characters and blanks are
// ignored; more than 32 digits wrap.
int BinStrToInt(std::string_view s, bool &ok);
// The value of one hex digit (case ignored), -1 for any other character.
int HexDigitValue(char c);
// "0x" followed by hex digits (case ignored); trailing control characters and
// blanks are ignored; more than 8 digits wrap.
int HexStrToInt(std::string_view s, bool &ok);

// "$" followed by 8 upper-case hex digits, e.g. "$00C0C0C0".
std::string IntToHex8Str(std::uint32_t v);

// Cuts a number text to at most `decimals` digits after its separator (never
// rounds); with pad, fills up to `decimals` digits with zeros. An exponent
// part is kept.
std::string FormatDecimals(std::string_view s, int decimals, bool pad);

// n characters "0" (empty for n <= 0).
std::string ZeroString(int n);

// Decimal order of magnitude: 5 -> 1, 10 -> 1, 11 -> 2, 1 -> 0, 0.5 -> -1,
// 0.05 -> -2, 0 -> -100.
int OrderOfMagnitude(double x);

// s with its first "," or "." replaced by the system decimal separator.
std::string WithLocalSeparator(std::string_view s);
// s with its first "," or "." replaced by the settings decimal separator.
std::string WithSettingsSeparator(std::string_view s);
// s with its first "," or "." (whichever comes first) replaced by c.
std::string ReplaceDecimalSeparator(std::string_view s, char c);

// floor(x + 0.5): 2.5 -> 3, -2.5 -> -2, -2.7 -> -3. NaN gives 0; values
// beyond the 64-bit range give the nearest bound.
std::int64_t RoundHalfUp(double x);

// The process decimal separator; starts as "." and is changed only by the
// settings, never taken from the locale.
char SystemDecimalSeparator();
void SetSystemDecimalSeparator(char c);
// The decimal separator chosen in the settings for numbers sent to devices;
// starts as ".".
char SettingsDecimalSeparator();
void SetSettingsDecimalSeparator(char c);
