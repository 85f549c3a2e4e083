#include "control/json_text.h"

std::string JsonString(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (u < 0x20) {
            static constexpr char kDigits[] = "0123456789abcdef";
            quoted += "\\u00";
            quoted += kDigits[u / 16];
            quoted += kDigits[u % 16];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}
