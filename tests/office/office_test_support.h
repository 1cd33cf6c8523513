#pragma once

#include "engine/automation.h"
#include "office/impress_server.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pictavo::test {

/// Settings for an office private to this test process: its own pipe and profile.
office::OfficeSettings privateOfficeSettings(const std::string& profileParent);

struct Bitmap {
    int width = 0;
    int height = 0;
    /// True when every pixel has the same colour.
    bool uniform = true;
    /// The file size the header names, and the real one.
    std::uint32_t declaredFileSize = 0;
    std::size_t fileSize = 0;
};
/// Reads the header and pixels of an uncompressed 24- or 32-bit BMP; raises on anything else.
Bitmap readBmp(const std::string& path);

/// Slide1.bmp, Slide2.bmp ... present in folder, in number order.
std::vector<std::string> slidePictures(const std::string& folder, const std::string& ext = ".bmp");

automation::ObjectPtr openDeck(const automation::ObjectPtr& app, const std::string& path, bool readOnly);
void saveAs(const automation::ObjectPtr& presentation, const std::string& file, int format = 19);
std::string title(const automation::ObjectPtr& presentation);

}  // namespace pictavo::test
