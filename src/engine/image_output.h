#pragma once

// Turns the BMP pictures the presentation program exported into the pictures the user asked
// for: kept as BMP, or written as JPG, GIF, PNG or WebP of the requested size (and quality).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image_picture.h"

namespace pictavo::engine {

/// The image options a job hands over before every batch and watch conversion. All fields are
/// 0 or false until the first hand-over; the engine owns one and passes it to
/// ConvertExportedPictures.
struct ImageSettings {
    /// Pixels when 0 or more; a negative number is percent of the source width (-50 is 50 %).
    std::int32_t width = 0;
    /// The same for the height.
    std::int32_t height = 0;
    /// JPEG and WebP quality, PNG's zlib effort (PngLevelForQuality); used only when it lies in 1 to 100.
    std::int32_t quality = 0;
    /// Stored as set; the sign of width carries the meaning.
    bool widthInPercent = false;
    /// Stored as set; the sign of height carries the meaning.
    bool heightInPercent = false;
    /// The height follows from the width and the source's proportions.
    bool keepAspect = false;
};

/// A size product that does not fit a signed 32-bit number.
class ImageOverflowError : public ImageError {
public:
    ImageOverflowError() : ImageError("Integer overflow") {}
};

/// Keeping the aspect of a source picture 0 pixels wide.
class ImageDivisionError : public ImageError {
public:
    ImageDivisionError() : ImageError("Division by zero") {}
};

struct PictureSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const PictureSize&) const = default;
};

/// The size a picture of sourceWidth x sourceHeight is written at, for the requested width and
/// height (negative: percent); whole-number arithmetic truncating toward zero. Raises
/// ImageOverflowError or ImageDivisionError.
PictureSize TargetSize(std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t width,
                       std::int32_t height, bool keepAspect);

/// JPEG quality used when the requested one lies outside 1 to 100.
inline constexpr int DefaultJpegQuality = 90;

/// True when the destination's extension asks for BMP: the exported pictures are the finished ones.
bool KeepsExportedPictures(const std::string& destination);

/// Post-processes the BMP pictures one export wrote for a destination: each becomes a ".jpg",
/// ".gif", ".png" or ".webp" of the same name beside it, as the destination's extension asks
/// (JPG when it names none of them), unless that extension asks for BMP.
/// Returns the finished pictures. Nothing else in their folder is touched. Raises ImageError at
/// the first picture that fails, after removing the given pictures and those written from them.
std::vector<std::string> ConvertExportedPictures(const std::string& destination,
                                                 const std::vector<std::string>& pictures,
                                                 const ImageSettings& settings);

/// The post-processing step as the driver calls it.
class ImageOutput {
public:
    virtual ~ImageOutput() = default;
    /// Turns the exported BMP pictures of a destination into the requested format and returns
    /// the finished pictures; raises on failure.
    virtual std::vector<std::string> convertExportedPictures(const std::string& destination,
                                                             const std::vector<std::string>& pictures,
                                                             const ImageSettings& settings) = 0;
};

class RealImageOutput final : public ImageOutput {
public:
    std::vector<std::string> convertExportedPictures(const std::string& destination,
                                                     const std::vector<std::string>& pictures,
                                                     const ImageSettings& settings) override {
        return ConvertExportedPictures(destination, pictures, settings);
    }
};

/// Loads one BMP file and writes it as JPEG, replacing a file of that name.
void SaveAsJpeg(const std::string& bmpFile, const std::string& jpgFile, std::int32_t width,
                std::int32_t height, bool keepAspect, std::int32_t quality);

/// Loads one BMP file and writes it as GIF with a palette of at most 256 colours.
void SaveAsGif(const std::string& bmpFile, const std::string& gifFile, std::int32_t width,
               std::int32_t height, bool keepAspect);

/// Loads one BMP file and writes it as a lossless PNG, quality choosing the zlib effort.
void SaveAsPng(const std::string& bmpFile, const std::string& pngFile, std::int32_t width,
               std::int32_t height, bool keepAspect, std::int32_t quality);

/// Loads one BMP file and writes it as a lossy WebP at that quality (DefaultJpegQuality when
/// outside 1 to 100).
void SaveAsWebp(const std::string& bmpFile, const std::string& webpFile, std::int32_t width,
                std::int32_t height, bool keepAspect, std::int32_t quality);

}  // namespace pictavo::engine
