// wordcnv.dll: turns a dBASE or Lotus 1-2-3 file into an HTML table.
//
//   wordcnv.dll <source> <html> <import converter> <export converter>
//
// The two converter names are accepted for the caller's sake and not used: LibreOffice Calc
// does the work. An office the user keeps running on the well-known pipe does it when there is
// one; else the office program the user configured (PICTAVO_SOFFICE, else the installed one),
// started headless with a profile folder of its own so that it neither meets the user's office
// nor the office this program automates. Prints nothing on success; on
// failure prints a line containing "error" and exits with 1.

#include "common/private_temp.h"
#include "common/subprocess.h"
#include "common/text_file.h"
#include "common/trim.h"
#include "common/url_encode.h"
#include "office/impress_server.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A damaged file can make the office wait forever; nobody would see it here.
constexpr auto ConversionLimit = std::chrono::minutes(5);

struct Failure {
    std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw Failure{message}; }

/// Runs the office program on the source in the work folder; returns what it printed. Fails on a
/// start failure or timeout.
std::string runOffice(const std::string& program, const std::string& work, const std::string& source,
                      const std::string& outDir) {
    const std::string logFile = work + "office.log";
    const std::vector<std::string> argv = {
        program,
        "--headless",
        "--norestore",
        "--nologo",
        "--nolockcheck",
        "-env:UserInstallation=" + pictavo::fileUrl(work + "profile"),
        "--convert-to",
        "html:HTML (StarCalc)",
        "--outdir",
        outDir,
        // A URL keeps a name beginning with "-" or holding odd characters from being read as an option.
        pictavo::fileUrl(source),
    };
    std::optional<pictavo::Subprocess> office;
    try {
        // Its own process group, so a timeout ends the office's helper processes too.
        office.emplace(pictavo::Subprocess::spawn(argv, {.outputFile = logFile, .processGroup = 0}));
    } catch (const pictavo::SpawnError& e) {
        fail("can not start " + program + ": " + e.code().message());
    }
    if (!office->waitOrKill(ConversionLimit)) fail("the office did not finish converting " + source + " in time");
    return pictavo::readTextFile(logFile);
}

void convert(int argc, char** argv) {
    if (argc < 3) fail("usage: wordcnv.dll <source> <html> [<import converter> <export converter>]");
    std::error_code ec;
    const fs::path source = fs::absolute(argv[1], ec);
    const std::string html = argv[2];
    if (ec || !fs::is_regular_file(source, ec))
        fail("can not open source file " + std::string(argv[1]) + ": " + std::strerror(ENOENT));
    if (html.empty()) fail("no destination html file given");

    const pictavo::office::OfficeSettings settings = pictavo::office::officeSettingsFromEnvironment();
    // A warm office answers in a moment; starting one takes many seconds.
    fs::remove(html, ec);
    if (pictavo::office::convertToHtmlInUsersOffice(settings, source.string(), html)) return;

    const pictavo::ScopedTempFolder work("pictavo-wordcnv-");
    const fs::path outDir = work.path() + "out";
    const std::string printed = runOffice(settings.soffice, work.path(), source.string(), outDir.string());

    fs::path produced;
    for (const auto& entry : fs::directory_iterator(outDir, ec))
        if (entry.path().extension() == ".html") produced = entry.path();
    if (produced.empty()) {
        std::string reason = pictavo::trimBlanks(printed);
        fail("can not convert " + source.string() + " to html" + (reason.empty() ? "" : ": " + reason));
    }

    fs::rename(produced, html, ec);
    if (ec) {
        // Another file system: copy instead.
        ec.clear();
        fs::copy_file(produced, html, fs::copy_options::overwrite_existing, ec);
        if (ec) fail("can not write " + html + ": " + ec.message());
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        convert(argc, argv);
        return 0;
    } catch (const Failure& failure) {
        std::printf("wordcnv error: %s\n", failure.message.c_str());
    } catch (const std::exception& e) {
        std::printf("wordcnv error: %s\n", e.what());
    }
    std::fflush(stdout);
    return 1;
}
