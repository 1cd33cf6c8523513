/*
 * Helpers for the office tests. One gives a test process its own office pipes and profile folder.
 * One reads a BMP, reporting its size and whether every pixel shares one colour. One lists
 * numbered slide pictures. The rest are thin wrappers that open a deck, save it and read its
 * title. The automation wrappers pass named arguments through the ObjectPtr call and get methods
 * and convert results with toObject or toText; none of them keeps state between calls.
 */
#include "office_test_support.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace pictavo::test {

using automation::NamedArg;
using automation::ObjectPtr;
using automation::Variant;

office::OfficeSettings privateOfficeSettings(const std::string& profileParent) {
    office::OfficeSettings s = office::officeSettingsFromEnvironment();
    // The pid keeps concurrent runs of the same binary (from other checkouts) apart.
    s.userPipe = "pictavo-test-user-" + std::to_string(getpid());
    // The own pipe differs from the user pipe only by name, so the two never refer to the same
    // socket.
    s.ownPipe = "pictavo-test-" + std::to_string(getpid());
    // profileParent is joined without a separator, so it must end in "/": "/tmp/x/" gives
    // "/tmp/x/office-profiles".
    s.profileRoot = profileParent + "office-profiles";
    return s;
}

namespace {
// Little-endian reads of header fields; the top byte is cast before its shift so that shifting
// into bit 31 is done in unsigned arithmetic.
std::uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
}  // namespace

Bitmap readBmp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 54 bytes is the 14-byte file header plus the 40-byte info header, and every field read below
    // lies inside them.
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') throw std::runtime_error(path + " is not a BMP");
    Bitmap bmp;
    bmp.declaredFileSize = le32(&data[2]);
    bmp.fileSize = data.size();
    // Where the pixel rows start, counted from the start of the file.
    std::uint32_t offset = le32(&data[10]);
    bmp.width = static_cast<int>(le32(&data[18]));
    int h = static_cast<int>(le32(&data[22]));
    // A negative height marks rows stored top-down; only the row count is needed here, so the sign
    // is dropped.
    bmp.height = h < 0 ? -h : h;
    int bits = le16(&data[28]);
    // A nonzero field at byte 30 means compressed pixels, which this reader refuses along with
    // every depth except 24 and 32 bits.
    if (le32(&data[30]) != 0 || (bits != 24 && bits != 32)) throw std::runtime_error(path + ": unexpected BMP layout");
    size_t bpp = bits / 8;
    // Rows are padded to a multiple of 4 bytes: width 3 at 24 bits is 9 bytes, stored as 12.
    size_t stride = (bmp.width * bpp + 3) & ~size_t{3};
    // The whole pixel array must lie inside the file before any row is read.
    if (offset + stride * bmp.height > data.size()) throw std::runtime_error(path + " is truncated");
    const unsigned char* first = &data[offset];
    // The first three bytes of each pixel are compared with the first pixel's, so a 32-bit file's
    // fourth byte never counts; the scan stops at the first difference.
    for (int y = 0; y < bmp.height && bmp.uniform; ++y) {
        const unsigned char* row = &data[offset + y * stride];
        for (int x = 0; x < bmp.width; ++x) {
            if (row[x * bpp] != first[0] || row[x * bpp + 1] != first[1] || row[x * bpp + 2] != first[2]) {
                bmp.uniform = false;
                break;
            }
        }
    }
    return bmp;
}

// Numbering starts at 1 and stops at the first missing number, so a gap hides every later picture:
// Slide1 and Slide3 give only Slide1.
std::vector<std::string> slidePictures(const std::string& folder, const std::string& ext) {
    std::vector<std::string> result;
    for (int i = 1;; ++i) {
        std::string file = folder + "/Slide" + std::to_string(i) + ext;
        if (!std::filesystem::exists(file)) break;
        result.push_back(file);
    }
    return result;
}

// The deck is opened without a window, and the Open call's result is returned as the presentation
// object.
ObjectPtr openDeck(const ObjectPtr& app, const std::string& path, bool readOnly) {
    auto presentations = app->get("Presentations").toObject();
    return presentations
        ->call("Open", {}, {NamedArg{"FileName", path}, NamedArg{"WithWindow", false}, NamedArg{"ReadOnly", readOnly}})
        .toObject();
}

void saveAs(const ObjectPtr& presentation, const std::string& file, int format) {
    // The format number goes to SaveAs unchanged; the header's default is 19.
    presentation->call("SaveAs", {}, {NamedArg{"FileName", file}, NamedArg{"FileFormat", format}});
}

std::string title(const ObjectPtr& presentation) {
    // Looks up the "title" entry of the built-in document properties, then reads its "value" as
    // text.
    return presentation->get("BuiltInDocumentProperties", {Variant("title")}).toObject()->get("value").toText();
}

}  // namespace pictavo::test
