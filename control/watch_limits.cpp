/*
 * Turns typed texts into numbers within fixed ranges. Each parser needs the whole text to be one
 * number and checks its range. On a refusal it writes a message naming the text into `problem`,
 * and it leaves `problem` untouched on success. The decimal parsers share InRange over
 * FiniteNumberOfText, while the integer ones call from_chars directly. PortNameOf sorts a port
 * text into a kind, and PortProblem turns that kind into a message.
 */
#include "control/watch_limits.h"

#include <charconv>
#include <cmath>

#include "control/frame_collector.h"
#include "messages/messages.h"

namespace {

// Ten years of 365 days, with no leap days: 315,360,000 s.
constexpr double kTenYearsSeconds = 10 * 365 * 86400.0;
// 2^31 is 2,147,483,648, one more than the largest int, which is why the count is long long.
constexpr long long kMostReadings = 1LL << 31;
constexpr int kHighestComNumber = 256;

std::optional<double> InRange(std::string_view text, double low, double high, bool lowIncluded, Message refusal,
                              std::string& problem) {
    const std::optional<double> value = FiniteNumberOfText(text);
    // lowIncluded picks >= or >, so an interval of exactly 0.01 passes while a duration of 0 is
    // refused.
    if (value && (lowIncluded ? *value >= low : *value > low) && *value <= high) return value;
    problem = Say(refusal, {{"text", std::string(text)}});
    return std::nullopt;
}

}  // namespace

std::optional<double> FiniteNumberOfText(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    // from_chars ignores the locale and takes no leading whitespace or '+'. It does take exponents
    // such as "1e3".
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // stop != end refuses a partial parse such as "1.5x". A value beyond double's range comes back
    // as an error.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> IntervalOfText(std::string_view text, std::string& problem) {
    return InRange(text, 0.01, 86400, true, Message::IntervalOutOfRange, problem);
}

std::optional<double> DurationOfText(std::string_view text, std::string& problem) {
    return InRange(text, 0, kTenYearsSeconds, false, Message::DurationOutOfRange, problem);
}

std::optional<long long> CountOfText(std::string_view text, std::string& problem) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // A text too long for long long fails through the error, before the range check.
    if (!text.empty() && error == std::errc() && stop == end && value >= 1 && value <= kMostReadings) return value;
    problem = Say(Message::CountOutOfRange, {{"text", std::string(text)}});
    return std::nullopt;
}

std::optional<int> ByteTimeoutOfText(std::string_view text, std::string& problem) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (!text.empty() && error == std::errc() && stop == end && value >= kLeastByteTimeoutMs &&
        value <= kMostByteTimeoutMs) {
        return value;
    }
    problem = Say(Message::ByteTimeoutOutOfRange, {{"text", std::string(text)}});
    return std::nullopt;
}

PortName PortNameOf(std::string_view port) {
    if (port.empty()) return {PortKind::Empty};
    const std::string_view lead = port.substr(0, 3);
    // Only an upper-case or lower-case "COM" lead followed by digits alone is treated as a COM
    // name. "COM" with nothing after it, or "COM3a", is a device name.
    if (port.size() < 4 || (lead != "COM" && lead != "com") ||
        port.find_first_not_of("0123456789", 3) != std::string_view::npos) {
        return {PortKind::Device};
    }
    int number = 0;
    const char* end = port.data() + port.size();
    const auto [stop, error] = std::from_chars(port.data() + 3, end, number);
    // Only digits remain here, so "COM0", "COM257" and an overflowing number are BadCom, while
    // "COM007" is COM 7.
    if (error != std::errc() || stop != end || number < 1 || number > kHighestComNumber) return {PortKind::BadCom};
    return {PortKind::Com, number};
}

std::string PortProblem(std::string_view port) {
    switch (PortNameOf(port).kind) {
        case PortKind::Empty:
            return Say(Message::PortEmpty);
        case PortKind::BadCom:
            return Say(Message::ComNumberOutOfRange, {{"port", std::string(port)}});
        // Device and Com names give "", so the port is worth trying to open.
        default:
            return {};
    }
}
