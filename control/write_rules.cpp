#include "control/write_rules.h"

#include <cstddef>

#include "link/number_texts.h"

namespace {

constexpr int kSlaveAddressRegister = 0;
// 0 is the broadcast address, from which no reply ever comes.
constexpr long long kLowestSlaveAddress = 1;

std::optional<int> HexOfText(std::string_view digits) {
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    int value = 0;
    for (char c : digits) {
        int d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + d;
    }
    return value;
}

}  // namespace

std::optional<int> RegisterOfText(std::string_view text) {
    std::optional<int> address;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        address = HexOfText(text.substr(2));
    } else if (!text.empty() && (text.back() == 'H' || text.back() == 'h')) {
        address = HexOfText(text.substr(0, text.size() - 1));
    } else if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos) {
        const std::optional<long long> n = IntegerOfText(text);
        if (n && *n < kRegisterCount) address = static_cast<int>(*n);
    }
    if (!address || *address >= kRegisterCount) return std::nullopt;
    return address;
}

std::optional<int> WriteValueOf(int registerAddress, std::string_view typed, const RegisterMap& map) {
    // Blank counts as 0 in the window's edit box, but on a command line it is a mistake.
    if (typed.find_first_not_of(" \t") == std::string_view::npos) return std::nullopt;
    const std::optional<long long> number = IntegerOfText(typed);
    if (!number) return std::nullopt;
    long long value = *number;
    const long long maximum = map.at(static_cast<std::size_t>(registerAddress)).maximum;
    if (value > maximum) value = maximum;
    const long long minimum = registerAddress == kSlaveAddressRegister ? kLowestSlaveAddress : 0;
    if (value < minimum) value = minimum;
    return static_cast<int>(value);
}
