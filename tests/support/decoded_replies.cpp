/*
 * Builds decoded readings for tests: real reply frames decoded with the built-in map, and register
 * sets for a pack discharging over time.
 */
#include "tests/support/decoded_replies.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "registers/register_map.h"

namespace {

// Rounds to the nearest whole number before narrowing to 16 bits.
std::uint16_t Rounded(double value) { return static_cast<std::uint16_t>(std::lround(value)); }

}  // namespace

DecodedReply DecodeWithBuiltInMap(const Registers& registers) {
    return DecodeReply(ReadReply(registers), BuiltInRegisterMap());
}

Registers PackDischarging(int second) {
    Registers r = PackInUse();
    const double t = second;
    const double amps = 15.2 + 6 * std::sin(t / 180) + 2.5 * std::sin(t / 23);
    const double ampHours = std::max(0.0, 87.3 - t * 15.2 / 3600);  // of the nominal 100.0 Ah
    // At second 0 this gives 15.2 A, 87.3 Ah and 46 + 5.238 - 0.608 = 50.63 V, stored as 5063.
    const double volts = 46 + 6 * ampHours / 100 - amps * 0.04 + 0.05 * std::sin(t / 7);
    r[0x03] = Rounded(volts * 100);     // 2 places
    r[0x04] = Rounded(amps * 100);      // 2 places, discharging
    r[0x07] = Rounded(ampHours * 10);   // 1 place
    r[0x0B] = Rounded(ampHours * 100);  // per cent, 2 places
    r[0x05] = Rounded(253 + t / 60);    // ℃, 1 place
    return r;
}
