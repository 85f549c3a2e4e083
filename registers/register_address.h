#pragma once
// A register's address as text, in the two forms the program shows: the
// remarks, the CSV header, the chart and the console program say "0003H";
// the register list's address column says "0x0003".
#include <string>

// "0003H"
std::string RegisterAddressName(int address);
// "0x0003"
std::string RegisterAddressHex(int address);
