// libFuzzer target for the BMP reader: any input must decode or raise ImageError, never crash,
// read out of bounds or allocate without bound.

#include <cstddef>
#include <cstdint>

#include "engine/bmp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        pictavo::engine::Picture picture = pictavo::engine::decodeBmp(data, size, "fuzz.bmp");
        // Touch the last byte, so a picture larger than what was filled shows up under ASan.
        if (picture.width() > 0 && picture.height() > 0) {
            volatile std::uint8_t last = picture.row(picture.height() - 1)[picture.rowBytes() - 1];
            (void)last;
        }
    } catch (const pictavo::engine::ImageError&) {
    }
    return 0;
}
