#pragma once

// Converts one document through the presentation program: open it there, have it export one BMP
// picture per slide into the export folder, post-process the pictures and report an error text.

#include "common/ui_host.h"
#include "engine/automation.h"
#include "engine/automation_host.h"
#include "engine/image_output.h"
#include "engine/message_text.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pictavo::engine {

class WindowSystem;
class ProcessTable;

/// The program file name of the presentation program's process, whose dialog boxes the
/// watchdog answers while a document opens.
inline constexpr const char* PresentationProcessName = "soffice.bin";

inline constexpr const char* FolderMissingMessage = "%s directory do not exist";
inline constexpr const char* ResultSuccessLine = "%s        successfully convert %s to %s";
inline constexpr const char* ResultFailureLine = "%s        can not convert %s to %s, Error Reason is %s";

/// The dialog watchdog as the driver uses it around the open.
class OpenWatchdog {
public:
    virtual ~OpenWatchdog() = default;
    virtual void Arm(const std::string& windowProcess, const std::string& windowText, const std::string& ownerProcess,
                     const std::string& ownerText, const std::string& macro, std::int64_t timeLimitMs) = 0;
    virtual void Disarm() = 0;
};

enum class CopyOutcome { Copied, SharingViolation, Failed };

/// The engine's collaborators beyond the host; each has a working default where one exists.
struct EngineParts {
    /// Turns the exported BMP pictures of a destination into the requested format; raises on
    /// failure. Default: ConvertExportedPictures with the engine's image settings.
    std::function<void(const std::string& destination)> convertExportedPictures;
    /// A fresh, unarmed watchdog. Default: a TThreadSendKey over windows and processes.
    std::function<std::unique_ptr<OpenWatchdog>()> makeWatchdog;
    /// What the default watchdog looks at; default: the headless window system and /proc.
    WindowSystem* windows = nullptr;
    ProcessTable* processes = nullptr;
    /// Converts a dBASE or Lotus source to HTML; returns the error text, empty on success.
    /// Default: ConvertTextSource with the converter program found beside the program.
    std::function<std::string(const std::string& source, const std::string& html)> convertTextSource;
    /// The path in the converter's temporary folder for a file name (the folder is created).
    /// Default: TempConverterPath.
    std::function<std::string(const std::string& path)> tempConverterPath;
    /// Folders searched for "plugin.bas", each with its trailing "/", in order; default: the
    /// state folder, then the resource folder.
    std::function<std::vector<std::string>()> pluginFolders;
    /// Copies a file to a path that must not exist yet; default: the file system.
    std::function<CopyOutcome(const std::string& from, const std::string& to)> copyFile;
    /// Waits between copy attempts; default: the thread sleeps.
    std::function<void(std::chrono::milliseconds)> sleep;
    /// The current time as "hh:nn:ss"; default: the local clock.
    std::function<std::string()> timeOfDay;
    Translate translate;
};

/// The file system's copy, refusing to replace an existing file; "in use" only when the system
/// reports the file busy.
CopyOutcome CopyFileExclusive(const std::string& from, const std::string& to);

/// The first run of decimal digits in a version text as a number; -1 when there is none.
int MajorVersion(const std::string& versionText);

/// The result file of a conversion: the export folder, then the destination's name with ".log".
std::string ResultFilePath(const std::string& destination);

class ConversionEngine {
public:
    ConversionEngine(const automation::ServerRegistry& registry, MessagePump& pump, UserPrompt& prompt,
                     EngineParts parts = {});
    ~ConversionEngine();
    ConversionEngine(const ConversionEngine&) = delete;
    ConversionEngine& operator=(const ConversionEngine&) = delete;

    /// The image options of the following conversions; the job hands them over before every
    /// batch and watch conversion.
    void SetImageSettings(const ImageSettings& settings) { imageSettings_ = settings; }
    const ImageSettings& imageSettings() const { return imageSettings_; }

    bool EnsureHost(bool visible, std::string& errorText) { return host_.EnsureHost(visible, errorText); }
    void ReleaseHost() { host_.ReleaseHost(); }
    AutomationHost& host() { return host_; }

    /// Converts source into the pictures of destination; true on success, else errorText says why.
    /// Raises for a delimiter or format code that is not a whole number, and when the host fails to
    /// tell its version right after it was found available.
    bool ConvertDocument(const std::string& sourcePath, const std::string& destinationPath,
                         const std::string& formatCode, const std::string& options, std::string& errorText);

    /// The bracket copy made by the last conversion (empty when none was needed); for tests and logs.
    const std::string& lastBracketCopy() const { return lastBracketCopy_; }

    EngineParts& parts() { return parts_; }

private:
    std::string tr(const std::string& english) const { return translated(parts_.translate, english); }
    void writeResultLine(const std::string& destination, const std::string& line);
    std::string makeBracketCopy(const std::string& source, const std::string& substituted);

    AutomationHost host_;
    MessagePump& pump_;
    UserPrompt& prompt_;
    EngineParts parts_;
    ImageSettings imageSettings_;
    std::unique_ptr<WindowSystem> ownWindows_;
    std::unique_ptr<ProcessTable> ownProcesses_;
    std::string lastBracketCopy_;
};

}  // namespace pictavo::engine
