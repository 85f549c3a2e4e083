#pragma once
// UTF-8 text to its GBK (code page 936) bytes, for checking what goes on the line.
#include <string_view>

#include "link/line_types.h"

Bytes ToGbk(std::string_view utf8);
