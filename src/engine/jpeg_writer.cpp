#include "engine/jpeg_writer.h"

#include "common/translate.h"

#include <csetjmp>
#include <cstdio>

// jpeglib.h needs the size_t and FILE declarations before it.
#include <jerror.h>
#include <jpeglib.h>

#include "engine/image_file.h"

namespace pictavo::engine {

namespace {

/// libjpeg calls error_exit on any failure and must not return; it jumps back to the one
/// setjmp in compress(), which holds no objects with destructors, and we raise from there.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void onJpegError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

/// Warnings are not worth a line on standard error.
extern "C" void onJpegMessage(j_common_ptr, int) {}

class Compressor {
public:
    Compressor() {
        info_.err = jpeg_std_error(&errors_.base);
        errors_.base.error_exit = onJpegError;
        errors_.base.emit_message = onJpegMessage;
        errors_.message[0] = '\0';
    }
    ~Compressor() {
        jpeg_destroy_compress(&info_);  // safe on a zeroed object too
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    /// False when libjpeg failed; message() then says why.
    bool compress(std::FILE* out, const Picture& picture, int quality) {
        if (setjmp(errors_.jump)) return false;
        jpeg_create_compress(&info_);
        jpeg_stdio_dest(&info_, out);
        info_.image_width = static_cast<JDIMENSION>(picture.width());
        info_.image_height = static_cast<JDIMENSION>(picture.height());
        info_.input_components = 3;
        info_.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info_);
        jpeg_set_quality(&info_, quality, TRUE);
        jpeg_start_compress(&info_, TRUE);
        constexpr int Batch = 16;
        JSAMPROW rows[Batch];
        while (info_.next_scanline < info_.image_height) {
            int count = 0;
            for (; count < Batch && info_.next_scanline + count < info_.image_height; ++count)
                rows[count] = const_cast<JSAMPROW>(picture.row(static_cast<std::int32_t>(info_.next_scanline) + count));
            jpeg_write_scanlines(&info_, rows, static_cast<JDIMENSION>(count));
        }
        jpeg_finish_compress(&info_);
        return true;
    }

    const char* message() const { return errors_.message; }

private:
    jpeg_compress_struct info_{};
    ErrorManager errors_{};
};

}  // namespace

void writeJpegFile(const Picture& picture, const std::string& path, int quality) {
    ReplacingFile file(path);
    Compressor compressor;
    if (!compressor.compress(file.stream(), picture, quality))
        throw ImageError(common::fillText(common::Tr("Can not write JPEG picture %s: %s"), {path, compressor.message()}));
    file.commit();
}

}  // namespace pictavo::engine
