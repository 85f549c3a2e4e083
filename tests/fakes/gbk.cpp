/*
 * Turns UTF-8 text into GBK bytes. On Windows it goes through UTF-16, sizing each buffer with a
 * first call before converting; elsewhere a single iconv call fills a buffer that is then cut to
 * what was written. Failures throw std::runtime_error.
 */
#include "tests/fakes/gbk.h"

#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>

Bytes ToGbk(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int wideLength =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    // With MB_ERR_INVALID_CHARS the sizing call returns 0 on malformed UTF-8, so only that call
    // needs the flag.
    if (wideLength <= 0) throw std::runtime_error("not UTF-8");
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), wideLength);
    const int length = WideCharToMultiByte(936, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    Bytes out(static_cast<size_t>(length));
    WideCharToMultiByte(936, 0, wide.data(), wideLength, reinterpret_cast<char*>(out.data()), length, nullptr, nullptr);
    return out;
}
#else
#include <iconv.h>

Bytes ToGbk(std::string_view utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no GBK converter");
    std::string in(utf8);
    Bytes out(in.size() * 2 + 4);
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size();
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1)) throw std::runtime_error("text has no GBK form");
    // outLeft counts the unused tail. For 中 (three UTF-8 bytes) the buffer holds 10 bytes and two
    // are written, so 8 are cut off.
    out.resize(out.size() - outLeft);
    return out;
}
#endif
