#pragma once
// The meters a command talks to on one line: "--id 1,3,5-7".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Addresses 1-50 separated by commas, a range as "5-7", each meter once;
// they come back in address order. None, with why in plain words in
// `problem`, when the text is not such a list.
std::optional<std::vector<int>> ParseMeterAddresses(std::string_view text, std::string& problem);
