// Writes the program's icon: a battery lying on its side, two thirds charged,
// drawn at 16, 32 and 48 px (title bar, task bar, Explorer), 32-bit colour
// with alpha. Runs on the build machine.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int kDrawnSize = 48;  // the picture's own grid
constexpr std::array kSizes{16, 32, 48};

struct Pixel {
    std::uint8_t blue, green, red, alpha;
};

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, unsigned value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

bool Inside(int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x < right && y >= top && y < bottom;
}

// x and y on the 48 px grid, y from the top.
Pixel Drawn(int x, int y) {
    const Pixel clear{0, 0, 0, 0};
    const Pixel casing{0x40, 0x40, 0x40, 0xFF};
    const Pixel charge{0x30, 0xC0, 0x20, 0xFF};
    const Pixel empty{0xF0, 0xF0, 0xF0, 0xFF};
    if (Inside(x, y, 41, 18, 45, 30)) return casing;  // the terminal
    if (!Inside(x, y, 3, 10, 41, 38)) return clear;
    if (!Inside(x, y, 6, 13, 38, 35)) return casing;
    return x < 28 ? charge : empty;
}

// The pixel of a size x size rendering: the picture's point under its centre.
Pixel At(int size, int x, int y) {
    return Drawn((2 * x + 1) * kDrawnSize / (2 * size), (2 * y + 1) * kDrawnSize / (2 * size));
}

unsigned MaskBytes(int size) { return static_cast<unsigned>((size + 31) / 32 * 4 * size); }  // rows padded to 4 bytes

unsigned ImageBytes(int size) { return 40 + static_cast<unsigned>(size * size * 4) + MaskBytes(size); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.ico\n", argv[0]);
        return 2;
    }
    std::vector<std::uint8_t> out;
    Put16(out, 0);  // icon directory
    Put16(out, 1);
    Put16(out, kSizes.size());
    unsigned offset = 6 + 16 * kSizes.size();
    for (const int size : kSizes) {
        out.push_back(static_cast<std::uint8_t>(size));
        out.push_back(static_cast<std::uint8_t>(size));
        out.push_back(0);
        out.push_back(0);
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, ImageBytes(size));
        Put32(out, offset);
        offset += ImageBytes(size);
    }
    for (const int size : kSizes) {
        Put32(out, 40);  // BITMAPINFOHEADER; the height counts image and mask
        Put32(out, size);
        Put32(out, size * 2);
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, 0);
        Put32(out, ImageBytes(size) - 40);
        for (int i = 0; i < 4; ++i) Put32(out, 0);
        for (int y = size - 1; y >= 0; --y) {  // rows bottom up
            for (int x = 0; x < size; ++x) {
                const Pixel pixel = At(size, x, y);
                out.insert(out.end(), {pixel.blue, pixel.green, pixel.red, pixel.alpha});
            }
        }
        out.insert(out.end(), MaskBytes(size), 0);  // the alpha channel decides
    }

    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return file ? 0 : 1;
}
