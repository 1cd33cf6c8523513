#pragma once

#include <cstdint>

#include "engine/image_picture.h"

namespace pictavo::engine {

/// The picture at a new size, in two separable passes: area averaging along an axis that
/// shrinks, Catmull-Rom along one that grows, nothing along one that keeps its length. The
/// source is released after the first pass to keep the peak memory low.
Picture resamplePicture(Picture&& source, std::int32_t width, std::int32_t height);

}  // namespace pictavo::engine
