/*
 * Joins the bytes held back from the last call with the new ones and walks the escapes. Text
 * between escapes is converted, and neighbouring text joins the previous Text piece. A character
 * cut at the end, or an escape sequence not yet finished, is kept in `pending` for the next call.
 */
#include "app/reader/console_text.h"

#include <windows.h>

namespace {

constexpr char kEscape = '\x1b';

// Where the last whole UTF-8 character of `text` ends.
size_t WholeCharactersEnd(std::string_view text) {
    size_t end = text.size();
    // Step back over at most three continuation bytes to the lead byte.
    size_t lead = end;
    for (int back = 0; back < 4 && lead > 0; ++back) {
        --lead;
        const auto byte = static_cast<unsigned char>(text[lead]);
        if ((byte & 0xC0) != 0x80) {
            // Trailing bytes E2 82 are the first two of a three-byte character: lead + 3 passes
            // the end, so `end` moves back to the lead and both bytes wait. Four continuation
            // bytes in a row leave `end` unchanged.
            const size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (lead + length > end) end = lead;
            break;
        }
    }
    return end;
}

void AddText(std::vector<ConsolePiece>& pieces, std::string_view utf8) {
    if (utf8.empty()) return;
    // UTF-16 never needs more units than UTF-8 has bytes, so this size is enough; it is then cut
    // to the count converted.
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                                        wide.data(), static_cast<int>(wide.size()))));
    if (!pieces.empty() && pieces.back().kind == ConsolePiece::Kind::Text) {
        pieces.back().text += wide;
    } else {
        pieces.push_back({ConsolePiece::Kind::Text, wide});
    }
}

}  // namespace

std::vector<ConsolePiece> ConsolePieces(std::string& pending, std::string_view written) {
    std::string bytes = pending + std::string(written);
    pending.clear();
    std::vector<ConsolePiece> pieces;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t escape = bytes.find(kEscape, at);
        const size_t textEnd = escape == std::string::npos ? bytes.size() : escape;
        const std::string_view text(bytes.data() + at, textEnd - at);
        if (escape == std::string::npos) {
            const size_t whole = WholeCharactersEnd(text);
            AddText(pieces, text.substr(0, whole));
            pending = std::string(text.substr(whole));
            return pieces;
        }
        AddText(pieces, text);
        // ESC [ parameters, then a final byte from '@' to '~'.
        size_t end = escape + 1;
        // An ESC without '[' is taken as a two-byte sequence with the byte after it, and dropped.
        if (end < bytes.size() && bytes[end] == '[') {
            ++end;
            while (end < bytes.size() && (bytes[end] < '@' || bytes[end] > '~')) ++end;
        }
        // The text before it is already added; only the sequence from ESC onward waits.
        if (end >= bytes.size()) {
            pending = bytes.substr(escape);
            return pieces;
        }
        // Only the exact three bytes make an erase, so "\x1b[0K" is dropped like any other
        // sequence.
        if (bytes.compare(escape, end + 1 - escape, "\x1b[K") == 0) {
            pieces.push_back({ConsolePiece::Kind::EraseToLineEnd, {}});
        }
        at = end + 1;
    }
    return pieces;
}
