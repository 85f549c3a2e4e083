/*
 * Turns a decoded reply into the publisher's reading: a meter id from the serial-number registers
 * and the slave address, the version text, and one quantity per table row whose register carries a
 * number. Power is not read from a register. It is computed as voltage times current with
 * ProductText, which multiplies decimal texts as scaled integers through the Fixed helpers, so no
 * binary rounding enters the published numbers.
 */
#include "control/publish_reading.h"

#include <array>
#include <cstdint>

#include "link/number_texts.h"

namespace {

// Rows are in publishing order, and every consumer walks them in that order. registerAddress
// indexes reply.rows, except for kComputedPower. The last field is the factor to the Prometheus
// base unit.
constexpr std::array kQuantityTable{
    QuantityInfo{"voltage", 0x03, "Voltage", "voltage", "measurement", "V", "qavn_voltage_volts", "Battery voltage.",
                 false, "", "1"},
    QuantityInfo{"current", 0x04, "Current", "current", "measurement", "A", "qavn_current_amperes",
                 "Battery current; negative while discharging.", false, "", "1"},
    QuantityInfo{"power", kComputedPower, "Power", "power", "measurement", "W", "qavn_power_watts",
                 "Voltage times current.", false, "", "1"},
    QuantityInfo{"temperature", 0x05, "Temperature", "temperature", "measurement", "°C", "qavn_temperature_celsius",
                 "Temperature at the meter's sensors.", false, "1", "1"},
    QuantityInfo{"temperature2", 0x06, "Temperature 2", "temperature", "measurement", "°C", "qavn_temperature_celsius",
                 "Temperature at the meter's sensors.", false, "2", "1"},
    QuantityInfo{"remaining_ah", 0x07, "Remaining capacity", "", "measurement", "Ah", "qavn_remaining_charge_coulombs",
                 "Charge left in the battery (ampere hours x 3600).", false, "", "3600"},
    QuantityInfo{"consumed_wh", 0x08, "Consumed energy", "energy", "total_increasing", "Wh",
                 "qavn_consumed_energy_joules_total",
                 "Energy taken from the battery since the meter's reset (watt hours x 3600).", true, "", "3600"},
    QuantityInfo{"state_of_charge", 0x0B, "State of charge", "battery", "measurement", "%",
                 "qavn_state_of_charge_ratio", "Charge left as a share of the capacity, 0 to 1.", false, "", "0.01"},
};

constexpr int kSerialFirst = 0x26;
constexpr int kSerialLast = 0x28;
constexpr int kVersionRegister = 0x31;

// A decimal text as a whole number and the places after its point.
struct Fixed {
    bool negative = false;
    std::uint64_t digits = 0;
    int places = 0;
};

// Accepts an optional leading minus, digits and at most one point, with up to 18 digits in all. A
// second point, any other character, a lone "-" or an empty text gives none. Example: "-35.39"
// gives negative, digits 3539, places 2.
std::optional<Fixed> FixedOf(std::string_view text) {
    Fixed f;
    if (!text.empty() && text.front() == '-') {
        f.negative = true;
        text.remove_prefix(1);
    }
    bool point = false;
    int count = 0;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9' && count < 18) {
            f.digits = f.digits * 10 + static_cast<std::uint64_t>(c - '0');
            f.places += point ? 1 : 0;
            ++count;
        } else {
            return std::nullopt;
        }
    }
    if (count == 0) return std::nullopt;
    return f;
}

std::string TextOf(const Fixed& f) {
    std::string digits = std::to_string(f.digits);
    // Pads with zeros so that at least one digit stands before the point. For example, digits 5
    // with places 2 becomes "005", then "0.05".
    if (digits.size() <= static_cast<size_t>(f.places)) {
        digits.insert(0, static_cast<size_t>(f.places) + 1 - digits.size(), '0');
    }
    if (f.places > 0) digits.insert(digits.size() - static_cast<size_t>(f.places), ".");
    // A zero product prints without a minus, so "-0.5" times "0" gives "0.0", not "-0.0".
    return (f.negative && f.digits != 0 ? "-" : "") + digits;
}

}  // namespace

const std::span<const QuantityInfo> kQuantities{kQuantityTable};

std::optional<std::string> ProductText(std::string_view a, std::string_view b) {
    const std::optional<Fixed> x = FixedOf(a), y = FixedOf(b);
    // Both come from 16-bit registers, so 18 digits in all never overflow.
    if (!x || !y || x->places + y->places > 18) return std::nullopt;
    return TextOf({x->negative != y->negative, x->digits * y->digits, x->places + y->places});
}

std::string MeterId(const DecodedReply& reply, int address) {
    std::string id;
    for (int a = kSerialFirst; a <= kSerialLast; ++a) {
        const std::string hex = HexText(reply.rows[static_cast<size_t>(a)].raw);
        // Each register is padded to four hex digits, so "f03" becomes "0f03", and is followed by
        // a dash before the address part.
        id += std::string(4 - std::min<size_t>(4, hex.size()), '0') + hex + "-";
    }
    // Hex letters are folded to lower case, so the id is lower case whatever case HexText returns.
    for (char& c : id) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    return id + "a" + DecimalText(address);
}

PublishedReading PublishedReadingOf(const DecodedReply& reply, int address) {
    PublishedReading reading{MeterId(reply, address), address, {}, {}};
    const DecodedRow& version = reply.rows[kVersionRegister];
    // Falls back to the row's title when the version register has no decoded value.
    reading.version = version.value.value_or(version.title);
    auto numberAt = [&reply](int a) -> const std::string* {
        const std::optional<Reading>& r = reply.rows[static_cast<size_t>(a)].reading;
        return r ? &r->numberText : nullptr;
    };
    for (const QuantityInfo& info : kQuantities) {
        std::optional<std::string> number;
        if (info.registerAddress == kComputedPower) {
            const std::string* volts = numberAt(0x03);
            const std::string* amperes = numberAt(0x04);
            // Power is left out when either register lacks a number or the product cannot be
            // formed, so a reading may hold fewer quantities than the table has rows.
            if (volts && amperes) number = ProductText(*volts, *amperes);
        } else if (const std::string* text = numberAt(info.registerAddress)) {
            number = *text;
        }
        if (number) reading.quantities.push_back({&info, std::move(*number)});
    }
    return reading;
}
