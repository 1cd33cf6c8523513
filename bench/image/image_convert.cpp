// One picture conversion per run, so the compare script can time it and measure its peak
// memory beside the peers:
//   image_convert bmp OUT.bmp WIDTH HEIGHT
//   image_convert jpg IN.bmp OUT.jpg WIDTH HEIGHT KEEP QUALITY
//   image_convert gif IN.bmp OUT.gif WIDTH HEIGHT KEEP
//   image_convert png IN.bmp OUT.png WIDTH HEIGHT KEEP QUALITY
//   image_convert webp IN.bmp OUT.webp WIDTH HEIGHT KEEP QUALITY
//   image_convert ppm IN.bmp OUT.ppm          (the same picture for peers that read no BMP)

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench_picture.h"
#include "engine/bmp_reader.h"
#include "engine/image_output.h"

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    auto number = [&](int i) { return static_cast<std::int32_t>(std::strtol(argv[i], nullptr, 10)); };
    try {
        if (mode == "bmp" && argc == 5) {
            pictavo::bench::writeBenchBmp(argv[2], number(3), number(4));
        } else if (mode == "jpg" && argc == 8) {
            pictavo::engine::SaveAsJpeg(argv[2], argv[3], number(4), number(5), number(6) != 0, number(7));
        } else if (mode == "gif" && argc == 7) {
            pictavo::engine::SaveAsGif(argv[2], argv[3], number(4), number(5), number(6) != 0);
        } else if (mode == "png" && argc == 8) {
            pictavo::engine::SaveAsPng(argv[2], argv[3], number(4), number(5), number(6) != 0, number(7));
        } else if (mode == "webp" && argc == 8) {
            pictavo::engine::SaveAsWebp(argv[2], argv[3], number(4), number(5), number(6) != 0, number(7));
        } else if (mode == "ppm" && argc == 4) {
            pictavo::bench::writePpm(pictavo::engine::readBmpFile(argv[2]), argv[3]);
        } else {
            std::fprintf(stderr, "usage: image_convert bmp|jpg|gif|png|webp|ppm ...\n");
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "image_convert: %s\n", e.what());
        return 1;
    }
    return 0;
}
