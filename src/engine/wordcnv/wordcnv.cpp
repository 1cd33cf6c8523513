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

#include "common/trim.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/office_program.h"

#if PICTAVO_HAVE_OFFICE
#include "office/impress_server.h"
#endif

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A damaged file can make the office wait forever; nobody would see it here.
constexpr auto ConversionLimit = std::chrono::minutes(5);

struct Failure {
    std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw Failure{message}; }

std::string fileUrl(const std::string& absolutePath) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : absolutePath) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

/// A private work folder removed on every way out of main.
struct WorkFolder {
    fs::path path;
    WorkFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/pictavo-wordcnv-XXXXXX";
        if (!::mkdtemp(pattern.data())) fail(std::string("can not create a work folder: ") + std::strerror(errno));
        path = pattern;
    }
    ~WorkFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

/// Runs the office on the source; returns what it printed. Fails on a start failure or timeout.
std::string runOffice(const fs::path& work, const std::string& source, const fs::path& outDir) {
    const std::string logFile = (work / "office.log").string();
    const std::string program = pictavo::engine::ConfiguredOfficeProgram(PICTAVO_LO_PROGRAM_DIR "/soffice");
    const std::vector<std::string> argv = {
        program,
        "--headless",
        "--norestore",
        "--nologo",
        "--nolockcheck",
        "-env:UserInstallation=" + fileUrl((work / "profile").string()),
        "--convert-to",
        "html:HTML (StarCalc)",
        "--outdir",
        outDir.string(),
        // A URL keeps a name beginning with "-" or holding odd characters from being read as an option.
        fileUrl(source),
    };
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so a timeout can end the office's helper processes too.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) fail("can not start " + program + ": " + std::strerror(error));

    const auto deadline = std::chrono::steady_clock::now() + ConversionLimit;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            fail("the office did not finish converting " + source + " in time");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream log(logFile);
    std::ostringstream text;
    text << log.rdbuf();
    return text.str();
}

void convert(int argc, char** argv) {
    if (argc < 3) fail("usage: wordcnv.dll <source> <html> [<import converter> <export converter>]");
    std::error_code ec;
    const fs::path source = fs::absolute(argv[1], ec);
    const std::string html = argv[2];
    if (ec || !fs::is_regular_file(source, ec))
        fail("can not open source file " + std::string(argv[1]) + ": " + std::strerror(ENOENT));
    if (html.empty()) fail("no destination html file given");

#if PICTAVO_HAVE_OFFICE
    // A warm office answers in a moment; starting one takes many seconds.
    fs::remove(html, ec);
    if (pictavo::office::convertToHtmlInUsersOffice(pictavo::office::officeSettingsFromEnvironment(), source.string(),
                                                    html))
        return;
#endif

    WorkFolder work;
    const fs::path outDir = work.path / "out";
    const std::string printed = runOffice(work.path, source.string(), outDir);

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
