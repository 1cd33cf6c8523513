#pragma once

// Reads the BMP pictures that real writers produce (the presentation program among them):
// 1, 4, 8, 16, 24 and 32 bits per pixel, bottom-up and top-down, core, info and V4/V5 headers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/image_picture.h"

namespace pictavo::engine {

/// Raises ImageError, naming the file, for a file that is missing, truncated or malformed.
Picture readBmpFile(const std::string& path);

/// The same for a BMP held in memory; name appears in the error message.
Picture decodeBmp(const std::uint8_t* data, std::size_t size, const std::string& name);

}  // namespace pictavo::engine
