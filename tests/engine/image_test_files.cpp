/*
 * Builds input files for the image tests and reads output files back. testPixel defines a smooth
 * reference picture. makeBmp writes any pixel function into BMP bytes shaped by a BmpLayout
 * (header size, bit depth, bitfields, row order, size field), and expectedPixel gives the colour
 * such a file keeps. The decode functions read PNG, WebP, JPEG and GIF files into a row-major RGB
 * DecodedPicture through libpng, libwebp, libjpeg and giflib, throwing std::runtime_error when a
 * file cannot be read. psnr compares two pictures of one size, and testPicture draws the reference
 * picture at any size for that comparison.
 */
#include "engine/image_test_files.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pictavo::test {

namespace {

// Stores the low 16 bits of v little-endian at offset at. The string must already be long enough.
void put16(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
}

// Spreads the palette indexes evenly over 0..255. At 4 bpp, index 15 gives 255 and index 1 gives
// 17.
std::uint8_t grey(int index, int bpp) { return static_cast<std::uint8_t>(index * 255 / ((1 << bpp) - 1)); }

}  // namespace

// u and v run from 0 to 1 across the picture, and max(1, ...) keeps a 1-pixel side from dividing
// by zero. The top 15% of rows is one flat colour. Below it every channel varies smoothly, so a
// good resize matches the picture drawn at the new size.
Rgb testPixel(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    const double u = static_cast<double>(x) / std::max(1, width - 1);
    const double v = static_cast<double>(y) / std::max(1, height - 1);
    if (v < 0.15) return {30, 60, 140};  // a flat title band
    return {static_cast<std::uint8_t>(255 * u), static_cast<std::uint8_t>(255 * v),
            static_cast<std::uint8_t>(127 + 100 * std::sin(6 * u + 4 * v))};
}

std::string makeBmp(const BmpLayout& l, const std::function<Rgb(std::int32_t, std::int32_t)>& pixel) {
    // A 12-byte header is the core form, with 16-bit fields and 3-byte palette entries. Every
    // other header size gets 32-bit fields and 4-byte entries.
    const bool core = l.headerSize == 12;
    const int colours = l.bpp <= 8 ? 1 << l.bpp : 0;
    // Only a 40-byte header is followed by separate masks. Larger headers hold them inside, at
    // byte 54.
    const std::size_t maskBytes = l.bitfields && l.headerSize == 40 ? 12 : 0;
    const std::size_t paletteOffset = 14 + l.headerSize + maskBytes;
    const std::size_t pixelOffset = paletteOffset + static_cast<std::size_t>(colours) * (core ? 3 : 4);
    // Each row is padded to a multiple of 4 bytes. For 10 pixels at 24 bpp, (240+31)/32*4 = 32
    // bytes, against 30 bytes of pixel data.
    const std::size_t stride = (static_cast<std::size_t>(l.width) * l.bpp + 31) / 32 * 4;
    std::string s(pixelOffset + stride * static_cast<std::size_t>(l.height), '\0');
    s[0] = 'B';
    s[1] = 'M';
    // A nonzero fileSizeField is written as given, even when it is wrong. Zero writes the real
    // length.
    put32(s, 2, l.fileSizeField ? l.fileSizeField : static_cast<std::uint32_t>(s.size()));
    put32(s, 10, static_cast<std::uint32_t>(pixelOffset));
    put32(s, 14, l.headerSize);
    if (core) {
        put16(s, 18, static_cast<std::uint32_t>(l.width));
        put16(s, 20, static_cast<std::uint32_t>(l.height));
        put16(s, 22, 1);
        put16(s, 24, static_cast<std::uint32_t>(l.bpp));
    } else {
        put32(s, 18, static_cast<std::uint32_t>(l.width));
        // A negative height marks rows stored top-down.
        put32(s, 22, static_cast<std::uint32_t>(l.topDown ? -l.height : l.height));
        put16(s, 26, 1);
        put16(s, 28, static_cast<std::uint32_t>(l.bpp));
        // Compression 3 selects bitfield masks, and 0 stores the pixels plainly.
        put32(s, 30, l.bitfields ? 3 : 0);
        if (l.bitfields) {
            // 16 bpp as 5-6-5, 32 bpp with the channels in an unusual order (blue high).
            const std::uint32_t r = l.bpp == 16 ? 0xF800 : 0x0000FF00;
            const std::uint32_t g = l.bpp == 16 ? 0x07E0 : 0x00FF0000;
            const std::uint32_t b = l.bpp == 16 ? 0x001F : 0xFF000000;
            const std::size_t at = 54;  // after a 40-byte header, or inside a V4/V5 one
            put32(s, at, r);
            put32(s, at + 4, g);
            put32(s, at + 8, b);
        }
    }
    for (int i = 0; i < colours; ++i) {
        const std::size_t at = paletteOffset + static_cast<std::size_t>(i) * (core ? 3 : 4);
        // Grey entries have equal blue, green and red, and the fourth byte of a 4-byte entry stays
        // zero.
        s[at] = s[at + 1] = s[at + 2] = static_cast<char>(grey(i, l.bpp));
    }
    for (std::int32_t y = 0; y < l.height; ++y) {
        // A bottom-up file stores the last picture row first.
        const std::int32_t fileRow = l.topDown ? y : l.height - 1 - y;
        const std::size_t base = pixelOffset + stride * static_cast<std::size_t>(fileRow);
        for (std::int32_t x = 0; x < l.width; ++x) {
            const Rgb p = pixel(x, y);
            switch (l.bpp) {
                case 1:
                case 4:
                case 8: {
                    // Indexed pixels use the low bits of red as the palette index, packed from the
                    // high bits of each byte. At 4 bpp, x=0 uses shift 4 and x=1 uses shift 0.
                    const int perByte = 8 / l.bpp;
                    const int shift = 8 - l.bpp * (x % perByte + 1);
                    s[base + x / perByte] = static_cast<char>(static_cast<std::uint8_t>(s[base + x / perByte]) |
                                                              ((p.r & ((1 << l.bpp) - 1)) << shift));
                    break;
                }
                case 16: {
                    // 5-6-5 when bitfields are set, otherwise 5-5-5 with the top bit zero.
                    const std::uint32_t v = l.bitfields ? ((p.r >> 3) << 11) | ((p.g >> 2) << 5) | (p.b >> 3)
                                                        : ((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3);
                    put16(s, base + x * 2, v);
                    break;
                }
                case 24:
                    // Each pixel is stored in blue, green, red order.
                    s[base + x * 3] = static_cast<char>(p.b);
                    s[base + x * 3 + 1] = static_cast<char>(p.g);
                    s[base + x * 3 + 2] = static_cast<char>(p.r);
                    break;
                case 32:
                    // These match the masks above: red in bits 8-15, green in 16-23, blue in
                    // 24-31. Without bitfields the layout is red, green, blue from bit 16 down,
                    // with the top byte set.
                    if (l.bitfields)
                        put32(s, base + x * 4, (std::uint32_t{p.b} << 24) | (std::uint32_t{p.g} << 16) | (std::uint32_t{p.r} << 8));
                    else
                        put32(s, base + x * 4, 0xAA000000u | (std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b);
                    break;
                default:
                    throw std::invalid_argument("bpp");
            }
        }
    }
    return s;
}

// Gives the colour a reader should recover. Indexed depths give the grey entry picked by red's low
// bits. 16-bit channels are widened by v*255/max, so 5-bit 16 gives 4080/31 = 131. Deeper pixels
// come back unchanged.
Rgb expectedPixel(const BmpLayout& l, Rgb p) {
    const auto scale = [](int v, int bits) { return static_cast<std::uint8_t>(v * 255 / ((1 << bits) - 1)); };
    switch (l.bpp) {
        case 1:
        case 4:
        case 8: {
            const std::uint8_t g = grey(p.r & ((1 << l.bpp) - 1), l.bpp);
            return {g, g, g};
        }
        case 16:
            if (l.bitfields) return {scale(p.r >> 3, 5), scale(p.g >> 2, 6), scale(p.b >> 3, 5)};
            return {scale(p.r >> 3, 5), scale(p.g >> 3, 5), scale(p.b >> 3, 5)};
        default:
            return p;
    }
}

namespace {

// base must stay the first member so that jpegFail can cast info->err back to this struct and
// reach jump.
struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Replaces libjpeg's error exit, which would otherwise end the process, with a jump back to the
// setjmp in decodeJpeg.
extern "C" void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

// Errors leave through longjmp, so the only return is true. Asking for RGB output makes libjpeg
// convert any other colour space.
bool decompress(jpeg_decompress_struct& info, std::FILE* in, DecodedPicture& out, std::vector<std::uint8_t>& row) {
    jpeg_stdio_src(&info, in);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = static_cast<std::int32_t>(info.output_width);
    out.height = static_cast<std::int32_t>(info.output_height);
    row.resize(static_cast<std::size_t>(out.width) * 3);
    out.pixels.reserve(static_cast<std::size_t>(out.width) * out.height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&info, &r, 1);
        for (std::int32_t x = 0; x < out.width; ++x) out.pixels.push_back({row[x * 3], row[x * 3 + 1], row[x * 3 + 2]});
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

// The simplified libpng API converts any PNG to 8-bit RGB. Row stride 0 means rows are packed.
DecodedPicture decodePng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("cannot read PNG " + path);
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) throw std::runtime_error("bad PNG " + path);
    DecodedPicture out;
    out.width = static_cast<std::int32_t>(image.width);
    out.height = static_cast<std::int32_t>(image.height);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) out.pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
    return out;
}

DecodedPicture decodeWebp(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[1 << 16];
    // Reads the whole file in 64 KiB chunks before decoding.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    int width = 0, height = 0;
    // The buffer is allocated by libwebp and is released with WebPFree after copying.
    std::uint8_t* rgb = WebPDecodeRGB(bytes.data(), bytes.size(), &width, &height);
    if (!rgb) throw std::runtime_error("bad WebP " + path);
    DecodedPicture out;
    out.width = width;
    out.height = height;
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height * 3; i += 3)
        out.pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
    WebPFree(rgb);
    return out;
}

DecodedPicture decodeJpeg(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!in) throw std::runtime_error("cannot open " + path);
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpegFail;
    DecodedPicture out;
    std::vector<std::uint8_t> row;
    // ok changes between setjmp and a possible longjmp, so it is volatile. A jump leaves it false.
    volatile bool ok = false;
    if (!setjmp(errors.jump)) {
        jpeg_create_decompress(&info);
        ok = decompress(info, in.get(), out, row);
    }
    // The decompressor is destroyed on both the normal path and the error path, and only then is
    // the failure reported.
    jpeg_destroy_decompress(&info);
    if (!ok) throw std::runtime_error("not a valid JPEG: " + path);
    return out;
}

DecodedPicture decodeGif(const std::string& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) throw std::runtime_error("cannot open GIF " + path);
    // DGifSlurp reads every frame, but only the first is used.
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
        DGifCloseFile(gif, &error);
        throw std::runtime_error("not a valid GIF: " + path);
    }
    const SavedImage& image = gif->SavedImages[0];
    // The frame's own colour map takes priority over the global one.
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    DecodedPicture out;
    // Width and height come from the logical screen, while the pixel count comes from the first
    // frame's descriptor.
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    out.colours = map ? map->ColorCount : 0;
    const std::size_t count = static_cast<std::size_t>(image.ImageDesc.Width) * image.ImageDesc.Height;
    for (std::size_t i = 0; i < count && map; ++i) {
        // The modulo keeps an index inside the colour map.
        const GifColorType c = map->Colors[image.RasterBits[i] % map->ColorCount];
        out.pixels.push_back({c.Red, c.Green, c.Blue});
    }
    DGifCloseFile(gif, &error);
    return out;
}

// Peak signal-to-noise ratio over all channels. An MSE of about 20.6 gives 10*log10(65025/20.6),
// about 35 dB, the threshold the tests use. Identical pictures return 99 instead of infinity.
double psnr(const DecodedPicture& a, const DecodedPicture& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        throw std::invalid_argument("pictures differ in size");
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const double dr = a.pixels[i].r - b.pixels[i].r;
        const double dg = a.pixels[i].g - b.pixels[i].g;
        const double db = a.pixels[i].b - b.pixels[i].b;
        sum += dr * dr + dg * dg + db * db;
    }
    const double mse = sum / (3.0 * static_cast<double>(a.pixels.size()));
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Pixels are stored row by row, in the same order the decoders produce.
DecodedPicture testPicture(std::int32_t width, std::int32_t height) {
    DecodedPicture p;
    p.width = width;
    p.height = height;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) p.pixels.push_back(testPixel(x, y, width, height));
    return p;
}

}  // namespace pictavo::test
