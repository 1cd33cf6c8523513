#pragma once

// The decoded picture the image output passes between its reader, resampler and writers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace pictavo::engine {

/// A picture that could not be read, sized or written; the message is the conversion's error text.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Largest picture, in pixels, the image output reads or writes; bounds every allocation that an
/// outside header could ask for (8192 x 8192, far above any exported slide).
inline constexpr std::int64_t MaxPicturePixels = std::int64_t{1} << 26;

/// Eight-bit RGB, rows top-down without padding.
class Picture {
public:
    Picture() = default;
    /// Pixels are left uninitialised; width x height must not exceed MaxPicturePixels.
    Picture(std::int32_t width, std::int32_t height);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::size_t rowBytes() const { return static_cast<std::size_t>(width_) * 3; }
    std::uint8_t* row(std::int32_t y) { return pixels_.get() + rowBytes() * static_cast<std::size_t>(y); }
    const std::uint8_t* row(std::int32_t y) const {
        return pixels_.get() + rowBytes() * static_cast<std::size_t>(y);
    }

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::unique_ptr<std::uint8_t[]> pixels_;
};

}  // namespace pictavo::engine
