/*
 * Finds the head's end by checking each LF within the first limit bytes, starting at from.
 */
#include "control/http_head.h"

HeadState HeadStateOf(std::string_view received, size_t from, size_t limit) {
    const std::string_view head = received.substr(0, limit);
    for (size_t at = head.find('\n', from); at != std::string_view::npos; at = head.find('\n', at + 1)) {
        // An LF that comes first, or after any byte but CR, ends the scan as bare.
        if (at == 0 || head[at - 1] != '\r') return HeadState::BareLineFeed;
        if (at >= 3 && head.substr(at - 3, 4) == "\r\n\r\n") return HeadState::Complete;
    }
    return received.size() >= limit ? HeadState::TooLarge : HeadState::Incomplete;
}
