#pragma once
// The colour of a register's line on the trend chart, also shown beside its
// tick, so that both front-ends draw a register in the same colour.
#include <array>
#include <cstdint>

struct SeriesRgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

inline SeriesRgb SeriesColourOf(int address) {
    static constexpr std::array<SeriesRgb, 10> kColours{{{0x1F, 0x77, 0xB4},
                                                         {0xD6, 0x27, 0x28},
                                                         {0x2C, 0xA0, 0x2C},
                                                         {0xFF, 0x7F, 0x0E},
                                                         {0x94, 0x67, 0xBD},
                                                         {0x8C, 0x56, 0x4B},
                                                         {0xE3, 0x77, 0xC2},
                                                         {0x7F, 0x7F, 0x7F},
                                                         {0xBC, 0xBD, 0x22},
                                                         {0x17, 0xBE, 0xCF}}};
    // 0003H, 0004H, 0007H and 000BH, drawn by default, get blue, red, green and orange.
    static constexpr std::array<int, 4> kFirst{0x03, 0x04, 0x07, 0x0B};
    for (size_t i = 0; i < kFirst.size(); ++i) {
        if (kFirst[i] == address) return kColours[i];
    }
    return kColours[static_cast<size_t>(4 + address % 6)];
}
