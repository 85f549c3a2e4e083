#include "control/write_rules.h"

#include <cstddef>

#include "link/number_texts.h"

namespace {

constexpr int kSlaveAddressRegister = 0;
// 0 is the broadcast address, from which no reply ever comes.
constexpr long long kLowestSlaveAddress = 1;

}  // namespace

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
