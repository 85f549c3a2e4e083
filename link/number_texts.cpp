/*
 * Formats integers, hex and fixed-point values with std::to_chars, and parses decimal text by
 * hand. The parsers accept only digits, an optional leading minus and, for fractions, one point,
 * ignoring spaces and tabs around them; they give 0 for blank text and nothing for any other text.
 */
#include "link/number_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

namespace {

// Trims spaces and tabs only; text that is all blanks gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string DecimalText(long long value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string TwoDigitText(long long value) {
    std::string text = DecimalText(value);
    // Negative values are not padded: -5 stays "-5".
    if (value >= 0 && value < 10) text.insert(text.begin(), '0');
    return text;
}

std::string HexText(unsigned long long value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    std::string text(buffer, result.ptr);
    for (char& c : text) {
        // std::to_chars writes lowercase hex digits, so they are raised to capitals.
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string FixedText(long long m, int decimals) {
    char text[48];
    return std::string(text, PutFixedText(text, m, decimals));
}

char* PutFixedText(char* out, long long m, int decimals) {
    const size_t places = static_cast<size_t>(decimals);
    char digits[24];
    const size_t count = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, m).ptr - digits);
    // The digits with zeros in front until there are at least places + 1.
    char padded[48];
    // Example: m=5 with decimals=2 gives count 1 and width 3, so padded is "005", written as "0",
    // ".", "05"; m=1234 keeps width 4 and gives "12.34".
    const size_t width = count > places ? count : places + 1;
    std::fill(padded, padded + (width - count), '0');
    std::copy(digits, digits + count, padded + (width - count));
    out = std::copy(padded, padded + (width - places), out);
    *out++ = '.';
    return std::copy(padded + (width - places), padded + width, out);
}

std::optional<long long> IntegerOfText(std::string_view text) {
    // Trims only when an end is blank, so the usual unpadded text skips the scan.
    if (text.empty() || text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t') {
        text = TrimBlanks(text);
    }
    if (text.empty()) return 0;
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    // A lone "-" is not a number; "+" and any other sign fail in the digit loop.
    if (text.empty()) return std::nullopt;
    constexpr long long kMax = std::numeric_limits<long long>::max();
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Hold an over-long number at the end of the range instead of wrapping.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return negative ? -value : value;
}

long long NumberOfText(std::string_view text) { return IntegerOfText(text).value_or(0); }

std::optional<double> FloatOfText(std::string_view text) {
    text = TrimBlanks(text);
    if (text.empty()) return 0.0;
    // Only plain decimals: no exponent, no "inf" or "nan".
    const std::string_view body = text.front() == '-' ? text.substr(1) : text;
    // Rejects ".", "1.2.3" and "-": there must be at least one digit, at most one point, and
    // nothing else after the sign.
    if (body.empty() || body.find_first_not_of("0123456789.") != std::string_view::npos ||
        body.find_first_of("0123456789") == std::string_view::npos || body.find('.') != body.rfind('.')) {
        return std::nullopt;
    }
    double value = 0;
    // from_chars reads the minus itself, so it is given the whole trimmed text rather than body.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
        // Too many digits for a double: huge when a digit before the point is not 0, else tiny.
        const bool huge = body.substr(0, body.find('.')).find_first_not_of('0') != std::string_view::npos;
        value = huge ? std::numeric_limits<double>::infinity() : 0.0;
        return text.front() == '-' ? -value : value;
    }
    // Any other error, or characters left unread, means the text is not a number.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string ClockText(std::chrono::system_clock::time_point moment) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    const std::tm* local = std::localtime(&seconds);  // one thread: the shared buffer is safe
    char text[16] = "";
    // localtime can return null for a time it cannot convert; the result is then empty text.
    if (local) std::strftime(text, sizeof text, "%H:%M:%S", local);
    return text;
}
