/*
 * Recognises the two plain-text commands at the front of a burst by byte-for-byte prefix
 * comparison, reporting which one matched and how many bytes it takes.
 */
#include "text_commands.h"

#include <algorithm>
#include <string_view>

namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

}  // namespace

TextMatch match_text_command(std::span<const std::uint8_t> bytes) {
    if (starts_with(bytes, "RQMB")) return {TextCommand::mode_switch, 4};
    // Length is the whole burst, prefix included.
    if (starts_with(bytes, "pwd=")) return {TextCommand::password, bytes.size()};
    return {};
}
