#pragma once

// Builds BMP files of every layout the reader accepts, and decodes what the writers produced
// with the real libraries, for the image output tests.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pictavo::test {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct BmpLayout {
    std::int32_t width = 4;
    std::int32_t height = 3;
    int bpp = 24;             // 1, 4, 8, 16, 24 or 32
    bool topDown = false;
    std::uint32_t headerSize = 40;  // 12, 40, 108 or 124
    bool bitfields = false;   // 16 and 32 bpp: masks given explicitly
    /// Value written into the file-size field; 0 writes the true size.
    std::uint32_t fileSizeField = 0;
};

/// A smooth colourful test image: gradients plus a few flat bands, like a slide with a photo.
Rgb testPixel(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

/// BMP bytes for layout; palette formats use a grey ramp palette and pixel(x, y).r as the index.
std::string makeBmp(const BmpLayout& layout,
                    const std::function<Rgb(std::int32_t, std::int32_t)>& pixel);

/// The colour the reader must produce for pixel (x, y) of a BMP made by makeBmp.
Rgb expectedPixel(const BmpLayout& layout, Rgb written);

struct DecodedPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<Rgb> pixels;
    int colours = 0;  // palette entries of a GIF
    Rgb at(std::int32_t x, std::int32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

DecodedPicture decodeJpeg(const std::string& path);
DecodedPicture decodeGif(const std::string& path);
DecodedPicture decodePng(const std::string& path);
DecodedPicture decodeWebp(const std::string& path);

/// Peak signal-to-noise ratio in dB of b against a, over all channels.
double psnr(const DecodedPicture& a, const DecodedPicture& b);

/// The test image as a decoded picture, for PSNR comparisons.
DecodedPicture testPicture(std::int32_t width, std::int32_t height);

}  // namespace pictavo::test
