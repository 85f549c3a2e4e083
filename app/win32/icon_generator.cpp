// Writes the program's icon: one 48 x 48 image, 32-bit colour with alpha, a
// battery lying on its side, two thirds charged. Runs on the build machine.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int kSize = 48;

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

// y counts from the top.
Pixel At(int x, int y) {
    const Pixel clear{0, 0, 0, 0};
    const Pixel casing{0x40, 0x40, 0x40, 0xFF};
    const Pixel charge{0x30, 0xC0, 0x20, 0xFF};
    const Pixel empty{0xF0, 0xF0, 0xF0, 0xFF};
    if (Inside(x, y, 41, 18, 45, 30)) return casing;  // the terminal
    if (!Inside(x, y, 3, 10, 41, 38)) return clear;
    if (!Inside(x, y, 6, 13, 38, 35)) return casing;
    return x < 28 ? charge : empty;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.ico\n", argv[0]);
        return 2;
    }
    constexpr unsigned pixelBytes = kSize * kSize * 4;
    constexpr unsigned maskBytes = kSize * 8;  // 1 bit a pixel, rows padded to 4 bytes
    constexpr unsigned imageBytes = 40 + pixelBytes + maskBytes;

    std::vector<std::uint8_t> out;
    Put16(out, 0);  // icon directory
    Put16(out, 1);
    Put16(out, 1);
    out.push_back(kSize);  // its one entry
    out.push_back(kSize);
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, imageBytes);
    Put32(out, 6 + 16);
    Put32(out, 40);  // BITMAPINFOHEADER; the height counts image and mask
    Put32(out, kSize);
    Put32(out, kSize * 2);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);
    Put32(out, pixelBytes + maskBytes);
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    for (int y = kSize - 1; y >= 0; --y) {  // rows bottom up
        for (int x = 0; x < kSize; ++x) {
            const Pixel pixel = At(x, y);
            out.insert(out.end(), {pixel.blue, pixel.green, pixel.red, pixel.alpha});
        }
    }
    out.insert(out.end(), maskBytes, 0);  // the alpha channel decides

    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return file ? 0 : 1;
}
