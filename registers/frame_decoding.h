#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/link_state.h"

struct RegisterRow {
    std::string title;                  // raw value, five digits
    std::optional<std::string> value;   // decoded value; none when decimals are out of range
    std::string bytes;                  // "0x04 0xD2"
    std::string address;                // "0x0003"
    std::string remark;
};

// The texts of register a's row from the pieces of a reply (at least 105).
// For registers 0003H, 0004H and 001EH it first rewrites their decimals entry
// from the format register 0002H.
RegisterRow FormatRegisterRow(LinkState& link, const std::vector<std::string_view>& pieces, int a);
// True when the first 105 pieces are a checksummed answer to the read request.
bool IsReadReply(const std::vector<std::string_view>& pieces);
// Rebuilds the 50 rows of the register list from the receive buffer when it
// holds a valid reply, then empties the buffer.
void DecodeFrame(Host& host);
