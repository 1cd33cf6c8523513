#include "engine/gif_writer.h"

#include "common/translate.h"

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/image_file.h"

namespace pictavo::engine {

namespace {

/// The palette is chosen from at most this many pixels, so its cost does not grow with the
/// picture: libimagequant would otherwise hold 16 bytes per pixel of the whole picture, and
/// take seconds over a full slide.
constexpr std::int64_t PaletteSamplePixels = 1 << 16;
/// libimagequant's speed 8 of 10: a fraction of the default's time, nearly the same palette.
constexpr int QuantizerSpeed = 8;
constexpr std::int32_t MaxGifSide = 65535;

struct Palette {
    int count = 0;
    std::array<std::uint8_t, 256 * 3> rgb{};
};

struct LiqAttrFree {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct LiqImageFree {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct LiqResultFree {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};

/// Colour to palette index for up to 256 colours, by open addressing.
class ColourIndex {
public:
    /// -1 when the colour is not in the table.
    int find(std::uint32_t rgb) const {
        const std::size_t slot = slotOf(rgb + 1);
        return keys_[slot] != 0 ? index_[slot] : -1;
    }
    /// False when the table already holds 256 colours.
    bool add(std::uint32_t rgb, int index) {
        if (count_ == 256) return false;
        const std::size_t slot = slotOf(rgb + 1);
        if (keys_[slot] != 0) return true;
        keys_[slot] = rgb + 1;
        index_[slot] = static_cast<std::uint8_t>(index);
        ++count_;
        return true;
    }

private:
    static constexpr std::size_t Slots = 1024;  // a power of two well above 256 keeps probes short

    std::size_t slotOf(std::uint32_t key) const {  // key 0 marks a free slot
        std::size_t slot = (key * 2654435761u) & (Slots - 1);
        while (keys_[slot] != 0 && keys_[slot] != key) slot = (slot + 1) & (Slots - 1);
        return slot;
    }

    std::array<std::uint32_t, Slots> keys_{};
    std::array<std::uint8_t, Slots> index_{};
    int count_ = 0;
};

std::uint32_t packed(int r, int g, int b) {
    return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

/// The picture's own colours when it has no more than 256, as slides of flat graphics often
/// do; these need neither quantizing nor dithering. False at the 257th colour.
bool collectExactColours(const Picture& picture, Palette& palette, ColourIndex& index) {
    palette.count = 0;
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        const std::uint8_t* p = picture.row(y);
        for (std::int32_t x = 0; x < picture.width(); ++x, p += 3) {
            const std::uint32_t rgb = packed(p[0], p[1], p[2]);
            if (index.find(rgb) >= 0) continue;
            if (!index.add(rgb, palette.count)) return false;
            std::copy(p, p + 3, palette.rgb.begin() + palette.count * 3);
            ++palette.count;
        }
    }
    if (palette.count == 0) palette.count = 1;
    return true;
}

int nearestIndex(const Palette& palette, int r, int g, int b) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < palette.count; ++i) {
        const int dr = r - palette.rgb[i * 3];
        const int dg = g - palette.rgb[i * 3 + 1];
        const int db = b - palette.rgb[i * 3 + 2];
        const int d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

/// A palette from libimagequant over a sample of the picture, then moved onto the mean of the
/// sample colours each entry stands for: the fast quantizer setting rounds colours, and a flat
/// area should get its exact colour back instead of a dither of two near ones.
Palette quantizedPalette(const Picture& picture, const std::string& path) {
    const std::int32_t w = picture.width();
    const std::int32_t h = picture.height();
    std::int32_t step = 1;
    while (std::int64_t{(w + step - 1) / step} * ((h + step - 1) / step) > PaletteSamplePixels) ++step;
    const std::int32_t sw = (w + step - 1) / step;
    const std::int32_t sh = (h + step - 1) / step;
    std::vector<liq_color> sample(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh));
    for (std::int32_t y = 0; y < sh; ++y) {
        const std::uint8_t* row = picture.row(y * step);
        for (std::int32_t x = 0; x < sw; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * step * 3;
            sample[static_cast<std::size_t>(y) * sw + x] = liq_color{p[0], p[1], p[2], 255};
        }
    }

    const auto fail = [&](const char* what) {
        return ImageError(common::fillText(common::Tr("Can not write GIF picture %s: %s"), {path, common::Tr(what)}));
    };
    std::unique_ptr<liq_attr, LiqAttrFree> attr(liq_attr_create());
    if (!attr) throw fail(N_("the colour quantizer could not start"));
    liq_set_max_colors(attr.get(), 256);
    liq_set_speed(attr.get(), QuantizerSpeed);
    std::unique_ptr<liq_image, LiqImageFree> image(liq_image_create_rgba(attr.get(), sample.data(), sw, sh, 0));
    if (!image) throw fail(N_("the colour quantizer refused the picture"));
    liq_result* raw = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK || !raw)
        throw fail(N_("the colour quantizer failed"));
    std::unique_ptr<liq_result, LiqResultFree> result(raw);
    const liq_palette* chosen = liq_get_palette(result.get());
    Palette palette;
    palette.count = std::clamp<int>(static_cast<int>(chosen->count), 1, 256);
    for (int i = 0; i < palette.count; ++i) {
        palette.rgb[i * 3 + 0] = chosen->entries[i].r;
        palette.rgb[i * 3 + 1] = chosen->entries[i].g;
        palette.rgb[i * 3 + 2] = chosen->entries[i].b;
    }

    std::vector<std::array<std::uint64_t, 4>> sums(static_cast<std::size_t>(palette.count));
    std::vector<std::int16_t> memo(1 << 18, -1);
    for (const liq_color& c : sample) {
        const std::size_t key = (std::size_t{c.r} << 10 & 0x3F000) | (std::size_t{c.g} << 4 & 0xFC0) | (c.b >> 2);
        if (memo[key] < 0) memo[key] = static_cast<std::int16_t>(nearestIndex(palette, c.r, c.g, c.b));
        auto& s = sums[static_cast<std::size_t>(memo[key])];
        s[0] += c.r;
        s[1] += c.g;
        s[2] += c.b;
        ++s[3];
    }
    for (int i = 0; i < palette.count; ++i) {
        const auto& s = sums[static_cast<std::size_t>(i)];
        if (s[3] == 0) continue;
        for (int c = 0; c < 3; ++c)
            palette.rgb[i * 3 + c] = static_cast<std::uint8_t>((s[static_cast<std::size_t>(c)] + s[3] / 2) / s[3]);
    }
    return palette;
}

/// Nearest palette entry: exact for a palette colour, so flat areas stay clean; otherwise
/// remembered per cell of 8 x 8 x 8 colour levels, which the error diffusion evens out.
class NearestColour {
public:
    explicit NearestColour(const Palette& palette) : palette_(palette), cache_(1 << 15, 0xFFFF) {
        for (int i = 0; i < palette.count; ++i)
            exact_.add(packed(palette.rgb[i * 3], palette.rgb[i * 3 + 1], palette.rgb[i * 3 + 2]), i);
    }

    int operator()(int r, int g, int b) {
        const int found = exact_.find(packed(r, g, b));
        if (found >= 0) return found;
        const std::size_t key = (static_cast<std::size_t>(r >> 3) << 10) | (static_cast<std::size_t>(g >> 3) << 5) |
                                static_cast<std::size_t>(b >> 3);
        std::uint16_t& cached = cache_[key];
        if (cached == 0xFFFF) cached = static_cast<std::uint16_t>(nearestIndex(palette_, r, g, b));
        return cached;
    }

private:
    const Palette& palette_;
    ColourIndex exact_;
    std::vector<std::uint16_t> cache_;
};

struct GifClose {
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};

extern "C" int writeToStream(GifFileType* gif, const GifByteType* bytes, int count) {
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(count), static_cast<std::FILE*>(gif->UserData)));
}

}  // namespace

void writeGifFile(const Picture& picture, const std::string& path) {
    const std::int32_t w = picture.width();
    const std::int32_t h = picture.height();
    if (w <= 0 || h <= 0 || w > MaxGifSide || h > MaxGifSide)
        throw ImageError(common::fillText(common::Tr("Can not write GIF picture %s: %s"),
                                          {path, common::fillText(common::Tr("a GIF can not be %d x %d pixels"),
                                                                  {std::to_string(w), std::to_string(h)})}));
    Palette palette;
    ColourIndex exactColours;
    const bool exact = collectExactColours(picture, palette, exactColours);
    if (!exact) palette = quantizedPalette(picture, path);

    ReplacingFile file(path);
    int error = 0;
    std::unique_ptr<GifFileType, GifClose> gif(EGifOpen(file.stream(), writeToStream, &error));
    const auto fail = [&](int code) {
        return ImageError(common::fillText(common::Tr("Can not write GIF picture %s: %s"),
                                           {path, GifErrorString(code) ? GifErrorString(code) : common::Tr("unknown error")}));
    };
    if (!gif) throw fail(error);
    EGifSetGifVersion(gif.get(), true);

    int bits = 1;
    while ((1 << bits) < palette.count) ++bits;
    std::array<GifColorType, 256> colours{};
    for (int i = 0; i < palette.count; ++i)
        colours[i] = GifColorType{palette.rgb[i * 3], palette.rgb[i * 3 + 1], palette.rgb[i * 3 + 2]};
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(1 << bits, colours.data()),
                                                                     GifFreeMapObject);
    if (!map) throw fail(E_GIF_ERR_NOT_ENOUGH_MEM);
    if (EGifPutScreenDesc(gif.get(), w, h, 8, 0, map.get()) == GIF_ERROR ||
        EGifPutImageDesc(gif.get(), 0, 0, w, h, false, nullptr) == GIF_ERROR)
        throw fail(gif->Error);

    // Floyd-Steinberg error diffusion, one row at a time; errors are kept 16 times larger.
    NearestColour nearest(palette);
    const std::size_t n = static_cast<std::size_t>(w) + 2;
    std::vector<int> current(n * 3), next(n * 3);
    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    for (std::int32_t y = 0; y < h; ++y) {
        std::fill(next.begin(), next.end(), 0);
        const std::uint8_t* row = picture.row(y);
        for (std::int32_t x = 0; x < w && exact; ++x)
            line[static_cast<std::size_t>(x)] =
                static_cast<GifPixelType>(exactColours.find(packed(row[x * 3], row[x * 3 + 1], row[x * 3 + 2])));
        for (std::int32_t x = 0; x < w && !exact; ++x) {
            const std::size_t at = (static_cast<std::size_t>(x) + 1) * 3;
            int value[3];
            for (int c = 0; c < 3; ++c) value[c] = std::clamp(row[x * 3 + c] + (current[at + c] + 8) / 16, 0, 255);
            const int index = nearest(value[0], value[1], value[2]);
            line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(index);
            for (int c = 0; c < 3; ++c) {
                const int e = value[c] - palette.rgb[static_cast<std::size_t>(index) * 3 + c];
                current[at + 3 + c] += e * 7;
                next[at - 3 + c] += e * 3;
                next[at + c] += e * 5;
                next[at + 3 + c] += e;
            }
        }
        if (EGifPutLine(gif.get(), line.data(), w) == GIF_ERROR) throw fail(gif->Error);
        current.swap(next);
    }
    if (EGifCloseFile(gif.release(), &error) == GIF_ERROR) throw fail(error);
    file.commit();
}

}  // namespace pictavo::engine
