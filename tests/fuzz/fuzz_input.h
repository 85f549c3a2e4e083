#pragma once
// How a fuzz input spells what happens to the program: a series of steps,
// each led by one byte that says what it is (the first byte of each range
// below). Shared by the fuzz target and the seed writer.
#include <cstdint>
#include <string_view>

namespace fuzz_input {

// 0x00-0x7F: that many following bytes arrive on the line.
// 0x80-0x8F: a click on 读取数据 (or an auto-refresh tick).
inline constexpr std::uint8_t kReadRequest = 0x80;
// 0x90-0x9F: the read-back timer fires, if it is running.
inline constexpr std::uint8_t kPostEditTimer = 0x90;
// 0xA0-0xA7: the list gains the focus.
inline constexpr std::uint8_t kListFocus = 0xA0;
// 0xA8-0xAF: the list's current item changes.
inline constexpr std::uint8_t kCurrentItem = 0xA8;
// 0xB0-0xBF: an edit of a row's title, begun and ended. Then one byte: the row
// (mod 50); one byte: the title's length (mod 16) or one of the two marks
// below; then that many bytes, each a character of kTitleCharacters (mod 32).
inline constexpr std::uint8_t kEdit = 0xB0;
inline constexpr std::uint8_t kTitleUnchanged = 14;  // the edit ends with the title it began with
inline constexpr std::uint8_t kTitleBlank = 15;      // the title is one space
inline constexpr std::string_view kTitleCharacters = "012345678901234567890123456789-x";
// 0xC0-0xDF: a well-formed reply, checksum right, from the address the
// program waits for (or, with none out, the one 设备ID shows).
inline constexpr std::uint8_t kReply = 0xC0;
// 0xE0-0xFF: the same from the address in the next byte.
// Either is followed by 100 bytes of registers, high byte first (zeros where the input ends).
inline constexpr std::uint8_t kReplyFromOther = 0xE0;

}  // namespace fuzz_input
