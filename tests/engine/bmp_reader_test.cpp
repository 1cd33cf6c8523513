/*
 * Tests decodeBmp and readBmpFile. Pictures built by test::makeBmp from a layout and the pattern
 * function are decoded and compared pixel by pixel with expectedPixel, while cut or damaged byte
 * strings must throw ImageError naming the file. Decoded pictures are read through Picture::row at
 * three bytes per pixel, with row 0 at the top whatever order the file stores its rows in.
 */
#include "engine/bmp_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/image_test_files.h"
#include "support/temp_dir.h"

namespace pictavo::engine {
namespace {

using test::BmpLayout;
using test::Rgb;

// The name is used only in error messages; decoding reads the string's bytes in place.
Picture decode(const std::string& bytes, const std::string& name = "mem.bmp") {
    return decodeBmp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), name);
}

Rgb pixelAt(const Picture& p, std::int32_t x, std::int32_t y) {
    const std::uint8_t* px = p.row(y) + x * 3;
    return {px[0], px[1], px[2]};
}

// The uint8 casts wrap modulo 256, giving varied colours per position; for x=7, y=0 the first
// channel is 259, stored as 3.
Rgb pattern(std::int32_t x, std::int32_t y) {
    return {static_cast<std::uint8_t>(x * 37 + y * 11), static_cast<std::uint8_t>(200 - x * 13 + y * 7),
            static_cast<std::uint8_t>(x * y * 5 + 3)};
}

class BmpLayouts : public testing::TestWithParam<BmpLayout> {};

TEST_P(BmpLayouts, DecodesEveryPixelTopDown) {
    const BmpLayout layout = GetParam();
    const Picture p = decode(test::makeBmp(layout, pattern));
    ASSERT_EQ(p.width(), layout.width);
    ASSERT_EQ(p.height(), layout.height);
    for (std::int32_t y = 0; y < layout.height; ++y)
        for (std::int32_t x = 0; x < layout.width; ++x)
            ASSERT_EQ(pixelAt(p, x, y), test::expectedPixel(layout, pattern(x, y))) << x << "," << y;
}

// Odd widths exercise row padding and the partial last byte of 1- and 4-bit rows.
INSTANTIATE_TEST_SUITE_P(
    Formats, BmpLayouts,
    testing::Values(BmpLayout{13, 5, 1}, BmpLayout{7, 4, 4}, BmpLayout{5, 3, 8}, BmpLayout{5, 3, 24},
                    BmpLayout{6, 2, 32}, BmpLayout{3, 4, 16}, BmpLayout{5, 3, 24, true},
                    BmpLayout{9, 3, 8, true, 124}, BmpLayout{4, 3, 32, true, 108, true},
                    BmpLayout{4, 3, 32, false, 40, true}, BmpLayout{5, 2, 16, false, 124, true},
                    BmpLayout{5, 3, 24, false, 12}, BmpLayout{7, 3, 4, false, 12},
                    // LibreOffice writes a file-size field that disagrees with the file.
                    BmpLayout{5, 3, 24, false, 40, false, 12345}, BmpLayout{5, 3, 24, false, 124, false, 1}),
    [](const testing::TestParamInfo<BmpLayout>& param) {
        // The index prefix keeps every test name unique; fileSizeField adds "_wrongsize" whenever
        // it is nonzero.
        const BmpLayout& l = param.param;
        return std::to_string(param.index) + "_" + std::to_string(l.width) + "x" + std::to_string(l.height) + "_bpp" +
               std::to_string(l.bpp) + "_header" + std::to_string(l.headerSize) + (l.topDown ? "_topdown" : "") +
               (l.bitfields ? "_masks" : "") + (l.fileSizeField ? "_wrongsize" : "");
    });

TEST(BmpReader, AcceptsEmptyPicturesAndMissingLastPadding) {
    // A zero-width picture decodes to 0 by 7 rather than failing.
    const Picture empty = decode(test::makeBmp({0, 7, 24}, pattern));
    EXPECT_EQ(empty.width(), 0);
    EXPECT_EQ(empty.height(), 7);
    std::string bytes = test::makeBmp({5, 3, 24}, pattern);
    bytes.resize(bytes.size() - 1);  // 15 pixel bytes, 16 with padding: the last pad byte is gone
    EXPECT_EQ(pixelAt(decode(bytes), 0, 0), pattern(0, 0));
}

TEST(BmpReader, TruncatedFilesFailNamingTheFile) {
    const std::string whole = test::makeBmp({6, 5, 8}, pattern);
    // Cut inside the file header, the info header, the palette and the pixels.
    for (std::size_t size : std::vector<std::size_t>{0, 1, 10, 20, 53, 60, 1077, whole.size() - 10}) {
        // Labels any failure with the length the file was cut to.
        SCOPED_TRACE(size);
        EXPECT_THAT([&] { decode(whole.substr(0, size), "/x/Slide3.bmp"); },
                    testing::ThrowsMessage<ImageError>(testing::HasSubstr("/x/Slide3.bmp")));
    }
}

// Writes v little-endian into the four bytes starting at offset at.
void putU32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

TEST(BmpReader, MalformedHeadersFailWithoutAllocating) {
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    // Each case overwrites one 32-bit field of a valid 4x3 24-bit file, and every case must throw.
    const Case cases[] = {
        {"absurd width", 18, 0x7FFFFFFF},
        {"absurd height", 22, 0x7FFFFFFF},
        {"most negative height", 22, 0x80000000},
        {"negative width", 18, 0xFFFFFFFF},
        {"width past the pixel data", 18, 100000},
        {"pixel offset past the end", 10, 0xFFFFFFF0},
        {"unknown header size", 14, 41},
        {"RLE compression", 30, 1},
        {"bit depth 7", 28, 7},
        {"signature", 0, 0x00004D42 ^ 0x0101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = test::makeBmp({4, 3, 24}, pattern);
        putU32(bytes, c.at, c.value);
        // The four-byte write at 28 spills into bytes 30-31, the field the RLE case patches, so
        // 30-33 are zeroed to leave only the bit depth wrong.
        if (c.at == 28) bytes[30] = bytes[31] = bytes[32] = bytes[33] = 0;
        EXPECT_THROW(decode(bytes), ImageError);
    }
}

TEST(BmpReader, FileErrorsNameTheFile) {
    test::TempDir dir;
    const std::string missing = dir.path() + "Slide9.bmp";
    // A missing file's error includes its full path.
    EXPECT_THAT([&] { readBmpFile(missing); }, testing::ThrowsMessage<ImageError>(testing::HasSubstr(missing)));
    // A folder given as the path also throws ImageError.
    EXPECT_THROW(readBmpFile(dir.folder("folder.bmp")), ImageError);
    // A top-down file read from disk decodes the same as one from memory.
    const std::string good = dir.file("ok.bmp", test::makeBmp({3, 2, 24, true}, pattern));
    EXPECT_EQ(pixelAt(readBmpFile(good), 2, 1), pattern(2, 1));
}

}  // namespace
}  // namespace pictavo::engine
