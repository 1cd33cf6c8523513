/*
 * Resizes an RGB picture by separable filtering. makeFilter builds a table for one axis: for each
 * output position, a run of source positions and their fixed-point weights. resampleRows applies
 * such a table along each row, and resampleColumns applies one down the columns. resamplePicture
 * picks the order of the two passes and skips any axis whose length stays the same. Sums are kept
 * in 32-bit integers with 14 fraction bits and rounded back to bytes by clampToByte.
 */
#include "engine/resample_picture.h"

#include "common/translate.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pictavo::engine {

namespace {

constexpr int WeightBits = 14;
constexpr int WeightOne = 1 << WeightBits;

/// For every output position along one axis: the first source position and its weights.
struct AxisFilter {
    // Output i reads taps[i] consecutive source pixels from first[i], weighted by
    // weights[offset[i]] onwards.
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> taps;    // taps per output position
    std::vector<std::int32_t> offset;  // into weights
    std::vector<std::int32_t> weights; // fixed point, each output's weights sum to WeightOne
};

// Appends one output position; w holds raw weights for source positions first, first + 1, and so
// on, and is normalised by its total.
void addOutput(AxisFilter& filter, std::int32_t first, std::vector<double>& w) {
    // Trim zero weights at both ends so the inner loops do no useless work.
    std::size_t begin = 0;
    std::size_t end = w.size();
    while (end > begin + 1 && w[end - 1] == 0.0) --end;
    while (begin + 1 < end && w[begin] == 0.0) ++begin;
    double total = 0;
    for (std::size_t i = begin; i < end; ++i) total += w[i];
    filter.first.push_back(first + static_cast<std::int32_t>(begin));
    filter.taps.push_back(static_cast<std::int32_t>(end - begin));
    filter.offset.push_back(static_cast<std::int32_t>(filter.weights.size()));
    std::int32_t sum = 0;
    std::size_t largest = filter.weights.size();
    for (std::size_t i = begin; i < end; ++i) {
        auto fixed = static_cast<std::int32_t>(std::lround(w[i] / total * WeightOne));
        // The rounding remainder goes to the largest weight, where it changes the result least.
        // Example: three equal weights give lround(16384 / 3) = 5461 each, sum 16383, so the first
        // becomes 5462.
        if (filter.weights.size() == largest || fixed > filter.weights[largest]) largest = filter.weights.size();
        filter.weights.push_back(fixed);
        sum += fixed;
    }
    filter.weights[largest] += WeightOne - sum;  // rounding must not darken or brighten
}

// Cubic kernel: 1 at 0, 0 at 1 and 2, slightly negative between 1 and 2 (-0.0625 at 1.5), so sums
// can leave 0..255 and must be clamped.
double catmullRom(double x) {
    x = std::fabs(x);
    if (x < 1) return 1.5 * x * x * x - 2.5 * x * x + 1;
    if (x < 2) return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
    return 0;
}

AxisFilter makeFilter(std::int32_t source, std::int32_t target) {
    AxisFilter filter;
    const double scale = static_cast<double>(source) / target;
    std::vector<double> w;
    for (std::int32_t i = 0; i < target; ++i) {
        w.clear();
        if (scale > 1) {
            // Area averaging: each source pixel counts by how much of it the output pixel covers.
            const double from = i * scale;
            const double to = std::min<double>((i + 1) * scale, source);
            const auto first = static_cast<std::int32_t>(std::floor(from));
            const auto last = std::min<std::int32_t>(static_cast<std::int32_t>(std::ceil(to)), source);
            for (std::int32_t s = first; s < last; ++s)
                w.push_back(std::min<double>(s + 1, to) - std::max<double>(s, from));
            addOutput(filter, first, w);
        } else {
            // Maps the output pixel's centre into source coordinates. Example: doubling 4 to 8,
            // output 0 has centre -0.25 and base -1. Its taps -2..1 fold onto sources 0 and 1.
            const double centre = (i + 0.5) * scale - 0.5;
            const auto base = static_cast<std::int32_t>(std::floor(centre));
            // Taps outside the picture repeat its edge pixel.
            const std::int32_t first = std::max(base - 1, 0);
            const std::int32_t last = std::min(base + 2, source - 1);
            w.assign(static_cast<std::size_t>(last - first + 1), 0.0);
            for (std::int32_t s = base - 1; s <= base + 2; ++s)
                w[static_cast<std::size_t>(std::clamp(s, first, last) - first)] += catmullRom(centre - s);
            addOutput(filter, first, w);
        }
    }
    return filter;
}

// Adding half before the shift rounds to nearest; negative sums from the cubic's lobes shift to
// negatives and clamp to 0.
std::uint8_t clampToByte(std::int32_t fixed) {
    const std::int32_t v = (fixed + WeightOne / 2) >> WeightBits;
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

Picture resampleRows(const Picture& source, std::int32_t width) {
    Picture out(width, source.height());
    const AxisFilter f = makeFilter(source.width(), width);
    for (std::int32_t y = 0; y < source.height(); ++y) {
        const std::uint8_t* in = source.row(y);
        std::uint8_t* o = out.row(y);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int32_t* w = f.weights.data() + f.offset[x];
            const std::uint8_t* p = in + static_cast<std::size_t>(f.first[x]) * 3;
            std::int32_t r = 0, g = 0, b = 0;
            for (std::int32_t k = 0; k < f.taps[x]; ++k, p += 3) {
                r += p[0] * w[k];
                g += p[1] * w[k];
                b += p[2] * w[k];
            }
            o[x * 3 + 0] = clampToByte(r);
            o[x * 3 + 1] = clampToByte(g);
            o[x * 3 + 2] = clampToByte(b);
        }
    }
    return out;
}

// Whole source rows are added into one row of sums, so source memory is read row after row.
Picture resampleColumns(const Picture& source, std::int32_t height) {
    Picture out(source.width(), height);
    const AxisFilter f = makeFilter(source.height(), height);
    const std::size_t n = source.rowBytes();
    std::vector<std::int32_t> sum(n);
    for (std::int32_t y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0);
        const std::int32_t* w = f.weights.data() + f.offset[y];
        for (std::int32_t k = 0; k < f.taps[y]; ++k) {
            const std::uint8_t* in = source.row(f.first[y] + k);
            const std::int32_t weight = w[k];
            for (std::size_t i = 0; i < n; ++i) sum[i] += in[i] * weight;
        }
        std::uint8_t* o = out.row(y);
        for (std::size_t i = 0; i < n; ++i) o[i] = clampToByte(sum[i]);
    }
    return out;
}

}  // namespace

Picture resamplePicture(Picture&& source, std::int32_t width, std::int32_t height) {
    // Holding the picture in a local lets the first pass's assignment free the source before the
    // second pass runs.
    Picture picture = std::move(source);
    if (width <= 0 || height <= 0 || picture.width() <= 0 || picture.height() <= 0)
        throw ImageError(common::fillText(common::Tr("Can not resize a picture of %d x %d pixels to %d x %d"),
                                          {std::to_string(picture.width()), std::to_string(picture.height()),
                                           std::to_string(width), std::to_string(height)}));
    // The pass that makes the smaller intermediate picture goes first.
    const bool rowsFirst = std::int64_t{width} * picture.height() <= std::int64_t{picture.width()} * height;
    for (int pass = 0; pass < 2; ++pass) {
        if ((pass == 0) == rowsFirst) {
            if (picture.width() != width) picture = resampleRows(picture, width);
        } else {
            if (picture.height() != height) picture = resampleColumns(picture, height);
        }
    }
    return picture;
}

}  // namespace pictavo::engine
