/*
 * Writes register addresses as "0003H" or "0x0003" and reads typed ones back from either form or
 * from plain decimal digits. Only 0 to kRegisterCount - 1 is accepted.
 */
#include "registers/register_address.h"

#include "link/number_texts.h"
#include "registers/register_map.h"

namespace {

// The address's four capital hexadecimal digits, zeros in front, at `out`.
void PutFourHexDigits(char* out, int address) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    // Fills from the last digit, four bits at a time: 30 gives "001E". Bits above the sixteenth
    // are not shown.
    for (int i = 3; i >= 0; --i, address >>= 4) out[i] = kHexDigits[address & 15];
}

// One to four hexadecimal digits, either case.
std::optional<int> HexOfText(std::string_view digits) {
    // At most four digits keep the value within 0xFFFF.
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    int value = 0;
    for (char c : digits) {
        int d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + d;
    }
    return value;
}

}  // namespace

std::string RegisterAddressName(int address) {
    char text[] = {'0', '0', '0', '0', 'H'};
    PutFourHexDigits(text, address);
    // The array has no terminator, so its length is passed.
    return {text, sizeof text};
}

std::string RegisterAddressHex(int address) {
    char text[] = {'0', 'x', '0', '0', '0', '0'};
    PutFourHexDigits(text + 2, address);
    return {text, sizeof text};
}

std::optional<int> RegisterOfText(std::string_view text) {
    std::optional<int> address;
    // "0x" alone is too short here and matches no later branch, so it gives none.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        address = HexOfText(text.substr(2));
    } else if (!text.empty() && (text.back() == 'H' || text.back() == 'h')) {
        address = HexOfText(text.substr(0, text.size() - 1));
    } else if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos) {
        const std::optional<long long> n = IntegerOfText(text);
        // Compared before the cast, so a long decimal text cannot wrap into range. The hex forms
        // are bounded below: "0032H" is 50 and gives none.
        if (n && *n < kRegisterCount) address = static_cast<int>(*n);
    }
    if (!address || *address >= kRegisterCount) return std::nullopt;
    return address;
}
