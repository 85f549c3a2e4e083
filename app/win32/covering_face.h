#pragma once
// The face the window's texts are drawn in: one that has a glyph of its own
// for every kind of character the window shows (Latin letters and digits,
// Chinese, the unit signs "℃" and "Ω"). Font linking is not relied on: a
// machine's links may be missing or rewritten.
#include <windows.h>

#include <string>
#include <string_view>

// Characters of each kind the window's texts hold.
inline constexpr std::wstring_view kShownCharacters =
    L"COM:0123456789ABCDEFHVWhx%.- 设备电压电流温度容量读取联机断开秒℃Ω";

// Among the faces of the Chinese character set, the usual Chinese interface
// faces first, the first whose own glyphs cover kShownCharacters; the
// default GUI font's face when none does. Asked once per program.
const std::wstring& CoveringFace();
// True when the font selected into `dc` has a glyph of its own, with
// something to draw, for every character of `text`.
bool DrawsEvery(HDC dc, std::wstring_view text);
