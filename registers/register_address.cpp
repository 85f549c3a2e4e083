#include "registers/register_address.h"

namespace {

// The address's four capital hexadecimal digits, zeros in front, at `out`.
void PutFourHexDigits(char* out, int address) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    for (int i = 3; i >= 0; --i, address >>= 4) out[i] = kHexDigits[address & 15];
}

}  // namespace

std::string RegisterAddressName(int address) {
    char text[] = {'0', '0', '0', '0', 'H'};
    PutFourHexDigits(text, address);
    return {text, sizeof text};
}

std::string RegisterAddressHex(int address) {
    char text[] = {'0', 'x', '0', '0', '0', '0'};
    PutFourHexDigits(text + 2, address);
    return {text, sizeof text};
}
