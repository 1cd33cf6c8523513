/*
 * Locates the external converter program and runs it to turn a dBASE or Lotus source into HTML.
 * The outcome is judged from the program's captured output and from whether the HTML file
 * appeared. Each failure comes back as text, including exceptions from the file system and from
 * RunAndCapture.
 */
#include "engine/text_converter.h"

#include "common/translate.h"
#include "common/paths.h"
#include "common/private_temp.h"
#include "common/state_folders.h"
#include "common/trim.h"
#include "engine/run_and_capture.h"

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pictavo::engine {

namespace {

// Replaces only the first "%s"; a format without one comes back unchanged.
std::string fill(const std::string& format, const std::string& value) {
    std::string result = format;
    if (auto at = result.find("%s"); at != std::string::npos) result.replace(at, 2, value);
    return result;
}

}  // namespace

std::string TempConverterFolder() {
    std::error_code ec;
    fs::create_directories(systemTempFolder(), ec);
    return privateTempFolder("~Pictavo");
}

std::string TempConverterPath(const std::string& path) { return TempConverterFolder() + paths::fileName(path); }

std::string ConverterProgramIn(const std::string& folder) {
    return paths::withTrailingSeparator(folder) + ConverterProgramName;
}

std::string LocateConverterProgram(const std::string& executableFolder) {
    const std::string beside = ConverterProgramIn(executableFolder);
    // F_OK checks only that the file exists, not that it can be run.
    if (::access(beside.c_str(), F_OK) == 0) return beside;
    return ConverterProgramIn(paths::withTrailingSeparator(executableFolder) + "../lib/pictavo");
}

std::string LocateConverterProgram() { return LocateConverterProgram(executableFolder()); }

std::string ConvertTextSource(const std::string& source, const std::string& html, const TextConverterSetup& setup) {
    try {
        // Removing an older HTML file first means that its existence afterwards shows this run
        // made it; a removal failure throws and is returned as text.
        fs::remove(html);
        const std::string output =
            RunAndCapture({setup.converterProgram.empty() ? LocateConverterProgram() : setup.converterProgram, source,
                           html, "LOTUS32.CNV", "html32.cnv"},
                          setup.pump);
        // Output containing "error" counts as a failure even when the HTML file was made.
        if (output.find("error") != std::string::npos) return trimBlanks(output);
        if (fs::exists(html)) return {};
        if (output.empty()) {
            const std::string format = N_("call word conversion dll error, can't create destination html file=%s");
            return fill(common::Tr(format), html);
        }
        // Output with no HTML file is itself the error text.
        return output;
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace pictavo::engine
