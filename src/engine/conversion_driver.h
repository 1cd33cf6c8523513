#pragma once

// Converts one document through the presentation program: open it there, have it export one BMP
// picture per slide into a private work folder, post-process the pictures, move them into the
// export folder and report an error text.

#include "common/clock.h"
#include "common/translate.h"
#include "common/ui_host.h"
#include "engine/automation.h"
#include "engine/automation_host.h"
#include "engine/file_system.h"
#include "engine/image_output.h"
#include "engine/open_watchdog.h"
#include "engine/result_file.h"
#include "engine/text_converter.h"

#include <functional>
#include <memory>
#include <string>

namespace pictavo::engine {

/// The program file name of the presentation program's process, whose dialog boxes the
/// watchdog answers while a document opens.
inline constexpr const char* PresentationProcessName = "soffice.bin";

// The original program's wording, kept: existing catalogs translate this very text.
inline constexpr const char* FolderMissingMessage = N_("%s directory do not exist");

/// The driver's collaborators beyond the host. Each one left empty is the real one, owned by the
/// driver; the others must outlive it.
struct DriverParts {
    FileSystem* files = nullptr;
    const Clock* clock = nullptr;
    ImageOutput* images = nullptr;
    TextConverter* textConverter = nullptr;
    /// The real one answers dialogs in the headless window system, which never shows any.
    WatchdogFactory* watchdogs = nullptr;
};

/// The first run of decimal digits in a version text as a number; -1 when there is none.
int MajorVersion(const std::string& versionText);

class ConversionDriver {
public:
    ConversionDriver(const automation::ServerRegistry& registry, MessagePump& pump, UserPrompt& prompt,
                     DriverParts parts = {});
    ~ConversionDriver();
    ConversionDriver(const ConversionDriver&) = delete;
    ConversionDriver& operator=(const ConversionDriver&) = delete;

    /// The image options of the following conversions; the job hands them over before every
    /// batch and watch conversion.
    void SetImageSettings(const ImageSettings& settings) { imageSettings_ = settings; }

    bool EnsureHost(bool visible, std::string& errorText) { return host_.EnsureHost(visible, errorText); }
    void ReleaseHost() { host_.ReleaseHost(); }
    AutomationHost& host() { return host_; }

    /// Converts source into the pictures of destination; true on success, else errorText says why.
    /// Raises for a delimiter or format code that is not a whole number, and when the host fails to
    /// tell its version right after it was found available.
    bool ConvertDocument(const std::string& sourcePath, const std::string& destinationPath,
                         const std::string& formatCode, const std::string& options, std::string& errorText);

    /// The last step of a conversion split in two: writes the pictures in their format, moves them
    /// into the export folder and writes the result line; true on success, else the error text
    /// says why. It touches no host.
    using FinishStep = std::function<bool(std::string& errorText)>;
    /// ConvertDocument up to the closed document, so that the host can take the next one while
    /// the returned step runs, on another thread if need be. Raises as ConvertDocument does.
    FinishStep ExportDocument(const std::string& sourcePath, const std::string& destinationPath,
                              const std::string& formatCode, const std::string& options);

    /// The bracket copy made by the last conversion (empty when none was needed); for tests and logs.
    const std::string& lastBracketCopy() const { return lastBracketCopy_; }

private:
    struct Conversion;
    class OwnParts;

    bool workOnBracketFreeName(Conversion& c, const std::string& source);
    std::string makeBracketCopy(const std::string& source, const std::string& target);
    bool checkDestinationFolder(const std::string& destination, std::string& errorText) const;
    bool prepareTextSource(Conversion& c);
    void readOptions(Conversion& c, const std::string& options) const;
    bool openDocumentGuarded(Conversion& c);
    bool hostAnswers(const Conversion& c) const;
    void giveUntitledItsFileName(const Conversion& c) const;
    bool exportPictures(Conversion& c);
    /// Runs the conversion up to the closed document; finishPictures does the rest.
    bool convert(Conversion& c, const std::string& sourcePath, const std::string& formatCode,
                 const std::string& options);
    bool finishPictures(Conversion& c);
    void placePictures(Conversion& c, const std::vector<std::string>& finished);
    bool runPluginMacro(Conversion& c, const char* procedure);
    bool runPluginBefore(Conversion& c);
    bool saveAsPictures(Conversion& c);
    bool runPluginAfter(Conversion& c);
    bool writeResult(Conversion& c);
    void removeTemporarySource(const Conversion& c) const;
    void writeFailureLine(const Conversion& c, const std::string& reason);
    void writeResultLine(const std::string& destination, const std::string& line);

    AutomationHost host_;
    MessagePump& pump_;
    UserPrompt& prompt_;
    std::unique_ptr<OwnParts> own_;
    FileSystem& files_;
    const Clock& clock_;
    ImageOutput& images_;
    TextConverter& textConverter_;
    WatchdogFactory& watchdogs_;
    ImageSettings imageSettings_;
    std::string lastBracketCopy_;
    /// The program's server, told about pump_ for as long as this driver lives, so that a stop
    /// request also ends a call that hangs; none when the program is not registered.
    automation::Server* stopWatched_ = nullptr;
};

}  // namespace pictavo::engine
