#pragma once

#include <string>

#include "engine/image_picture.h"

namespace pictavo::engine {

/// zlib effort used when the requested quality lies outside 1 to 100: the fastest level, which on
/// slides (flat colour, text) comes within a few percent of the default level's size.
inline constexpr int DefaultPngLevel = 1;

/// The zlib level (1 to 9) the "Compression Quality" field asks of a PNG. As with JPEG, a lower
/// quality gives a smaller file: 90-100 (the field's usual values) is level 1, 80-89 level 2, ...
/// 20-29 level 8, 1-19 level 9; outside 1 to 100 DefaultPngLevel. The pixels are the same at
/// every level; a higher one only trades time for a smaller file.
int PngLevelForQuality(int quality);

/// Writes a lossless 8-bit PNG at zlib level 1..9, replacing a file of that name: with a palette
/// (packed to 1, 2 or 4 bits where that suffices) when the picture holds at most 256 colours, as
/// slides of flat colour often do, else RGB. Each RGB row is filtered with Sub or Paeth at levels
/// 1 to 3, with any of the five filters from 4 on (libpng chooses). Raises ImageError with libpng's own message.
void writePngFile(const Picture& picture, const std::string& path, int level);

}  // namespace pictavo::engine
