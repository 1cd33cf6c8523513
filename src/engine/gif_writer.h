#pragma once

#include <string>

#include "engine/image_picture.h"

namespace pictavo::engine {

/// Writes a GIF89a with one global palette of at most 256 colours chosen by libimagequant,
/// dithered so gradients and photos do not band, replacing a file of that name. Raises
/// ImageError with giflib's or libimagequant's message when it fails.
void writeGifFile(const Picture& picture, const std::string& path);

}  // namespace pictavo::engine
