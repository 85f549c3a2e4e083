#pragma once
// What the register table must say for a set of register values, written
// down from the meter's documentation independently of the program's own
// decoding, for the registers with a sign, a scale or a composite value.
#include <string>
#include <vector>

#include "tests/e2e/meter_trace.h"

// Column 0: the raw value, five digits.
std::string ExpectedTitle(std::uint16_t value);
// Column 2: both bytes, e.g. "0xC0 0xA8".
std::string ExpectedBytes(std::uint16_t value);
// Column 3: e.g. "0x0023".
std::string ExpectedAddress(int address);

struct ExpectedCell {
    int address;
    std::string text;  // column 1
};

// Voltage, signed current, both temperatures, the two times in minutes and
// seconds, the tyre circumference, the IP address and port, and the serial
// number's date and batch.
std::vector<ExpectedCell> ExpectedDecodedValues(const RegisterValues& values);
