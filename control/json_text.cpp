/*
 * Quotes text as a JSON string, copying runs of ordinary bytes whole and escaping each quote,
 * backslash or control byte.
 */
#include "control/json_text.h"

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    size_t plain = 0;  // start of the run of characters that go out as they are
    for (size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        // Bytes 0x80 and above pass unchanged, so UTF-8 sequences are copied as they are.
        if (u >= 0x20 && u != '"' && u != '\\') continue;
        out.append(text, plain, i - plain);
        plain = i + 1;
        if (u >= 0x20) {
            out += '\\';
            out += text[i];
        } else {
            static constexpr char kDigits[] = "0123456789abcdef";
            out += "\\u00";
            out += kDigits[u / 16];
            out += kDigits[u % 16];
        }
    }
    out.append(text, plain);
    out += '"';
}

std::string JsonString(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    AppendJsonString(quoted, text);
    return quoted;
}
