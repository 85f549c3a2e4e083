/*
 * Converts between UTF-8, UTF-16 and code pages through the Win32 conversion calls, each in two
 * passes: the first sizes the buffer, the second fills it, and empty input returns empty text
 * without calling Windows.
 */
#include "app/win32/wide_text.h"

#include <windows.h>

std::wstring Widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

namespace {

std::string FromWide(std::wstring_view wide, UINT codePage) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

}  // namespace

std::string Narrow(std::wstring_view wide) { return FromWide(wide, CP_UTF8); }

// Goes through UTF-16 because Windows converts only between wide text and a code page, never
// between two code pages directly.
std::string ToGbk(std::string_view utf8) { return FromWide(Widen(utf8), 936); }
