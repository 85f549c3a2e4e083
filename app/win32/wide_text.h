#pragma once
// The program keeps its texts in UTF-8; Windows shows them through the
// wide-character API and the meter reads them in GBK.
#include <string>
#include <string_view>

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
// The text's bytes in code page 936 (GBK).
std::string ToGbk(std::string_view utf8);
