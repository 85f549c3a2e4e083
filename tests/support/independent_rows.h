#pragma once
// What the register table must show for a set of register values, all five
// columns of all 50 rows, worked out from the meter's register table on its
// own: nothing here calls the program's decoding or reads its register map.
#include <array>
#include <cstdint>
#include <string>

#include "tests/support/replies.h"

// Title, decoded value (empty where it is not shown), both bytes, address, remark.
using IndependentRow = std::array<std::string, 5>;
using IndependentTable = std::array<IndependentRow, 50>;

IndependentTable IndependentRows(const Registers& registers);

// The largest value a write may put into the register at address (0-49).
int IndependentMaximum(int address);
