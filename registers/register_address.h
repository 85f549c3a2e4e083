#pragma once
// A register's address as text, in the two forms the program shows: the
// remarks, the CSV header, the chart and the console program say "0003H";
// the register list's address column says "0x0003". Typed addresses are
// read back in either form, or as a plain decimal number.
#include <optional>
#include <string>
#include <string_view>

// "0003H"
std::string RegisterAddressName(int address);
// "0x0003"
std::string RegisterAddressHex(int address);

// The register a text names: "0009H", "9" or "0x9"; none for anything else
// or for a register beyond the 50 the meter has.
std::optional<int> RegisterOfText(std::string_view text);
