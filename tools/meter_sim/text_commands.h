#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Plain-text commands the host sends on the same line as Modbus. Neither
// can be the start of a Modbus request: "RQ" and "pw" would be function
// codes 0x51 and 0x77, which do not exist.
enum class TextCommand { none, mode_switch, password };

struct TextMatch {
    TextCommand command = TextCommand::none;
    std::size_t length = 0;  // bytes the command takes from the front
};

// Looks at the front of a received burst. The password has no terminator,
// so it runs to the end of the burst.
TextMatch match_text_command(std::span<const std::uint8_t> bytes);
