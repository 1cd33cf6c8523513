#pragma once

#include <cstdint>
#include <string>

namespace pictavo::test {

/// Writes an uncompressed bottom-up 24-bit BMP of the given size; the colour of each pixel is a
/// pattern derived from seed, so pictures of different slides differ. Throws on write failure.
void writeBmp24(const std::string& path, int width, int height, std::uint8_t seed = 0);

/// The width and height from a BMP file's header; false when the file is not a readable BMP.
bool readBmpSize(const std::string& path, int& width, int& height);

}  // namespace pictavo::test
