#pragma once
// What a write puts on the meter, for an edit in the window and the console
// program's write command alike.
#include <optional>
#include <string>
#include <string_view>

#include "registers/register_map.h"

// The value to write for a typed text: clamped to the register's maximum in
// the register map and to 0, register 0000H (the meter's address) never
// below 1. None when the text is not a decimal integer.
std::optional<int> WriteValueOf(int registerAddress, std::string_view typed, const RegisterMap& map);
