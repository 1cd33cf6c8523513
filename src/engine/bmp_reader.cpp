/*
 * Decodes BMP data from a file or from memory into a Picture holding three bytes per pixel in red,
 * green, blue order. Both entry points wrap their bytes in a ByteSource and hand it to
 * Decoder::decode. decode validates the file and info headers and sets up either a palette or
 * per-channel masks. It then checks that the source is long enough and reads each stored row into
 * its picture row, converting it with convertRow. Every failure becomes an ImageError that names
 * the source and the reason, and the file source reads with pread on demand, so only the headers,
 * palette and rows are touched.
 */
#include "engine/bmp_reader.h"

#include "common/translate.h"
#include "common/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

namespace pictavo::engine {

namespace {

/// Random access to the bytes of one BMP; a read never goes past the end of the source.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    /// Exactly n bytes at offset, or false when the source ends before.
    virtual bool read(std::uint64_t offset, void* into, std::size_t n) = 0;
};

// Reads from a caller-owned buffer that must outlive the decoder.
class MemorySource final : public ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* into, std::size_t n) override {
        // Testing offset first keeps size_ - offset from wrapping around. A zero-length read at or
        // before the end succeeds without copying.
        if (offset > size_ || n > size_ - offset) return false;
        if (n > 0) std::memcpy(into, data_ + offset, n);
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

class FileSource final : public ByteSource {
public:
    // Failing to open raises at once with the system's error text. The size is then taken from
    // fstat, which is why only regular files are accepted.
    explicit FileSource(const std::string& path) : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (!fd_) throw ImageError(common::fillText(common::Tr("Can not open picture %s: %s"), {path, std::strerror(errno)}));
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode))
            throw ImageError(common::fillText(common::Tr("Can not open picture %s: %s"), {path, common::Tr("not a regular file")}));
        size_ = static_cast<std::uint64_t>(st.st_size);
    }

    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* into, std::size_t n) override {
        auto* out = static_cast<std::uint8_t*>(into);
        // pread may return fewer bytes than asked, so the loop continues from where the last read
        // stopped. An interrupted call is retried, and any other error raises.
        while (n > 0) {
            ssize_t got = ::pread(fd_.get(), out, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw ImageError(common::fillText(common::Tr("Can not read picture %s: %s"), {path_, std::strerror(errno)}));
            if (got == 0) return false;  // the file shrank under us
            out += got;
            offset += static_cast<std::uint64_t>(got);
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    std::string path_;
    UniqueFd fd_;
    std::uint64_t size_ = 0;
};

// BMP fields are little-endian, so they are assembled byte by byte whatever the host's byte order.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

// Only these compression values are decoded. Any other value fails in decode.
enum Compression : std::uint32_t { BiRgb = 0, BiBitfields = 3, BiAlphaBitfields = 6 };

/// One colour channel of a 16- or 32-bit pixel, scaled to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;

    // shift is the position of the mask's lowest set bit and max is the channel's full-scale
    // value. For example, mask 0x7C00 gives shift 10 and max 31, while a zero mask leaves max at 0
    // so the channel reads as 0.
    explicit Channel(std::uint32_t m = 0) : mask(m) {
        if (m == 0) return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    // Scales the channel to 0..255 by value*255/max. With mask 0x7C00, a channel value of 16 gives
    // 4080/31 = 131 and a value of 31 gives 255.
    std::uint8_t operator()(std::uint32_t pixel) const {
        if (max == 0) return 0;
        return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
    }
};

class Decoder {
public:
    Decoder(ByteSource& source, const std::string& name) : src_(source), name_(name) {}

    Picture decode() {
        const std::uint64_t fileSize = src_.size();
        std::uint8_t fileHeader[14];
        if (!src_.read(0, fileHeader, sizeof fileHeader)) fail(common::Tr("file too short"));
        if (fileHeader[0] != 'B' || fileHeader[1] != 'M') fail(common::Tr("no BMP signature"));
        // The file-size field is ignored: some writers fill it wrongly.
        std::uint32_t pixelOffset = le32(fileHeader + 10);

        std::uint8_t sizeField[4];
        if (!src_.read(14, sizeField, 4)) fail(common::Tr("file too short"));
        const std::uint32_t headerSize = le32(sizeField);
        // h is zero-filled and at most 124 bytes of the header are read into it, so a field beyond
        // a short header reads as 0. A 16-byte header therefore reads as uncompressed with no
        // stated colour count.
        std::array<std::uint8_t, 124> h{};
        if (headerSize != 12 && headerSize != 16 && (headerSize < 40 || headerSize > 4096))
            fail(common::fillText(common::Tr("unknown header size %d"), {std::to_string(headerSize)}));
        if (!src_.read(14, h.data(), std::min<std::size_t>(headerSize, h.size()))) fail(common::Tr("truncated header"));

        // The 12-byte core header stores width, height and depth in 16 bits and has no compression
        // field. Headers of 16 or 64 bytes are accepted only uncompressed.
        const bool core = headerSize == 12;
        const bool os2 = headerSize == 16 || headerSize == 64;
        std::int64_t width = 0;
        std::int64_t height = 0;
        std::uint32_t compression = BiRgb;
        std::uint32_t colorsUsed = 0;
        if (core) {
            width = le16(h.data() + 4);
            height = le16(h.data() + 6);
            bpp_ = le16(h.data() + 10);
        } else {
            width = static_cast<std::int32_t>(le32(h.data() + 4));
            height = static_cast<std::int32_t>(le32(h.data() + 8));
            bpp_ = le16(h.data() + 14);
            compression = le32(h.data() + 16);
            colorsUsed = le32(h.data() + 32);
        }
        if (os2 && compression != BiRgb) fail(common::Tr("unsupported compression"));
        if (width < 0) fail(common::Tr("negative width"));
        const bool topDown = height < 0;
        // After this, true means row 0 of the file is the top of the picture.
        height = std::abs(height);  // 64-bit, so the most negative 32-bit height cannot overflow
        // Each side is below 2^31 here, so their product cannot overflow 64 bits.
        if (width * height > MaxPicturePixels || width > MaxPicturePixels || height > MaxPicturePixels)
            fail(common::fillText(common::Tr("picture of %d x %d pixels is too large"), {std::to_string(width), std::to_string(height)}));

        // Starts right after the header and moves past separately stored colour masks, so
        // pixelOffset can fall back to it.
        std::uint64_t paletteStart = 14 + std::uint64_t{headerSize};
        switch (bpp_) {
            case 1:
            case 4:
            case 8:
            case 24:
                if (compression != BiRgb) fail(common::fillText(common::Tr("unsupported compression %d"), {std::to_string(compression)}));
                break;
            case 16:
            case 32:
                if (compression == BiRgb) {
                    // The default layouts are 5-5-5 for 16 bits and 8-8-8 for 32 bits, where the
                    // top byte is ignored.
                    setMasks(bpp_ == 16 ? 0x7C00 : 0xFF0000, bpp_ == 16 ? 0x03E0 : 0xFF00, bpp_ == 16 ? 0x1F : 0xFF);
                } else if (compression == BiBitfields || compression == BiAlphaBitfields) {
                    std::uint8_t masks[12];
                    // A header of 52 bytes or more carries the three masks at byte 40. A shorter
                    // one has them after the header, plus a fourth alpha mask under
                    // BiAlphaBitfields.
                    if (headerSize >= 52) {
                        std::memcpy(masks, h.data() + 40, 12);
                    } else {
                        if (!src_.read(paletteStart, masks, 12)) fail(common::Tr("truncated colour masks"));
                        paletteStart += compression == BiAlphaBitfields ? 16 : 12;
                    }
                    // Three zero masks are treated like BiRgb and get the default layout.
                    if (le32(masks) == 0 && le32(masks + 4) == 0 && le32(masks + 8) == 0)
                        setMasks(bpp_ == 16 ? 0x7C00 : 0xFF0000, bpp_ == 16 ? 0x03E0 : 0xFF00, bpp_ == 16 ? 0x1F : 0xFF);
                    else
                        setMasks(le32(masks), le32(masks + 4), le32(masks + 8));
                } else {
                    fail(common::fillText(common::Tr("unsupported compression %d"), {std::to_string(compression)}));
                }
                break;
            default:
                fail(common::fillText(common::Tr("unsupported bit depth %d"), {std::to_string(bpp_)}));
        }

        std::uint64_t paletteBytes = 0;
        if (bpp_ <= 8) {
            const std::uint32_t most = 1u << bpp_;
            // The stated colour count is capped at 2^bpp. For example, 8 bits with colorsUsed 16
            // reads 16 entries of four bytes, and indices 16 to 255 stay black.
            const std::uint32_t colors = colorsUsed == 0 ? most : std::min(colorsUsed, most);
            const std::size_t entry = core ? 3 : 4;
            std::vector<std::uint8_t> raw(colors * entry);
            if (!src_.read(paletteStart, raw.data(), raw.size())) fail(common::Tr("truncated palette"));
            for (std::uint32_t i = 0; i < colors; ++i) {
                // Entries are stored blue, green, red, so they are reversed into the picture's
                // red, green, blue order.
                palette_[i * 3 + 0] = raw[i * entry + 2];
                palette_[i * 3 + 1] = raw[i * entry + 1];
                palette_[i * 3 + 2] = raw[i * entry + 0];
            }
            paletteBytes = raw.size();
        }
        // An offset of 0 or one pointing into the headers: the pixels follow the palette.
        if (pixelOffset < paletteStart) pixelOffset = static_cast<std::uint32_t>(paletteStart + paletteBytes);

        Picture picture(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
        // A picture with no pixels needs no pixel data, so nothing more is read.
        if (width == 0 || height == 0) return picture;

        // Rows are padded to four bytes. For example, width 3 at 24 bits gives rowBytes 9 and
        // stride 12.
        const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bpp_ + 7) / 8;
        const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bpp_ + 31) / 32 * 4;
        // Checked before reading so a short file fails at once; the padding of the last row may be missing.
        if (pixelOffset + stride * static_cast<std::uint64_t>(height - 1) + rowBytes > fileSize)
            fail(common::Tr("truncated pixel data"));

        // At 24 bits a stored row has exactly the picture row's length, so it is read straight
        // into the picture and needs no buffer.
        std::vector<std::uint8_t> buffer(bpp_ == 24 ? 0 : rowBytes);
        for (std::int64_t i = 0; i < height; ++i) {
            // The file stores rows bottom-up unless the height was negative.
            const auto y = static_cast<std::int32_t>(topDown ? i : height - 1 - i);
            std::uint8_t* out = picture.row(y);
            std::uint8_t* in = bpp_ == 24 ? out : buffer.data();
            if (!src_.read(pixelOffset + stride * static_cast<std::uint64_t>(i), in, rowBytes))
                fail(common::Tr("truncated pixel data"));
            convertRow(in, out, static_cast<std::int32_t>(width));
        }
        return picture;
    }

private:
    // Wraps the reason with the source name.
    [[noreturn]] void fail(const std::string& reason) const {
        throw ImageError(common::fillText(common::Tr("Bitmap image is not valid: %s (%s)"), {name_, reason}));
    }

    void setMasks(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        red_ = Channel(r);
        green_ = Channel(g);
        blue_ = Channel(b);
        // With all three 8-bit channels in their standard positions, the byte copy in convertRow
        // gives the same result as scaling by the masks.
        plain32_ = bpp_ == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF;
    }

    void convertRow(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) const {
        switch (bpp_) {
            case 24:
                // Swaps blue and red in place within the row that was read directly into the
                // picture.
                for (std::int32_t x = 0; x < width; ++x) std::swap(out[x * 3], out[x * 3 + 2]);
                return;
            case 32:
                if (plain32_) {
                    for (std::int32_t x = 0; x < width; ++x) {
                        out[x * 3 + 0] = in[x * 4 + 2];
                        out[x * 3 + 1] = in[x * 4 + 1];
                        out[x * 3 + 2] = in[x * 4 + 0];
                    }
                    return;
                }
                for (std::int32_t x = 0; x < width; ++x) putMasked(le32(in + x * 4), out + x * 3);
                return;
            case 16:
                for (std::int32_t x = 0; x < width; ++x) putMasked(le16(in + x * 2), out + x * 3);
                return;
            default: {
                // Pixels of 1, 4 and 8 bits are packed from the high bits down. At 4 bits, x = 0
                // uses shift 4 (the high nibble) and x = 1 uses shift 0.
                const int perByte = 8 / bpp_;
                const unsigned valueMask = (1u << bpp_) - 1;
                for (std::int32_t x = 0; x < width; ++x) {
                    const int shift = 8 - bpp_ * (x % perByte + 1);
                    const unsigned index = (in[x / perByte] >> shift) & valueMask;
                    std::memcpy(out + x * 3, palette_.data() + index * 3, 3);
                }
            }
        }
    }

    void putMasked(std::uint32_t pixel, std::uint8_t* out) const {
        out[0] = red_(pixel);
        out[1] = green_(pixel);
        out[2] = blue_(pixel);
    }

    ByteSource& src_;
    // This is a reference, so the name must outlive the decoder. Both entry points finish decoding
    // before their argument goes away.
    const std::string& name_;
    unsigned bpp_ = 0;
    /// Indices past the stored colours read as black.
    std::array<std::uint8_t, 256 * 3> palette_{};
    Channel red_, green_, blue_;
    bool plain32_ = false;
};

}  // namespace

// The file is opened here and closed when source goes out of scope, after decoding.
Picture readBmpFile(const std::string& path) {
    FileSource source(path);
    return Decoder(source, path).decode();
}

// The buffer is only read and must stay valid until this returns.
Picture decodeBmp(const std::uint8_t* data, std::size_t size, const std::string& name) {
    MemorySource source(data, size);
    return Decoder(source, name).decode();
}

}  // namespace pictavo::engine
