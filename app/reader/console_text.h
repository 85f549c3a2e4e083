#pragma once
// What the reader writes to a Windows console, turned into what the console
// is told: UTF-8 text as UTF-16 for WriteConsoleW, and "erase to the end of
// the line" (ESC [ K, which the progress line ends with) as an operation of
// its own, so that no escape code reaches a console. Other escape
// sequences are dropped. Bytes of a character or a sequence cut between two
// writes wait in `pending` for the rest.
#include <string>
#include <string_view>
#include <vector>

struct ConsolePiece {
    enum class Kind { Text, EraseToLineEnd };
    Kind kind;
    std::wstring text;  // of Text
    bool operator==(const ConsolePiece&) const = default;
};

std::vector<ConsolePiece> ConsolePieces(std::string& pending, std::string_view written);
