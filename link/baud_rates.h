#pragma once
// The bit rates the meter can be set to: the window lists them and the
// console program accepts them. 9600 is the meter's own default.
#include <array>

inline constexpr std::array<int, 7> kBaudRates = {2400, 4800, 9600, 14400, 19200, 38400, 115200};
inline constexpr int kDefaultBaudRate = 9600;
