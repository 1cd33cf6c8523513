/*
 * Produces the fixed test slide as an uncompressed 24-bit BMP, and writes any decoded picture out
 * as a binary PPM. writeBenchBmp builds the whole file in memory: header fields first, then pixel
 * rows stored bottom-up. The picture has a title band, a striped text-like area and a smooth
 * textured area, and the file is written in one fwrite. writePpm accepts any type offering width,
 * height, row and rowBytes, and writes its rows top to bottom.
 */
#pragma once

// The picture every image benchmark converts: a 1920 x 1080 slide with a flat title band, text-like
// stripes and a photo-like area of gradients and texture, saved as a 24-bit bottom-up BMP.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace pictavo::bench {

inline void writeBenchBmp(const std::string& path, std::int32_t w, std::int32_t h) {
    // Each BMP row is padded to a multiple of four bytes. Width 1920 gives 5760, which is already
    // aligned; width 5 gives 15, rounded up to 16.
    const std::uint32_t stride = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
    // 54 bytes is the 14-byte file header plus the 40-byte info header, which come before the
    // pixel rows.
    const std::uint32_t size = 54 + stride * static_cast<std::uint32_t>(h);
    std::vector<std::uint8_t> file(size, 0);
    // Stores v little-endian in the given number of bytes, lowest byte first, as BMP header fields
    // require.
    auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(w), 4);
    // A positive height marks the rows as stored bottom-up, which is why picture row y goes to
    // file row h-1-y below.
    put(22, static_cast<std::uint32_t>(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint8_t* row = file.data() + 54 + stride * static_cast<std::uint32_t>(h - 1 - y);
        for (std::int32_t x = 0; x < w; ++x) {
            const double u = static_cast<double>(x) / w;
            const double v = static_cast<double>(y) / h;
            double r, g, b;
            // For height 1080, v < 0.12 covers rows 0 to 129, the top band.
            if (v < 0.12) {
                r = 24, g = 52, b = 120;  // title band
            } else if (u < 0.45) {
                // Ink falls on every fifth 6-pixel band of rows and is broken by every seventh
                // 9-pixel block of columns, which gives dashed lines.
                const bool ink = (y / 6) % 5 == 0 && (x / 9) % 7 != 0;  // lines of "text"
                r = g = b = ink ? 30 : 250;
            } else {
                r = 128 + 90 * std::sin(9 * u + 3 * v) + 20 * std::sin(x * 0.7) * std::cos(y * 0.5);
                g = 110 + 80 * std::cos(7 * v - 2 * u) + 15 * std::sin((x + y) * 0.3);
                b = 90 + 60 * std::sin(5 * (u + v)) + 25 * std::cos(x * 0.11 + y * 0.07);
            }
            // The sine sums can leave the 0 to 255 range, so each channel is clamped before the
            // cast.
            auto clamp = [](double c) { return static_cast<std::uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c); };
            // BMP stores each pixel as blue, green, red.
            row[x * 3] = clamp(b);
            row[x * 3 + 1] = clamp(g);
            row[x * 3 + 2] = clamp(r);
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0)
        throw std::runtime_error("cannot write " + path);
}

/// The picture as a binary PPM, for peers that read no BMP (cwebp).
template <typename Picture>
void writePpm(const Picture& picture, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fprintf(f, "P6\n%d %d\n255\n", static_cast<int>(picture.width()),
                                static_cast<int>(picture.height())) > 0;
    for (std::int32_t y = 0; ok && y < picture.height(); ++y)
        ok = std::fwrite(picture.row(y), 1, picture.rowBytes(), f) == picture.rowBytes();
    // The file is closed even after an earlier failure, and a failed close also counts as a write
    // error.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace pictavo::bench
