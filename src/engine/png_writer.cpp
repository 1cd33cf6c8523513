#include "engine/png_writer.h"

#include "common/translate.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "engine/image_file.h"

namespace pictavo::engine {

namespace {

/// libpng supports no larger side.
constexpr std::int32_t MaxPngSide = 1000000;

/// The picture's colours when they are at most 256, in order of first appearance; an index
/// per colour is found through a small open hash table.
class Palette {
public:
    /// False once a 257th colour appears.
    bool collect(const Picture& picture) {
        for (std::int32_t y = 0; y < picture.height(); ++y) {
            const std::uint8_t* p = picture.row(y);
            std::uint32_t last = UINT32_MAX;
            for (std::int32_t x = 0; x < picture.width(); ++x, p += 3) {
                const std::uint32_t colour = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
                // Flat areas repeat the colour before: no look-up for them.
                if (colour == last) continue;
                last = colour;
                if (find(colour) < 0) {
                    if (count_ == 256) return false;
                    insert(colour);
                }
            }
        }
        return true;
    }

    int count() const { return count_; }
    /// 1, 2, 4 or 8: the fewest bits per pixel that hold every index.
    int bitDepth() const { return count_ <= 2 ? 1 : count_ <= 4 ? 2 : count_ <= 16 ? 4 : 8; }
    std::vector<png_color> entries() const {
        std::vector<png_color> out(static_cast<std::size_t>(count_));
        for (int i = 0; i < count_; ++i)
            out[static_cast<std::size_t>(i)] = {static_cast<png_byte>(colours_[i] >> 16),
                                                static_cast<png_byte>(colours_[i] >> 8),
                                                static_cast<png_byte>(colours_[i])};
        return out;
    }

    /// The row as one index byte per pixel (libpng packs them to the bit depth).
    void indexRow(const std::uint8_t* p, std::int32_t width, std::uint8_t* out) const {
        std::uint32_t last = UINT32_MAX;
        std::uint8_t index = 0;
        for (std::int32_t x = 0; x < width; ++x, p += 3) {
            const std::uint32_t colour = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
            if (colour != last) {
                last = colour;
                index = static_cast<std::uint8_t>(find(colour));
            }
            out[x] = index;
        }
    }

private:
    static constexpr std::size_t Slots = 1024;  // at most a quarter full: short probes
    static std::size_t slotOf(std::uint32_t colour) { return (colour * 2654435761u) >> 22; }

    int find(std::uint32_t colour) const {
        for (std::size_t s = slotOf(colour);; s = (s + 1) % Slots) {
            if (index_[s] < 0) return -1;
            if (colours_[index_[s]] == colour) return index_[s];
        }
    }
    void insert(std::uint32_t colour) {
        std::size_t s = slotOf(colour);
        while (index_[s] >= 0) s = (s + 1) % Slots;
        colours_[count_] = colour;
        index_[s] = static_cast<std::int16_t>(count_++);
    }

    std::array<std::uint32_t, 256> colours_{};
    std::array<std::int16_t, Slots> index_ = [] {
        std::array<std::int16_t, Slots> slots{};
        slots.fill(-1);
        return slots;
    }();
    int count_ = 0;
};

/// libpng reports failures through this and must not return; it jumps back to the setjmp in
/// encode(), which holds no objects with destructors, and we raise from there.
struct Errors {
    std::jmp_buf jump;
    char message[200];
};

extern "C" void onPngError(png_structp png, png_const_charp message) {
    auto* errors = static_cast<Errors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    std::longjmp(errors->jump, 1);
}

/// Warnings are not worth a line on standard error.
extern "C" void onPngWarning(png_structp, png_const_charp) {}

class Encoder {
public:
    Encoder() {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors_, onPngError, onPngWarning);
        if (png_) info_ = png_create_info_struct(png_);
        std::strcpy(errors_.message, "out of memory");
    }
    ~Encoder() { png_destroy_write_struct(png_ ? &png_ : nullptr, info_ ? &info_ : nullptr); }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    /// False when libpng failed; message() then says why. palette is null for RGB; indices
    /// holds one row of palette indices.
    bool encode(std::FILE* out, const Picture& picture, int level, const Palette* palette,
                const std::vector<png_color>& entries, std::uint8_t* indices) {
        if (!png_ || !info_) return false;
        if (setjmp(errors_.jump)) return false;
        png_init_io(png_, out);
        png_set_compression_level(png_, level);
        // Larger IDAT chunks: 12 bytes fewer per 8 KiB that libpng would otherwise cut.
        png_set_compression_buffer_size(png_, 1 << 18);
        const int width = picture.width();
        const int height = picture.height();
        if (palette) {
            png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                         palette->bitDepth(), PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_set_PLTE(png_, info_, entries.data(), static_cast<int>(entries.size()));
            // Indices do not predict one another: filtering would only cost time.
            png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        } else {
            png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                         PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                         PNG_FILTER_TYPE_DEFAULT);
            // Sub and Paeth alone give the size of trying all five filters on slides, in less time.
            png_set_filter(png_, PNG_FILTER_TYPE_BASE,
                           level <= 3 ? PNG_FILTER_SUB | PNG_FILTER_PAETH : PNG_ALL_FILTERS);
        }
        png_write_info(png_, info_);
        if (palette && palette->bitDepth() < 8) png_set_packing(png_);
        for (int y = 0; y < height; ++y) {
            if (palette) {
                palette->indexRow(picture.row(y), width, indices);
                png_write_row(png_, indices);
            } else {
                png_write_row(png_, picture.row(y));
            }
        }
        png_write_end(png_, info_);
        return true;
    }

    const char* message() const { return errors_.message; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    Errors errors_{};
};

}  // namespace

int PngLevelForQuality(int quality) {
    if (quality < 1 || quality > 100) return DefaultPngLevel;
    return std::clamp(10 - quality / 10, 1, 9);
}

void writePngFile(const Picture& picture, const std::string& path, int level) {
    ReplacingFile file(path);
    auto fail = [&](const char* reason) {
        throw ImageError(common::fillText(common::Tr("Can not write PNG picture %s: %s"), {path, reason}));
    };
    if (picture.width() <= 0 || picture.height() <= 0 || picture.width() > MaxPngSide ||
        picture.height() > MaxPngSide)
        fail("Invalid image width or height");
    Palette palette;
    const bool fewColours = palette.collect(picture);
    const std::vector<png_color> entries = fewColours ? palette.entries() : std::vector<png_color>{};
    std::vector<std::uint8_t> indices(fewColours ? static_cast<std::size_t>(picture.width()) : 0);
    Encoder encoder;
    if (!encoder.encode(file.stream(), picture, std::clamp(level, 1, 9), fewColours ? &palette : nullptr, entries,
                        indices.data()))
        fail(encoder.message());
    file.commit();
}

}  // namespace pictavo::engine
