#pragma once
// The number <-> text conversions that every part of the program uses.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// "-12", "0", "65535": no leading zeros, no grouping.
std::string DecimalText(long long value);
// At least two digits, a zero in front of one: 7 -> "07", 12 -> "12", 123 -> "123".
std::string TwoDigitText(long long value);
// Capital hexadecimal digits without leading zeros or "0x": 255 -> "FF".
std::string HexText(unsigned long long value);
// m / 10^decimals with exactly `decimals` digits after ".", at least one
// before it: FixedText(5, 2) -> "0.05". decimals is 1-4; m is not negative.
std::string FixedText(long long m, int decimals);
// FixedText written at `out`, which has room for 21 + decimals characters;
// returns the end of what it wrote. For texts put together in a buffer.
char* PutFixedText(char* out, long long m, int decimals);

// The integer an optional "-" followed by decimal digits spells (leading zeros
// allowed, blanks around it ignored). Blank text gives 0. Anything else gives
// nothing. Values beyond the range of long long are held at its ends.
std::optional<long long> IntegerOfText(std::string_view text);
// IntegerOfText, with 0 for text that is not an integer; for the drop-down
// lists' texts and the built-in tables, which are always digits or empty.
long long NumberOfText(std::string_view text);
// The decimal number a text spells, a fraction allowed ("2.5", ".5", "3");
// blank text gives 0; anything else gives nothing.
std::optional<double> FloatOfText(std::string_view text);

// "14:03:27": the local time of day of a moment.
std::string ClockText(std::chrono::system_clock::time_point moment);
