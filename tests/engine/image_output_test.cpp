/*
 * Checks the picture-size rules of TargetSize and the whole export conversion done by
 * ConvertExportedPictures. The ExportFolder fixture writes BMP slides into a temporary deck folder
 * and converts them for a destination dir/deck.<ext>. It then checks the file names left in the
 * folder, the decoded dimensions, the pixel fidelity measured by psnr, and what is removed on
 * failure. Further checks cover SaveAsJpeg quality, the PNG compression level chosen by
 * PngLevelForQuality, and WebP quality and size.
 */
#include "engine/image_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>

#include "engine/image_test_files.h"
#include "engine/png_writer.h"
#include "support/temp_dir.h"

namespace pictavo::engine {
namespace {

namespace fs = std::filesystem;

// These are the int32 extremes for the overflow cases. Negating Min does not fit in int32.
constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();

// One sizing case has a source of w x h and requested width and height values. Going by the cases,
// a negative request is a percentage, a positive one is pixels, and zero means unspecified.
// keepAspect and the expected result complete the case.
struct SizeCase {
    const char* what;
    std::int32_t w, h, width, height;
    bool keepAspect;
    PictureSize expected;
};

// Worked example: -50 on 960x720 with aspect kept gives 480 wide, and the height is 720*480/960 =
// 360. Results truncate, so 50% of 333 is 166, and 10 pixels on 1000x333 gives a height of
// 333*10/1000 = 3.
TEST(TargetSize, FollowsTheSizeRules) {
    const SizeCase cases[] = {
        {"half width, aspect kept", 960, 720, -50, 0, true, {480, 360}},
        {"800 pixels wide, aspect kept", 960, 720, 800, 0, true, {800, 600}},
        {"half width, 300 pixels high", 960, 720, -50, 300, false, {480, 300}},
        {"keep aspect ignores a pixel height", 960, 720, 800, 50, true, {800, 600}},
        {"keep aspect ignores a percent height", 960, 720, -50, -10, true, {480, 360}},
        {"same size", 960, 720, -100, -100, true, {960, 720}},
        {"both in percent", 960, 720, -50, -25, false, {480, 180}},
        {"truncates toward zero", 333, 7, -50, -50, false, {166, 3}},
        {"aspect truncates too", 1000, 333, 10, 0, true, {10, 3}},
        {"pixels as given", 960, 720, 7, 9, false, {7, 9}},
        {"zero stays zero", 960, 720, 0, 0, false, {0, 0}},
        {"zero height source", 960, 0, -100, 0, true, {960, 0}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TargetSize(c.w, c.h, c.width, c.height, c.keepAspect), c.expected);
    }
}

// Overflow means an intermediate product leaves int32: keeping aspect at width 3000000 needs
// 720*3000000 = 2.16e9, above 2147483647. A zero source width makes a kept aspect impossible to
// compute. Without aspect, a percent height still works: 50% of 720 gives 360 next to a width of
// 0.
TEST(TargetSize, OverflowAndZeroWidthRaise) {
    EXPECT_THROW(TargetSize(960, 720, 3000000, 0, true), ImageOverflowError);          // 720 x 3000000
    EXPECT_THROW(TargetSize(960, 720, -3000000, 0, false), ImageOverflowError);        // 960 x 3000000
    EXPECT_THROW(TargetSize(960, 720, 10, -3000000, false), ImageOverflowError);       // 720 x 3000000
    EXPECT_THROW(TargetSize(1, 1, Min, 0, false), ImageOverflowError);                 // -width does not fit
    // Pixel sizes are taken as given without arithmetic, so even Max by Max does not throw.
    EXPECT_NO_THROW(TargetSize(1, 1, Max, Max, false));
    EXPECT_THROW(TargetSize(0, 720, 100, 0, true), ImageDivisionError);
    EXPECT_THROW(TargetSize(0, 720, -50, 0, true), ImageDivisionError);
    EXPECT_EQ(TargetSize(0, 720, -50, -50, false), (PictureSize{0, 360}));
    // The product is checked before the division, as the original arithmetic did.
    EXPECT_THROW(TargetSize(0, 720, Max, 0, true), ImageOverflowError);
}

// Each test gets its own TempDir. Pictures go into dir/deck/, the folder the tests expect
// ConvertExportedPictures to use for the destination dir/deck.<ext>.
class ExportFolder : public testing::Test {
protected:
    /// Writes Slide1.bmp ... SlideN.bmp of w x h into the export folder of dir/deck.<ext>, as
    /// the pictures of one export.
    void exportSlides(int count, std::int32_t w = 96, std::int32_t h = 72, const std::string& ext = ".bmp") {
        // exported_ lists only this export's files. Files from earlier calls stay on disk, which
        // the second-conversion test relies on.
        exported_.clear();
        for (int i = 1; i <= count; ++i) exported_.push_back(writeSlide("Slide" + std::to_string(i) + ext, w, h));
    }
    // w and h override the layout's size while its other fields stay as passed. Pixels come from
    // testPixel drawn at this w x h.
    std::string writeSlide(const std::string& name, std::int32_t w, std::int32_t h, test::BmpLayout layout = {}) {
        layout.width = w;
        layout.height = h;
        return dir_.file("deck/" + name,
                         test::makeBmp(layout, [&](auto x, auto y) { return test::testPixel(x, y, w, h); }));
    }
    void convert(const std::string& ext, const ImageSettings& settings) {
        ConvertExportedPictures(destination(ext), exported_, settings);
    }
    std::string destination(const std::string& ext) const { return dir_.path() + "deck" + ext; }
    std::string slide(const std::string& name) const { return dir_.path() + "deck/" + name; }
    // Returns the deck folder's file names sorted, so ElementsAre sees a stable order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_.path() + "deck")) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    test::TempDir dir_;
    std::vector<std::string> exported_;
    // Full size, given as -100 percent both ways, at quality 100.
    ImageSettings settings_{-100, -100, 100, true, true, true};
};

using testing::ElementsAre;

// The extension is matched without regard to case, and .jpeg writes .jpg files. Per the table,
// .xbmp yields BMP, while .tif falls back to JPEG.
TEST_F(ExportFolder, DestinationExtensionChoosesTheFormat) {
    struct Case {
        const char* ext;
        std::vector<std::string> result;
    };
    const Case cases[] = {
        {".bmp", {"Slide1.bmp", "Slide2.bmp"}},  {".BMP", {"Slide1.bmp", "Slide2.bmp"}},
        {".gif", {"Slide1.gif", "Slide2.gif"}},  {".GiF", {"Slide1.gif", "Slide2.gif"}},
        {".jpg", {"Slide1.jpg", "Slide2.jpg"}},  {".jpeg", {"Slide1.jpg", "Slide2.jpg"}},
        {".png", {"Slide1.png", "Slide2.png"}},  {".xbmp", {"Slide1.bmp", "Slide2.bmp"}},
        {".PNG", {"Slide1.png", "Slide2.png"}},  {".webp", {"Slide1.webp", "Slide2.webp"}},
        {".tif", {"Slide1.jpg", "Slide2.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        // The folder is cleared each round so names() sees only this case's output.
        fs::remove_all(dir_.path() + "deck");
        exportSlides(2);
        convert(c.ext, settings_);
        EXPECT_EQ(names(), c.result);
    }
}

// Only the files listed in exported_ are converted and removed. Slide1.BMP becomes Slide1.jpg. An
// unlisted picture, a broken file, a text file and a subfolder stay as they were, byte for byte.
TEST_F(ExportFolder, OnlyThePicturesOfThisExportChange) {
    exported_ = {writeSlide("Slide1.BMP", 40, 30)};
    const std::string holiday = writeSlide("holiday.bmp", 40, 30);
    const std::string holidayBytes = test::readFile(holiday);
    dir_.file("deck/broken.bmp", "not a picture");
    dir_.file("deck/notes.txt", "x");
    writeSlide("sub/Slide9.bmp", 40, 30);
    convert(".jpg", settings_);
    EXPECT_THAT(names(), ElementsAre("Slide1.jpg", "broken.bmp", "holiday.bmp", "notes.txt", "sub"));
    EXPECT_EQ(test::readFile(holiday), holidayBytes);
    EXPECT_TRUE(fs::exists(slide("sub/Slide9.bmp")));
}

// The folder name contains a line break, which must be kept as part of the path.
TEST_F(ExportFolder, AFolderNamedWithALineBreakConverts) {
    exported_ = {dir_.file("line\nbreak/Slide1.bmp", test::makeBmp({20, 10, 24}, [](auto, auto) {
        return test::Rgb{10, 20, 30};
    }))};
    ConvertExportedPictures(dir_.path() + "line\nbreak.jpg", exported_, settings_);
    EXPECT_TRUE(fs::exists(dir_.path() + "line\nbreak/Slide1.jpg"));
    EXPECT_FALSE(fs::exists(exported_[0]));
}

// An empty list converts without error whether or not the deck folder exists.
TEST_F(ExportFolder, AnExportWithoutPicturesIsNoFailure) {
    EXPECT_NO_THROW(convert(".jpg", settings_));
    dir_.folder("deck");
    EXPECT_NO_THROW(convert(".jpg", settings_));
}

// The files written at 90 and 50 differ, so matching q90 proves quality 90 was used. Out-of-range
// values 0, 101 and -5 encode as 90, while 1 and 100 are used as given.
TEST_F(ExportFolder, QualityOutsideOneToHundredWritesAtNinety) {
    exportSlides(1);
    const std::string bmp = test::readFile(slide("Slide1.bmp"));
    SaveAsJpeg(slide("Slide1.bmp"), dir_.path() + "q90.jpg", -100, -100, true, 90);
    SaveAsJpeg(slide("Slide1.bmp"), dir_.path() + "q50.jpg", -100, -100, true, 50);
    const std::string at90 = test::readFile(dir_.path() + "q90.jpg");
    EXPECT_NE(test::readFile(dir_.path() + "q50.jpg"), at90);
    const struct {
        std::int32_t quality;
        bool atNinety;
    } cases[] = {{0, true}, {101, true}, {-5, true}, {1, false}, {100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        // The bitmap is rewritten every round because conversion deletes it.
        test::writeFile(slide("Slide1.bmp"), bmp);
        settings_.quality = c.quality;
        convert(".jpg", settings_);
        EXPECT_EQ(test::readFile(slide("Slide1.jpg")) == at90, c.atNinety);
    }
}

TEST_F(ExportFolder, SameSizeIsWrittenWithoutResamplingAndKeepsDetail) {
    // A one-pixel checkerboard: any resampling, even a near-identity one, would blur it.
    const std::string path = dir_.file("deck/Slide1.bmp", test::makeBmp({64, 48, 24}, [](auto x, auto y) {
        return (x + y) % 2 ? test::Rgb{255, 255, 255} : test::Rgb{0, 0, 0};
    }));
    exported_ = {path};
    convert(".gif", settings_);
    const test::DecodedPicture gif = test::decodeGif(slide("Slide1.gif"));
    ASSERT_EQ(gif.width, 64);
    ASSERT_EQ(gif.height, 48);
    for (std::int32_t y = 0; y < 48; ++y)
        for (std::int32_t x = 0; x < 64; ++x) ASSERT_EQ(gif.at(x, y).r, (x + y) % 2 ? 255 : 0);
    // The source bitmap is removed once its GIF exists.
    EXPECT_FALSE(fs::exists(path));
}

// In these cases the height follows the source aspect whenever the last flag is true. So 800 wide
// gives 600 despite the requested 50, while -50 with 300 and the flag false gives 480x300.
TEST_F(ExportFolder, JpegAtNinetyIsFaithfulAtEverySize) {
    struct Case {
        ImageSettings settings;
        std::int32_t w, h;
    };
    const Case cases[] = {
        {{-100, -100, 90, true, true, true}, 960, 720},
        {{-50, 0, 90, true, false, true}, 480, 360},
        {{800, 50, 90, false, false, true}, 800, 600},
        {{-50, 300, 90, true, false, false}, 480, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        exportSlides(1, 960, 720);
        convert(".jpg", c.settings);
        const test::DecodedPicture jpg = test::decodeJpeg(slide("Slide1.jpg"));
        ASSERT_EQ(jpg.width, c.w);
        ASSERT_EQ(jpg.height, c.h);
        // The test image is a smooth function of position, so a good resize of it matches
        // the same image drawn directly at the target size.
        EXPECT_GE(test::psnr(test::testPicture(c.w, c.h), jpg), 35.0);
    }
}

// With -50 and height 0, both slides come out at 480x360. Each GIF's colour map has no more than
// 256 entries.
TEST_F(ExportFolder, GifsHaveAtMost256ColoursAtTheTargetSize) {
    exportSlides(2, 960, 720);
    settings_ = {-50, 0, 0, true, false, true};
    convert(".gif", settings_);
    for (const char* name : {"Slide1.gif", "Slide2.gif"}) {
        const test::DecodedPicture gif = test::decodeGif(slide(name));
        EXPECT_EQ(gif.width, 480);
        EXPECT_EQ(gif.height, 360);
        EXPECT_LE(gif.colours, 256);
    }
}

// Quality only tunes compression for PNG, so every level must return each pixel exactly.
TEST_F(ExportFolder, PngIsLosslessAtEveryLevelAndSizeFollowsTheOptions) {
    // Many colours (RGB rows) and three flat ones (a palette of 2 bits): both come back exactly.
    const test::Rgb flat[] = {{255, 255, 255}, {20, 40, 200}, {0, 0, 0}};
    struct Case {
        const char* what;
        std::function<test::Rgb(std::int32_t, std::int32_t)> pixel;
    };
    const Case pictures[] = {
        {"photo", [](std::int32_t x, std::int32_t y) { return test::testPixel(x, y, 160, 120); }},
        {"flat", [&](std::int32_t x, std::int32_t y) { return flat[(x / 7 + y / 5) % 3]; }},
    };
    for (const Case& picture : pictures) {
        for (int quality : {0, 10, 55, 100}) {
            SCOPED_TRACE(std::string(picture.what) + " at quality " + std::to_string(quality));
            fs::remove_all(dir_.path() + "deck");
            exported_ = {dir_.file("deck/Slide1.bmp", test::makeBmp({160, 120, 24}, picture.pixel))};
            convert(".png", {-100, -100, quality, true, true, true});
            const test::DecodedPicture png = test::decodePng(slide("Slide1.png"));
            ASSERT_EQ(png.width, 160);
            ASSERT_EQ(png.height, 120);
            for (std::int32_t y = 0; y < 120; ++y)
                for (std::int32_t x = 0; x < 160; ++x) ASSERT_EQ(png.at(x, y), picture.pixel(x, y)) << x << "," << y;
        }
    }
    // Bytes 1 to 3 of a PNG file are the letters of its signature.
    EXPECT_EQ(test::readFile(slide("Slide1.png")).substr(1, 3), "PNG");

    // Size options apply to PNG as to the other formats: 50% of 960x720 is 480x360.
    exportSlides(2, 960, 720);
    convert(".png", {-50, 0, 90, true, false, true});
    for (const char* name : {"Slide1.png", "Slide2.png"}) {
        const test::DecodedPicture png = test::decodePng(slide(name));
        EXPECT_EQ(png.width, 480);
        EXPECT_EQ(png.height, 360);
    }
}

// Sample points of the mapping: qualities 90 to 100 give level 1, and the level rises as quality
// falls, reaching 9 at 19 and below. Anything outside 1..100 gives DefaultPngLevel.
TEST(PngLevel, QualityChoosesTheZlibLevel) {
    const std::pair<int, int> cases[] = {{100, 1}, {90, 1}, {89, 2}, {55, 5}, {20, 8}, {19, 9}, {1, 9},
                                         {0, DefaultPngLevel}, {101, DefaultPngLevel}, {-5, DefaultPngLevel}};
    for (auto [quality, level] : cases) EXPECT_EQ(PngLevelForQuality(quality), level) << quality;
}

// By the mapping, quality 100 uses level 1 and quality 10 uses level 9, so the second file must be
// smaller.
TEST_F(ExportFolder, HigherPngLevelGivesASmallerFileOfTheSamePixels) {
    exportSlides(1, 320, 240);
    convert(".png", {-100, -100, 100, true, true, true});
    const std::string fast = test::readFile(slide("Slide1.png"));
    exportSlides(1, 320, 240);
    convert(".png", {-100, -100, 10, true, true, true});
    EXPECT_LT(test::readFile(slide("Slide1.png")).size(), fast.size());
}

// Each file must be a RIFF container with a lossy VP8 chunk. The lower quality must give both a
// smaller file and a lower PSNR, and the higher quality must reach 35 dB.
TEST_F(ExportFolder, WebpHonoursTheQualityAndTheSize) {
    std::size_t sizes[2];
    double fidelity[2];
    const int qualities[] = {20, 95};
    for (int i = 0; i < 2; ++i) {
        exportSlides(1, 320, 240);
        convert(".webp", {-100, -100, qualities[i], true, true, true});
        const std::string bytes = test::readFile(slide("Slide1.webp"));
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(bytes.substr(8, 8), "WEBPVP8 ") << "lossy, not lossless (VP8L)";
        sizes[i] = bytes.size();
        const test::DecodedPicture webp = test::decodeWebp(slide("Slide1.webp"));
        ASSERT_EQ(webp.width, 320);
        ASSERT_EQ(webp.height, 240);
        fidelity[i] = test::psnr(test::testPicture(320, 240), webp);
    }
    EXPECT_LT(sizes[0], sizes[1]);
    EXPECT_LT(fidelity[0], fidelity[1]);
    EXPECT_GE(fidelity[1], 35.0);

    exportSlides(2, 960, 720);
    convert(".webp", {-50, 0, 0, true, false, true});
    for (const char* name : {"Slide1.webp", "Slide2.webp"}) {
        const test::DecodedPicture webp = test::decodeWebp(slide(name));
        EXPECT_EQ(webp.width, 480);
        EXPECT_EQ(webp.height, 360);
    }
}

// A size error on any slide deletes every output and every source of this export, leaving only
// unrelated files.
TEST_F(ExportFolder, SizeErrorsStopTheExportAndRemoveEverythingOfIt) {
    dir_.file("deck/notes.txt", "x");
    exportSlides(3, 96, 72);
    settings_.width = 30000000;  // 72 x 30000000 does not fit
    EXPECT_THROW(convert(".jpg", settings_), ImageOverflowError);
    EXPECT_THAT(names(), ElementsAre("notes.txt"));

    exportSlides(3, 96, 72);
    settings_.width = -100;
    // Slide2 is rewritten 0 pixels wide, so the failure comes after Slide1 was already converted.
    writeSlide("Slide2.bmp", 0, 72);  // a picture 0 pixels wide cannot keep its aspect
    EXPECT_THROW(convert(".jpg", settings_), ImageDivisionError);
    EXPECT_THAT(names(), ElementsAre("notes.txt")) << "Slide1.jpg, written before the failure, goes too";
}

// A truncated Slide2.bmp aborts with an ImageError naming its path. Slide1 and Slide3, and
// anything converted, are gone too, so the folder ends empty.
TEST_F(ExportFolder, BadBitmapStopsTheExportNamingTheFile) {
    exportSlides(3, 40, 30);
    const std::string whole = test::readFile(slide("Slide2.bmp"));
    test::writeFile(slide("Slide2.bmp"), whole.substr(0, whole.size() / 2));
    EXPECT_THAT([&] { convert(".gif", settings_); },
                testing::ThrowsMessage<ImageError>(testing::HasSubstr(slide("Slide2.bmp"))));
    EXPECT_THAT(names(), ElementsAre());
}

// The second, smaller export replaces Slide1 and Slide2 with 80-wide pictures. Slide3.jpg from the
// first run stays, still 40 wide.
TEST_F(ExportFolder, SecondConversionReplacesPicturesAndLeavesAVanishedSlide) {
    exportSlides(3, 40, 30);
    convert(".jpg", settings_);
    const std::string firstSlide2 = test::readFile(slide("Slide2.jpg"));
    exportSlides(2, 80, 60);
    convert(".jpg", settings_);
    EXPECT_THAT(names(), ElementsAre("Slide1.jpg", "Slide2.jpg", "Slide3.jpg"));
    EXPECT_NE(test::readFile(slide("Slide2.jpg")), firstSlide2);
    EXPECT_EQ(test::decodeJpeg(slide("Slide2.jpg")).width, 80);
    EXPECT_EQ(test::decodeJpeg(slide("Slide3.jpg")).width, 40);
}

// The size field is 54 and the header 124 bytes. The pixels must still be read by their real
// layout.
TEST_F(ExportFolder, BitmapWithAWrongSizeFieldConverts) {
    test::BmpLayout layout;
    layout.fileSizeField = 54;  // as if the file held no pixels
    layout.headerSize = 124;
    exported_ = {writeSlide("Slide1.bmp", 200, 150, layout)};
    convert(".jpg", settings_);
    const test::DecodedPicture jpg = test::decodeJpeg(slide("Slide1.jpg"));
    EXPECT_EQ(jpg.width, 200);
    EXPECT_GE(test::psnr(test::testPicture(200, 150), jpg), 35.0);
}

// With no extension the output is JPEG, and the destination path itself serves as the folder.
TEST_F(ExportFolder, DestinationWithoutExtensionUsesItsOwnPathAsTheFolder) {
    exportSlides(1, 20, 10);
    convert("", settings_);
    EXPECT_THAT(names(), ElementsAre("Slide1.jpg"));
}

}  // namespace
}  // namespace pictavo::engine
