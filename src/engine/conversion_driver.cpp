#include "engine/conversion_engine.h"

#include "common/ascii_case.h"

#include "common/paths.h"
#include "common/state_folders.h"
#include "common/strict_int.h"
#include "common/version.h"
#include "engine/conversion_request.h"
#include "engine/plugin_macro.h"
#include "engine/process_finder.h"
#include "engine/send_key_thread.h"
#include "engine/text_converter.h"
#include "engine/window_system.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pictavo::engine {

using automation::NamedArg;
using automation::ObjectPtr;
using automation::Variant;

namespace {

std::string trimBlanks(const std::string& s) {
    size_t begin = 0, end = s.size();
    while (begin < end && static_cast<unsigned char>(s[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(s[end - 1]) <= ' ') --end;
    return s.substr(begin, end - begin);
}

/// Brackets in a file name upset the presentation program. Only the name changes: a folder
/// named with brackets is a real folder, and its bracket-free twin does not exist.
std::string substituteBrackets(std::string s) {
    const auto name = s.begin() + static_cast<std::ptrdiff_t>(s.rfind('/') + 1);  // npos + 1 is 0
    std::replace(name, s.end(), '[', '(');
    std::replace(name, s.end(), ']', ')');
    return s;
}

bool pathExists(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

/// The substituted name when it is free, else "name (2).ext", "name (3).ext", ... so that a file
/// the user already has under the substituted name is neither replaced nor deleted.
std::string freeCopyName(const std::string& wanted) {
    if (!pathExists(wanted)) return wanted;
    std::string ext = paths::extensionOf(wanted);
    std::string stem = wanted.substr(0, wanted.size() - ext.size());
    for (int n = 2;; ++n) {
        std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
        if (!pathExists(candidate)) return candidate;
    }
}

std::string localTimeOfDay() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
    return buf;
}

void closeIgnoringFailure(const ObjectPtr& document) {
    try {
        if (document) document->call("Close");
    } catch (const std::exception&) {
    }
}

class SendKeyWatchdog : public OpenWatchdog {
public:
    // No pump: the watchdog thread must not touch the interface's objects, and a shutdown
    // cannot be processed while the guarded call blocks the interface thread anyway.
    SendKeyWatchdog(WindowSystem& windows, ProcessTable& processes) : thread_(windows, processes, nullptr) {}
    void Arm(const std::string& windowProcess, const std::string& windowText, const std::string& ownerProcess,
             const std::string& ownerText, const std::string& macro, std::int64_t timeLimitMs) override {
        thread_.Arm(windowProcess, windowText, ownerProcess, ownerText, macro, timeLimitMs);
    }
    void Disarm() override { thread_.Disarm(); }

private:
    TThreadSendKey thread_;
};

/// Deletes a file made for one conversion when the conversion ends, however it ends.
struct RemoveOnExit {
    std::string path;
    ~RemoveOnExit() {
        if (path.empty()) return;
        std::error_code ec;
        fs::remove(path, ec);
    }
};

}  // namespace

CopyOutcome CopyFileExclusive(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (fs::copy_file(from, to, fs::copy_options::none, ec)) return CopyOutcome::Copied;
    if (ec == std::errc::device_or_resource_busy || ec == std::errc::text_file_busy) return CopyOutcome::SharingViolation;
    if (ec != std::errc::file_exists) {
        // A copy that broke off half-way is ours to remove; a file that was there already is not.
        std::error_code ignored;
        fs::remove(to, ignored);
    }
    return CopyOutcome::Failed;
}

int MajorVersion(const std::string& versionText) {
    auto first = std::find_if(versionText.begin(), versionText.end(),
                              [](unsigned char c) { return std::isdigit(c); });
    if (first == versionText.end()) return -1;
    long long value = 0;
    for (auto it = first; it != versionText.end() && std::isdigit(static_cast<unsigned char>(*it)); ++it)
        value = std::min<long long>(value * 10 + (*it - '0'), INT_MAX);
    return static_cast<int>(value);
}

std::string ResultFilePath(const std::string& destination) {
    return paths::changeExtension(destination, "") + paths::Separator +
           paths::fileName(paths::changeExtension(destination, ".log"));
}

ConversionEngine::~ConversionEngine() = default;

ConversionEngine::ConversionEngine(const automation::ServerRegistry& registry, MessagePump& pump, UserPrompt& prompt,
                                   EngineParts parts)
    : host_(registry, parts.translate), pump_(pump), prompt_(prompt), parts_(std::move(parts)) {
    if (!parts_.copyFile) parts_.copyFile = CopyFileExclusive;
    if (!parts_.sleep) parts_.sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
    if (!parts_.timeOfDay) parts_.timeOfDay = localTimeOfDay;
    if (!parts_.windows) {
        ownWindows_ = std::make_unique<HeadlessWindowSystem>();
        parts_.windows = ownWindows_.get();
    }
    if (!parts_.processes) {
        ownProcesses_ = std::make_unique<ProcProcessTable>();
        parts_.processes = ownProcesses_.get();
    }
    if (!parts_.makeWatchdog) {
        parts_.makeWatchdog = [this]() -> std::unique_ptr<OpenWatchdog> {
            return std::make_unique<SendKeyWatchdog>(*parts_.windows, *parts_.processes);
        };
    }
    if (!parts_.convertExportedPictures) {
        parts_.convertExportedPictures = [this](const std::string& destination) {
            ConvertExportedPictures(destination, imageSettings_);
        };
    }
    if (!parts_.tempConverterPath) parts_.tempConverterPath = [](const std::string& path) { return TempConverterPath(path); };
    if (!parts_.convertTextSource) {
        parts_.convertTextSource = [this](const std::string& source, const std::string& html) {
            return ConvertTextSource(source, html, TextConverterSetup{{}, &pump_, parts_.translate});
        };
    }
    if (!parts_.pluginFolders) {
        parts_.pluginFolders = [] {
            std::vector<std::string> folders;
            try {
                folders.push_back(stateFolder());
            } catch (const std::exception&) {
                // No state folder: the resource folder's sample is all there is.
            }
            folders.push_back(resourceFolder());
            return folders;
        };
    }
}

void ConversionEngine::writeResultLine(const std::string& destination, const std::string& line) {
    // Export folders may lie in folders others can write to: never follow a planted link.
    int fd = ::open(ResultFilePath(destination).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return;  // no export folder yet: nothing to write into
    int failure = 0;
    for (size_t done = 0; done < line.size();) {
        ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
    if (failure != 0) prompt_.showMessage(ProgramName, std::strerror(failure), MessageIcon::None);
}

std::string ConversionEngine::makeBracketCopy(const std::string& source, const std::string& substituted) {
    std::string target = freeCopyName(substituted);
    for (;;) {
        CopyOutcome outcome = parts_.copyFile(source, target);
        if (outcome == CopyOutcome::Copied) {
            lastBracketCopy_ = target;
            return target;
        }
        if (outcome != CopyOutcome::SharingViolation || pump_.shuttingDown()) return target;
        parts_.sleep(std::chrono::milliseconds(1000));
        // The shutdown request arrives through the message queue; let it in while waiting.
        pump_.processPendingMessages();
    }
}

bool ConversionEngine::ConvertDocument(const std::string& sourcePath, const std::string& destinationPath,
                                       const std::string& formatCode, const std::string& options,
                                       std::string& errorText) {
    // 1. Square brackets upset the presentation program: work on a copy with parentheses.
    lastBracketCopy_.clear();
    std::string source = trimBlanks(sourcePath);
    std::string destination = substituteBrackets(destinationPath);
    RemoveOnExit bracketCopy;
    if (std::string substituted = substituteBrackets(source); substituted != source) {
        std::string copy = makeBracketCopy(source, substituted);
        if (!lastBracketCopy_.empty()) bracketCopy.path = lastBracketCopy_;
        source = copy;
    }

    // 2-3.
    pump_.processPendingMessages();
    errorText.clear();
    bool result = false;
    const std::string requested = source;
    std::string working = requested;
    const std::string sourceExt = lowerAscii(paths::extensionOf(requested));

    // 4. A missing destination folder fails before the host is touched.
    std::string folder = paths::withoutTrailingSeparator(paths::folderOf(destination));
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        errorText = fillText(tr(FolderMissingMessage), {folder});
        return false;
    }

    // 5.
    if (!host_.EnsureHost(false, errorText)) return false;
    const ObjectPtr app = host_.host();

    // 6. An exception here leaves the driver: the host vanished right after it answered.
    const int hostVersion = MajorVersion(app->get("Version").toText());

    // 7. The program always exports BMP; the image output makes JPG or GIF of them.
    std::string code = formatCode;
    if (code == "17" || code == "16") code = "19";
    const int fileFormat = StrToInt(code);

    // 8.
    bool workingIsTemp = false;
    static const char* const textSources[] = {".dbf", ".wk1", ".wk2", ".wk3", ".wk4"};
    if (hostVersion >= 12 && std::find(std::begin(textSources), std::end(textSources), sourceExt) != std::end(textSources)) {
        std::string html = parts_.tempConverterPath(paths::changeExtension(requested, ".htm"));
        errorText = parts_.convertTextSource(requested, html);
        if (!errorText.empty()) return false;
        working = html;
        workingIsTemp = true;
    }

    // 9-10.
    // The delimiter changes nothing here, but a block that carries a non-number is refused.
    if (std::string delimiter = OptionValue(options, option_key::TextDelimit); !delimiter.empty())
        StrToInt(delimiter);
    const bool plugin = OptionFlag(options, option_key::RunPlugin);
    const bool pluginSave = OptionFlag(options, option_key::RunPluginSave);
    const bool differs = lowerAscii(working) != lowerAscii(destination);
    const bool readOnly = differs && !pluginSave;

    auto failureLine = [&](const std::string& reason) {
        writeResultLine(destination, fillText(tr(ResultFailureLine), {parts_.timeOfDay(), working, destination, reason}));
    };

    // 11. A dialog box during the open would block the call forever; the watchdog answers it.
    ObjectPtr document;
    {
        std::unique_ptr<OpenWatchdog> watchdog = parts_.makeWatchdog();
        if (watchdog) watchdog->Arm("", "32770", PresentationProcessName, "", "button#2", 60000);
        try {
            ObjectPtr presentations = app->get("Presentations").toObject();
            document = presentations
                           ->call("Open", {},
                                  {NamedArg{"FileName", working}, NamedArg{"WithWindow", false},
                                   NamedArg{"ReadOnly", readOnly}})
                           .toObject();
            if (watchdog) watchdog->Disarm();
        } catch (const std::exception& e) {
            if (watchdog) watchdog->Disarm();
            errorText = e.what();
            failureLine(errorText);
            pump_.processPendingMessages();
            host_.ReleaseHost();
            return false;
        }
    }

    // 12. Exports carry the title; an untitled presentation gets its file name. Failures do not matter.
    try {
        Variant title = document->get("BuiltInDocumentProperties", {Variant("title")}).toObject()->get("value");
        if (title.toText().empty())
            document->get("BuiltInDocumentProperties", {Variant("title")})
                .toObject()
                ->put("value", Variant(paths::fileName(requested)));
    } catch (const std::exception&) {
    }

    // 13.
    pump_.processPendingMessages();

    // 14-16.
    const std::string moduleFile = plugin ? PluginModuleFile(parts_.pluginFolders()) : std::string();
    try {
        if (differs) {
            std::error_code removeError;
            fs::remove(destination, removeError);
            if (removeError) throw std::system_error(removeError, "Can not delete " + destination);
        }
        // A failing macro ends the conversion with its text; the document is closed, not exported.
        auto runMacro = [&](const char* name) {
            errorText = RunPluginMacro(app, document, name, moduleFile, parts_.translate);
            if (errorText.empty()) return true;
            document->call("Close");
            return false;
        };
        if (plugin) {
            if (!runMacro("BeforeConversion")) return false;
            if (!readOnly) document->call("Save");
        }

        try {
            document->call("SaveAs", {}, {NamedArg{"FileName", destination}, NamedArg{"FileFormat", fileFormat}});
        } catch (const std::exception& e) {
            errorText = e.what();
            document->call("Close");
            return false;
        }
        if (plugin && !runMacro("AfterConversion")) return false;

        pump_.processPendingMessages();
        document->call("Close");
        parts_.convertExportedPictures(destination);
    } catch (const std::exception& e) {
        closeIgnoringFailure(document);
        errorText = e.what();
        failureLine(errorText);
        return false;
    }

    // 17.
    pump_.processPendingMessages();
    if (errorText.empty()) {
        result = true;
        writeResultLine(destination, fillText(tr(ResultSuccessLine), {parts_.timeOfDay(), working, destination}));
    }

    // 18.
    if (workingIsTemp) {
        std::error_code ignored;
        fs::remove(working, ignored);
    }
    return result;
}

}  // namespace pictavo::engine
