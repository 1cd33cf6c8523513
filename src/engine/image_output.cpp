/*
 * Turns the BMP pictures a conversion exported into the format that the destination's extension
 * picks. Each picture is read, sized through TargetSize and resampled only when the size changes,
 * then handed to that format's writer. ConvertExportedPictures replaces each BMP by its converted
 * file and, when any picture fails, removes both the converted files and the BMPs before raising
 * the error again.
 */
#include "engine/image_output.h"

#include "common/translate.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <limits>

#include "common/ascii_case.h"
#include "common/paths.h"
#include "engine/bmp_reader.h"
#include "engine/gif_writer.h"
#include "engine/jpeg_writer.h"
#include "engine/png_writer.h"
#include "engine/resample_picture.h"
#include "engine/webp_writer.h"

namespace pictavo::engine {

namespace {

// Narrows a 64-bit intermediate to 32 bits, raising ImageOverflowError when it does not fit.
std::int32_t checked(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw ImageOverflowError();
    return static_cast<std::int32_t>(value);
}

/// The loaded picture at the requested size; resampled only when the size changes.
Picture loadSized(const std::string& bmpFile, std::int32_t width, std::int32_t height, bool keepAspect) {
    Picture picture = readBmpFile(bmpFile);
    const PictureSize target = TargetSize(picture.width(), picture.height(), width, height, keepAspect);
    if (target == PictureSize{picture.width(), picture.height()}) return picture;
    // A size of zero or less, or more than MaxPicturePixels in all, raises ImageError naming the
    // BMP.
    if (target.width <= 0 || target.height <= 0 || std::int64_t{target.width} * target.height > MaxPicturePixels)
        throw ImageError(common::fillText(common::Tr("Can not write %s at %d x %d pixels"),
                                          {bmpFile, std::to_string(target.width), std::to_string(target.height)}));
    return resamplePicture(std::move(picture), target.width, target.height);
}

}  // namespace

PictureSize TargetSize(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t width, std::int32_t height,
                       bool keepAspect) {
    // Sizes are signed 32-bit numbers in settings and pictures, so every step must fit one: the
    // product (and the negation of a percent) is checked, then the division truncates toward zero.
    const std::int64_t w = sourceWidth;
    const std::int64_t h = sourceHeight;
    std::int32_t W = width;
    std::int32_t H = height;
    // A negative width is a percent of the source width: source 1280 with width -50 gives 1280 *
    // 50 / 100 = 640. Negating INT32_MIN gives 2147483648, which checked() refuses.
    if (W < 0) W = checked(checked(w * checked(-std::int64_t{W})) / 100);
    // With keepAspect the given height is ignored and derived from W: 1280 x 720 at W 640 gives
    // 720 * 640 / 1280 = 360. A source width of 0 raises ImageDivisionError.
    if (keepAspect) {
        const std::int32_t product = checked(h * W);
        if (sourceWidth == 0) throw ImageDivisionError();
        H = checked(product / w);
    } else if (H < 0) {
        H = checked(checked(h * checked(-std::int64_t{H})) / 100);
    }
    return {W, H};
}

void SaveAsJpeg(const std::string& bmpFile, const std::string& jpgFile, std::int32_t width, std::int32_t height,
                bool keepAspect, std::int32_t quality) {
    // Quality outside 1 to 100, 0 for example, falls back to DefaultJpegQuality; WebP below uses
    // the same default.
    const int q = quality >= 1 && quality <= 100 ? quality : DefaultJpegQuality;
    writeJpegFile(loadSized(bmpFile, width, height, keepAspect), jpgFile, q);
}

void SaveAsGif(const std::string& bmpFile, const std::string& gifFile, std::int32_t width, std::int32_t height,
               bool keepAspect) {
    writeGifFile(loadSized(bmpFile, width, height, keepAspect), gifFile);
}

void SaveAsPng(const std::string& bmpFile, const std::string& pngFile, std::int32_t width, std::int32_t height,
               bool keepAspect, std::int32_t quality) {
    writePngFile(loadSized(bmpFile, width, height, keepAspect), pngFile, PngLevelForQuality(quality));
}

void SaveAsWebp(const std::string& bmpFile, const std::string& webpFile, std::int32_t width, std::int32_t height,
                bool keepAspect, std::int32_t quality) {
    const int q = quality >= 1 && quality <= 100 ? quality : DefaultJpegQuality;
    writeWebpFile(loadSized(bmpFile, width, height, keepAspect), webpFile, q);
}

bool KeepsExportedPictures(const std::string& destination) {
    // Any extension that contains "bmp", ".bmpx" for instance, keeps the BMPs as they are.
    return lowerAscii(paths::extensionOf(destination)).find("bmp") != std::string::npos;
}

std::vector<std::string> ConvertExportedPictures(const std::string& destination,
                                                 const std::vector<std::string>& pictures,
                                                 const ImageSettings& settings) {
    if (KeepsExportedPictures(destination)) return pictures;
    // The extension's letters choose, as they always did: ".jpeg" is JPG, ".xgif" GIF.
    const std::string extension = lowerAscii(paths::extensionOf(destination));
    using Writer = void (*)(const std::string&, const std::string&, std::int32_t, std::int32_t, bool, std::int32_t);
    struct Format {
        const char* letters;
        const char* extension;
        Writer write;
    };
    // The first entry whose letters the extension contains wins, so ".gifpng" gives GIF; none
    // gives JPG.
    static const Format formats[] = {
        {"gif", ".gif",
         [](const std::string& in, const std::string& out, std::int32_t w, std::int32_t h, bool keep, std::int32_t) {
             SaveAsGif(in, out, w, h, keep);
         }},
        {"png", ".png", SaveAsPng},
        {"webp", ".webp", SaveAsWebp},
    };
    Format chosen{"jpg", ".jpg", SaveAsJpeg};
    for (const Format& format : formats)
        if (extension.find(format.letters) != std::string::npos) {
            chosen = format;
            break;
        }

    std::vector<std::string> written;
    try {
        for (const std::string& bmp : pictures) {
            // The same path with the chosen extension, so Slide1.bmp becomes Slide1.png.
            const std::string target = paths::changeExtension(bmp, chosen.extension);
            chosen.write(bmp, target, settings.width, settings.height, settings.keepAspect, settings.quality);
            // Recorded before its BMP is removed, so a later failure removes this file too.
            written.push_back(target);
            ::unlink(bmp.c_str());  // a BMP that stays behind does no harm
        }
    } catch (...) {
        // A deck converts whole or not at all: nothing of this conversion is left half done.
        for (const auto& file : written) ::unlink(file.c_str());
        // The BMPs already removed are among these; unlinking them again simply fails, which is
        // ignored.
        for (const auto& file : pictures) ::unlink(file.c_str());
        throw;
    }
    // The converted paths, in the order of pictures.
    return written;
}

}  // namespace pictavo::engine
