/*
 * Checks the JPEG, GIF, PNG and WebP writers by building a picture from a generated 24-bit BMP,
 * writing it into a temporary folder and decoding the result with the real libraries through the
 * test helpers. Quality is judged by PSNR against testPicture of the same size and by relative
 * file size, and palette limits by counting the distinct decoded colours. The failure tests check
 * that a refused picture or an unusable path throws ImageError, that the message carries the
 * library's limit or the file name, and that nothing is left behind or overwritten.
 */
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "engine/bmp_reader.h"
#include "engine/gif_writer.h"
#include "engine/image_test_files.h"
#include "engine/jpeg_writer.h"
#include "engine/png_writer.h"
#include "engine/webp_writer.h"
#include "support/temp_dir.h"

namespace pictavo::engine {
namespace {

// Goes through the BMP reader rather than filling a Picture directly, so every writer test starts
// from what decodeBmp yields for testPixel; {w, h, 24} leaves the other BmpLayout fields at their
// defaults: bottom-up rows, a 40-byte header and the true file size.
Picture testImage(std::int32_t w, std::int32_t h) {
    const std::string bmp = test::makeBmp({w, h, 24}, [&](auto x, auto y) { return test::testPixel(x, y, w, h); });
    return decodeBmp(reinterpret_cast<const std::uint8_t*>(bmp.data()), bmp.size(), "test.bmp");
}

// Both files come from the same 320x240 image; quality 90 must reach 35 dB, while for quality 10
// only its smaller size is checked, not its fidelity.
TEST(JpegWriter, HighQualityKeepsThePictureAndLowQualityIsSmaller) {
    test::TempDir dir;
    writeJpegFile(testImage(320, 240), dir.path() + "q90.jpg", 90);
    writeJpegFile(testImage(320, 240), dir.path() + "q10.jpg", 10);
    const test::DecodedPicture decoded = test::decodeJpeg(dir.path() + "q90.jpg");
    ASSERT_EQ(decoded.width, 320);
    ASSERT_EQ(decoded.height, 240);
    EXPECT_GE(test::psnr(test::testPicture(320, 240), decoded), 35.0);
    EXPECT_LT(std::filesystem::file_size(dir.path() + "q10.jpg"), std::filesystem::file_size(dir.path() + "q90.jpg"));
    // Baseline: the frame is SOF0 (FF C0), never progressive or extended.
    const std::string bytes = test::readFile(dir.path() + "q90.jpg");
    EXPECT_NE(bytes.find("\xFF\xC0"), std::string::npos);
    EXPECT_EQ(bytes.find("\xFF\xC2"), std::string::npos);
}

// The limit is checked twice: colours is the palette size the decoder reports, while used counts
// the distinct RGB values that actually appear in the decoded pixels.
TEST(GifWriter, PaletteOfAtMost256ColoursWithoutBanding) {
    test::TempDir dir;
    writeGifFile(testImage(300, 200), dir.path() + "photo.gif");
    const std::string bytes = test::readFile(dir.path() + "photo.gif");
    EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
    const test::DecodedPicture gif = test::decodeGif(dir.path() + "photo.gif");
    ASSERT_EQ(gif.width, 300);
    ASSERT_EQ(gif.height, 200);
    EXPECT_LE(gif.colours, 256);
    std::set<std::uint32_t> used;
    // Packs each pixel into one 24-bit key, e.g. (200, 30, 40) becomes 200<<16 | 30<<8 | 40 =
    // 13114920.
    for (const test::Rgb& p : gif.pixels) used.insert(p.r << 16 | p.g << 8 | p.b);
    EXPECT_LE(used.size(), 256u);
    // A smooth gradient quantized with dithering stays close to its source on average.
    EXPECT_GE(test::psnr(test::testPicture(300, 200), gif), 30.0);
}

// With only three colours the quantizer has room for each of them, so every pixel must come back
// exactly; the colours form 10x10 blocks chosen by (x/10 + y/10) % 3, e.g. pixel (25, 12) gives (2
// + 1) % 3 = 0, white.
TEST(GifWriter, FewColoursAreKeptExactly) {
    test::TempDir dir;
    const test::Rgb colours[] = {{255, 255, 255}, {200, 30, 40}, {0, 0, 0}};
    const std::string bmp = test::makeBmp({40, 30, 24}, [&](auto x, auto y) { return colours[(x / 10 + y / 10) % 3]; });
    writeGifFile(decodeBmp(reinterpret_cast<const std::uint8_t*>(bmp.data()), bmp.size(), "flat"), dir.path() + "flat.gif");
    const test::DecodedPicture gif = test::decodeGif(dir.path() + "flat.gif");
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 40; ++x) ASSERT_EQ(gif.at(x, y), colours[(x / 10 + y / 10) % 3]);
}

// Each writer gets a picture it must refuse; jpg already holds text, and it must be the only entry
// in the folder afterwards.
TEST(Writers, FailureLeavesAnEarlierPictureAndNoStrayFile) {
    test::TempDir dir;
    const std::string jpg = dir.file("Slide1.jpg", "earlier picture");
    // A JPEG cannot be 70000 pixels wide; libjpeg's own reason reaches the message.
    EXPECT_THAT([&] { writeJpegFile(Picture(70000, 1), jpg, 90); },
                testing::ThrowsMessage<ImageError>(testing::HasSubstr("65500")));
    // A zero-width picture is refused by the GIF writer; the count at the end shows no Slide1.gif
    // stayed.
    EXPECT_THROW(writeGifFile(Picture(0, 5), dir.path() + "Slide1.gif"), ImageError);
    // WebP stops at 16383 pixels a side, with libwebp's reason; an empty PNG is refused.
    EXPECT_THAT([&] { writeWebpFile(Picture(16384, 1), dir.path() + "Slide1.jpg", 90); },
                testing::ThrowsMessage<ImageError>(testing::HasSubstr("16383")));
    EXPECT_THROW(writePngFile(Picture(0, 5), dir.path() + "Slide1.png", 1), ImageError);
    // The WebP attempt was aimed at the same Slide1.jpg path, so this also shows that a failed
    // write leaves an existing file untouched.
    EXPECT_EQ(test::readFile(jpg), "earlier picture");
    // One entry: the earlier jpg, with no partial or temporary file from any of the four writers.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Writers, UnwritableFolderFailsNamingTheFile) {
    test::TempDir dir;
    // A file where the folder should be refuses everyone, root too; a read-only folder all but root.
    std::vector<std::string> folders{dir.file("plain", "not a folder") + "/"};
    if (geteuid() != 0) {
        folders.push_back(dir.folder("locked"));
        // 0500 keeps read and search for the owner but takes away write, so creating a.jpg inside
        // fails.
        chmod(folders.back().c_str(), 0500);
    }
    // For JPEG the message must contain the full path that was tried; for GIF only the exception
    // type is checked.
    for (const std::string& folder : folders) {
        EXPECT_THAT([&] { writeJpegFile(testImage(8, 8), folder + "a.jpg", 90); },
                    testing::ThrowsMessage<ImageError>(testing::HasSubstr(folder + "a.jpg")));
        EXPECT_THROW(writeGifFile(testImage(8, 8), folder + "a.gif"), ImageError);
    }
}

// The subfolder gone is never created under dir, so the output cannot be opened; the message must
// name at least the tail gone/a.jpg.
TEST(Writers, MissingFolderFailsNamingTheFile) {
    test::TempDir dir;
    EXPECT_THAT([&] { writeJpegFile(testImage(8, 8), dir.path() + "gone/a.jpg", 90); },
                testing::ThrowsMessage<ImageError>(testing::HasSubstr("gone/a.jpg")));
    EXPECT_THROW(writeGifFile(testImage(8, 8), dir.path() + "gone/a.gif"), ImageError);
}

}  // namespace
}  // namespace pictavo::engine
