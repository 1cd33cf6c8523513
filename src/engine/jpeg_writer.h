#pragma once

#include <string>

#include "engine/image_picture.h"

namespace pictavo::engine {

/// Writes a baseline JPEG at quality 1..100, every other setting at libjpeg's defaults, replacing
/// a file of that name. Raises ImageError with libjpeg's own message when it fails.
void writeJpegFile(const Picture& picture, const std::string& path, int quality);

}  // namespace pictavo::engine
