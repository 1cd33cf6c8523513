/*
 * Writes and reads small BMP files for tests. writeBmp24 lays out the 54-byte header and the
 * padded pixel rows by hand, and readBmpSize takes the size back from the header alone.
 */
#include "support/fake_bmp.h"

#include <fstream>
#include <stdexcept>
#include <vector>

namespace pictavo::test {

namespace {
// Writes little-endian, the byte order of every BMP field, keeping only the low 16 bits of v.
void put16(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
}
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
// The top byte is widened before the 24-bit shift, so a byte of 0x80 or more cannot overflow int.
std::uint32_t get32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
}  // namespace

void writeBmp24(const std::string& path, int width, int height, std::uint8_t seed) {
    // Each row is padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to 16.
    const std::uint32_t rowSize = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t imageSize = rowSize * static_cast<std::uint32_t>(height);
    std::vector<unsigned char> out;
    out.reserve(54 + imageSize);
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + imageSize);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    // A positive height means the rows are stored bottom-up, so the first row written (y = height
    // - 1) is the bottom of the picture.
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, imageSize);
    put32(out, 3780);  // 96 pixels per inch
    put32(out, 3780);
    put32(out, 0);
    put32(out, 0);
    for (int y = height - 1; y >= 0; --y) {
        std::uint32_t written = 0;
        for (int x = 0; x < width; ++x, written += 3) {
            // The width > 1 test keeps a picture one pixel wide from dividing by zero.
            out.push_back(static_cast<unsigned char>(x * 255 / (width > 1 ? width - 1 : 1)));        // blue
            out.push_back(static_cast<unsigned char>(y * 255 / (height > 1 ? height - 1 : 1)));      // green
            out.push_back(static_cast<unsigned char>(seed * 47));                                    // red
        }
        for (; written < rowSize; ++written) out.push_back(0);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size())))
        throw std::runtime_error("cannot write " + path);
}

bool readBmpSize(const std::string& path, int& width, int& height) {
    std::ifstream file(path, std::ios::binary);
    unsigned char header[26];
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    if (header[0] != 'B' || header[1] != 'M') return false;
    width = static_cast<int>(get32(header + 18));
    // Width and height sit at offsets 18 and 22, inside the 26 bytes read. A shorter file, or one
    // without the BM mark, returns false.
    height = static_cast<int>(get32(header + 22));
    return true;
}

}  // namespace pictavo::test
