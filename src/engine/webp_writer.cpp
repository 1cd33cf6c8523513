#include "engine/webp_writer.h"

#include "common/translate.h"

#include <webp/encode.h>

#include <cstdio>

#include "engine/image_file.h"

namespace pictavo::engine {

namespace {

/// libwebp's error codes, in its own words.
const char* webpReason(WebPEncodingError error) {
    switch (error) {
        case VP8_ENC_ERROR_OUT_OF_MEMORY: return "out of memory";
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "out of memory for the bitstream";
        case VP8_ENC_ERROR_NULL_PARAMETER: return "null parameter";
        case VP8_ENC_ERROR_INVALID_CONFIGURATION: return "invalid configuration";
        case VP8_ENC_ERROR_BAD_DIMENSION: return "bad picture dimension (at most 16383 x 16383)";
        case VP8_ENC_ERROR_PARTITION0_OVERFLOW: return "partition is bigger than 512k";
        case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "partition is bigger than 16M";
        case VP8_ENC_ERROR_BAD_WRITE: return "picture writer error";
        case VP8_ENC_ERROR_FILE_TOO_BIG: return "file is bigger than 4G";
        case VP8_ENC_ERROR_USER_ABORT: return "aborted";
        default: return "unknown error";
    }
}

/// The encoder hands its output over in pieces; they go straight to the file, so the encoded
/// picture is never held whole in memory.
extern "C" int writeToFile(const std::uint8_t* data, std::size_t size, const WebPPicture* picture) {
    auto* out = static_cast<std::FILE*>(picture->custom_ptr);
    return size == 0 || std::fwrite(data, 1, size, out) == size;
}

struct PictureFree {
    WebPPicture* picture;
    ~PictureFree() { WebPPictureFree(picture); }
};

}  // namespace

void writeWebpFile(Picture picture, const std::string& path, int quality) {
    ReplacingFile file(path);
    auto fail = [&](const char* reason) {
        throw ImageError(common::fillText(common::Tr("Can not write WebP picture %s: %s"), {path, reason}));
    };
    WebPConfig config;
    WebPPicture webp;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&webp)) fail("library version mismatch");
    PictureFree release{&webp};
    config.quality = static_cast<float>(quality);
    webp.width = picture.width();
    webp.height = picture.height();
    webp.writer = writeToFile;
    webp.custom_ptr = file.stream();
    if (picture.width() <= 0 || picture.height() <= 0 || picture.width() > WEBP_MAX_DIMENSION ||
        picture.height() > WEBP_MAX_DIMENSION)
        fail(webpReason(VP8_ENC_ERROR_BAD_DIMENSION));
    // Lossy coding works on YUV: converted straight from the RGB rows, no ARGB copy in between.
    if (!WebPPictureImportRGB(&webp, picture.row(0), static_cast<int>(picture.rowBytes())))
        fail(webpReason(webp.error_code));
    // The RGB rows are not needed while encoding: the peak stays near one picture, not two.
    picture = Picture();
    if (!WebPEncode(&config, &webp)) fail(webpReason(webp.error_code));
    file.commit();
}

}  // namespace pictavo::engine
