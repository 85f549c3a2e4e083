#pragma once
// The reader's numbers as a person means them: each has its range, finite
// numbers only, and a text outside it is refused in plain words that give the
// range, before anything is opened or sent.
#include <optional>
#include <string>
#include <string_view>

// The number the whole text spells ("0.05", "-4.00", "1e3"), whatever the
// locale; none for anything else, infinities and NaN included.
std::optional<double> FiniteNumberOfText(std::string_view text);

// Seconds between readings, 0.01 to 86400 (a day).
std::optional<double> IntervalOfText(std::string_view text, std::string& problem);
// Seconds of a run, more than 0 and up to ten years.
std::optional<double> DurationOfText(std::string_view text, std::string& problem);
// Readings of a run, 1 to 2^31.
std::optional<long long> CountOfText(std::string_view text, std::string& problem);
// Milliseconds of silence that end a reply begun, a whole number from 2 to 1000.
std::optional<int> ByteTimeoutOfText(std::string_view text, std::string& problem);

// What a --port text names.
enum class PortKind {
    Device,  // a device path (or any name that is not COMn)
    Com,     // COMn with n 1-256, any case
    BadCom,  // COM and digits, but a number no port has
    Empty,
};
struct PortName {
    PortKind kind = PortKind::Device;
    int comNumber = 0;  // Com: n
};
PortName PortNameOf(std::string_view port);
// "" for a port worth trying to open, otherwise why not in plain words.
std::string PortProblem(std::string_view port);
