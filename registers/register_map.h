#pragma once
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kRegisterCount = 50;

// Built-in contents of the four hidden register-map boxes, entries joined by "//".
extern const std::string_view kMaxText;
extern const std::string_view kUnitText;
extern const std::string_view kDecimalsText;
extern const std::string_view kRemarkText;

// Cuts a table text at every "//"; empty pieces are entries too.
std::vector<std::string> SplitTableText(std::string_view text);
