#include "engine/image_picture.h"

#include "common/translate.h"
namespace pictavo::engine {

Picture::Picture(std::int32_t width, std::int32_t height) : width_(width), height_(height) {
    if (width < 0 || height < 0 || std::int64_t{width} * height > MaxPicturePixels)
        throw ImageError(common::fillText(common::Tr("Picture of %d x %d pixels is too large"),
                                          {std::to_string(width), std::to_string(height)}));
    // Not value-initialised: every writer fills all rows, and untouched pages cost no memory.
    pixels_ = std::make_unique_for_overwrite<std::uint8_t[]>(rowBytes() * static_cast<std::size_t>(height));
}

}  // namespace pictavo::engine
