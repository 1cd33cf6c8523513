#pragma once

#include <string>

#include "engine/image_picture.h"

namespace pictavo::engine {

/// Writes a lossy WebP at quality 1..100, every other setting at libwebp's defaults (as `cwebp -q`
/// does), replacing a file of that name. Raises ImageError with libwebp's reason when it fails.
/// Takes the picture, to let it go once the encoder holds its own copy.
void writeWebpFile(Picture picture, const std::string& path, int quality);

}  // namespace pictavo::engine
