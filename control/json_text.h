#pragma once
// JSON's string quoting, for every text the program writes as JSON.
#include <string>
#include <string_view>

// `text` (UTF-8) between double quotes, with quotes, backslashes and control
// characters escaped.
std::string JsonString(std::string_view text);
// The same, put at the end of `out`.
void AppendJsonString(std::string& out, std::string_view text);
