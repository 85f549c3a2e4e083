/*
 * Builds the texts the register table is expected to show from raw register values, formatting
 * them independently of the program. Printed formats into a small buffer, and Scaled inserts a
 * decimal point; Temperature and MinutesAndSeconds build on these. ExpectedDecodedValues reads
 * format register 0x02 to choose decimal places and the current's sign before formatting each
 * decoded register.
 */
#include "tests/e2e/expected_rows.h"

#include <cstdio>

namespace {

// snprintf truncates anything beyond 63 characters and still terminates the text.
std::string Printed(const char* format, auto... values) {
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// `raw` with `places` decimal places: 1234 with 2 reads "12.34", 5 with 2 "0.05".
std::string Scaled(unsigned raw, unsigned places) {
    // Zero places falls back to the five-digit raw title, e.g. 42 reads "00042".
    if (places == 0) return ExpectedTitle(static_cast<std::uint16_t>(raw));
    std::string digits = std::to_string(raw);
    // Pads with zeros so a digit precedes the point: 5 with 2 places becomes "005", then "0.05".
    if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
    return digits.insert(digits.size() - places, ".");
}

// Temperatures below zero are sent as 4096 + the magnitude, in tenths.
std::string Temperature(unsigned raw) {
    // 235 reads "+23.5℃"; 4101 is 4096 + 5 and reads "-0.5℃".
    return raw < 4096 ? "+" + Scaled(raw, 1) + "℃" : "-" + Scaled(raw - 4096, 1) + "℃";
}

// 125 seconds reads "2分5秒".
std::string MinutesAndSeconds(unsigned seconds) { return Printed("%u分%u秒", seconds / 60, seconds % 60); }

}  // namespace

std::string ExpectedTitle(std::uint16_t value) { return Printed("%05u", unsigned{value}); }

// 0xC0A8 reads "0xC0 0xA8", high byte first.
std::string ExpectedBytes(std::uint16_t value) { return Printed("0x%02X 0x%02X", value >> 8, value & 0xFF); }

std::string ExpectedAddress(int address) { return Printed("0x%04X", address); }

std::vector<ExpectedCell> ExpectedDecodedValues(const RegisterValues& v) {
    // 0002H: high byte, low half = voltage places, high half = tyre places;
    // low byte = current places, plus 16 while the current is negative.
    const unsigned format = v[0x02];
    // For format 0x2312: voltage places 3, tyre places 2, current byte 0x12 = 18, which is at
    // least 16, so the current is negative with 2 places.
    const unsigned voltagePlaces = (format >> 8) & 0x0F;
    const unsigned tyrePlaces = (format >> 12) & 0x0F;
    const unsigned currentByte = format & 0xFF;
    const bool discharging = currentByte >= 16;
    const unsigned currentPlaces = discharging ? currentByte - 16 : currentByte;
    const auto hi = [&](int a) { return unsigned{v[a]} >> 8; };
    const auto lo = [&](int a) { return unsigned{v[a]} & 0xFF; };
    // The composite registers split into high and low byte: 0x23 holding 0xC0A8 reads "192.168",
    // and 0x26 puts its high byte after "20" as the year.
    return {
        {0x03, Scaled(v[0x03], voltagePlaces) + "V"},
        {0x04, (discharging ? "-" : "") + Scaled(v[0x04], currentPlaces) + "A"},
        {0x05, Temperature(v[0x05])},
        {0x06, Temperature(v[0x06])},
        {0x14, MinutesAndSeconds(v[0x14])},
        {0x15, MinutesAndSeconds(v[0x15])},
        {0x1E, Scaled(v[0x1E], tyrePlaces)},
        {0x23, Printed("%u.%u", hi(0x23), lo(0x23))},
        {0x24, Printed(".%u.%u", hi(0x24), lo(0x24))},
        {0x25, Printed(":%u", unsigned{v[0x25]})},
        {0x26, Printed("20%u年%u月", hi(0x26), lo(0x26))},
        {0x27, Printed("%u日:%u", hi(0x27), lo(0x27))},
    };
}
