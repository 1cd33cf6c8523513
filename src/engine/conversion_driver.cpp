#include "engine/conversion_driver.h"

#include "common/ascii_case.h"
#include "common/paths.h"
#include "common/strict_int.h"
#include "common/trim.h"
#include "common/version.h"
#include "engine/conversion_request.h"
#include "engine/export_folder.h"
#include "engine/plugin_macro.h"
#include "engine/process_finder.h"
#include "engine/window_system.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace pictavo::engine {

using automation::NamedArg;
using automation::ObjectPtr;
using automation::Variant;
using common::fillText;
using common::Tr;

namespace {

/// Brackets in a file name upset the presentation program. Only the name changes: a folder
/// named with brackets is a real folder, and its bracket-free twin does not exist.
std::string substituteBrackets(std::string s) {
    const auto name = s.begin() + static_cast<std::ptrdiff_t>(s.rfind('/') + 1);  // npos + 1 is 0
    std::replace(name, s.end(), '[', '(');
    std::replace(name, s.end(), ']', ')');
    return s;
}

/// True when text is UTF-8 throughout: the program passes names as Unicode and cannot name a file
/// whose name has bytes that form no character.
bool validUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        std::size_t need = 0;
        std::uint32_t cp = 0, min = 0;
        if (b0 < 0x80) { ++i; continue; }
        if (b0 >= 0xC2 && b0 <= 0xDF) { need = 1; cp = b0 & 0x1F; min = 0x80; }
        else if (b0 >= 0xE0 && b0 <= 0xEF) { need = 2; cp = b0 & 0x0F; min = 0x800; }
        else if (b0 >= 0xF0 && b0 <= 0xF4) { need = 3; cp = b0 & 0x07; min = 0x10000; }
        else return false;
        if (i + need >= text.size()) return false;
        for (std::size_t k = 1; k <= need; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += need + 1;
    }
    return true;
}

/// A name the program can take: every byte of a broken UTF-8 sequence becomes "_".
std::string nameableName(const std::string& name) {
    std::string result;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t length = 1;
        // The longest valid character that starts here, if any.
        for (std::size_t n = std::min<std::size_t>(4, name.size() - i); n >= 1; --n)
            if (validUtf8(std::string_view(name).substr(i, n))) {
                length = n;
                break;
            }
        if (length == 1 && !validUtf8(std::string_view(name).substr(i, 1))) result += '_';
        else result.append(name, i, length);
        i += length;
    }
    return result;
}

/// The program always exports BMP, the fastest for it to write and us to read; the image output
/// makes the other formats of them.
int exportFormat(const std::string& formatCode) {
    std::string code = formatCode;
    if (code == "17" || code == "16" || code == "18" || code == "100") code = "19";
    return StrToInt(code);
}

void closeIgnoringFailure(const ObjectPtr& document) {
    try {
        if (document) document->call("Close");
    } catch (const std::exception&) {
    }
}

/// Deletes the folder made for one conversion when the conversion ends, however it ends.
struct RemoveOnExit {
    std::string path;
    ~RemoveOnExit() {
        if (path.empty()) return;
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

/// What one call of ConvertDocument works with.
struct ConversionDriver::Conversion {
    explicit Conversion(std::string& error) : errorText(error) {}
    std::string& errorText;
    /// The private folder of this conversion: the office's pictures, the bracket copy. It goes
    /// with the conversion, however that ends.
    RemoveOnExit workFolder;
    /// The source as received, blanks removed; the bracket-free copy when one was needed.
    std::string requested;
    /// What the program opens: the requested source, or the converter's temporary HTML file.
    std::string working;
    bool workingIsTemp = false;
    std::string destination;
    ObjectPtr app;
    int hostVersion = -1;
    int fileFormat = 0;
    bool plugin = false;
    bool pluginSave = false;
    /// The working source and the destination are different files.
    bool differs = false;
    bool readOnly = false;
    std::string moduleFile;
    ObjectPtr document;
    /// The source the result lines name when it is not the working file (a copy made only so that
    /// the program can name it); empty: the working file.
    std::string reportedSource;
    const std::string& shownSource() const { return reportedSource.empty() ? working : reportedSource; }
    /// The pictures the export wrote into the work folder.
    std::vector<std::string> exported;
    /// Where the finished pictures go; once placed, nothing else in it is ours.
    std::optional<ExportFolder> exportFolder;
    bool picturesPlaced = false;
    /// The image settings when the conversion began; the pictures may be written later.
    ImageSettings pictureSettings;
};

/// The real collaborators, for those the caller leaves empty.
class ConversionDriver::OwnParts {
public:
    explicit OwnParts(MessagePump& pump) : textConverter(&pump), watchdogs(windows, processes) {}
    RealFileSystem files;
    SystemClock clock;
    RealImageOutput images;
    RealTextConverter textConverter;
    HeadlessWindowSystem windows;
    ProcProcessTable processes;
    SendKeyWatchdogFactory watchdogs;
};

int MajorVersion(const std::string& versionText) {
    auto first = std::find_if(versionText.begin(), versionText.end(),
                              [](unsigned char c) { return std::isdigit(c); });
    if (first == versionText.end()) return -1;
    long long value = 0;
    for (auto it = first; it != versionText.end() && std::isdigit(static_cast<unsigned char>(*it)); ++it)
        value = std::min<long long>(value * 10 + (*it - '0'), INT_MAX);
    return static_cast<int>(value);
}

ConversionDriver::ConversionDriver(const automation::ServerRegistry& registry, MessagePump& pump, UserPrompt& prompt,
                                   DriverParts parts)
    : host_(registry),
      pump_(pump),
      prompt_(prompt),
      own_(std::make_unique<OwnParts>(pump)),
      files_(parts.files ? *parts.files : own_->files),
      clock_(parts.clock ? *parts.clock : own_->clock),
      images_(parts.images ? *parts.images : own_->images),
      textConverter_(parts.textConverter ? *parts.textConverter : own_->textConverter),
      watchdogs_(parts.watchdogs ? *parts.watchdogs : own_->watchdogs) {
    try {
        stopWatched_ = &registry.find(PresentationProgId);
        stopWatched_->watchForStop(pump_);
    } catch (const automation::AutomationError&) {
        // Nothing registered: every start fails later with the usual message.
    }
}

ConversionDriver::~ConversionDriver() {
    if (stopWatched_) stopWatched_->unwatchStop(pump_);
}

bool ConversionDriver::ConvertDocument(const std::string& sourcePath, const std::string& destinationPath,
                                       const std::string& formatCode, const std::string& options,
                                       std::string& errorText) {
    Conversion c{errorText};
    c.destination = destinationPath;
    c.pictureSettings = imageSettings_;
    if (!convert(c, sourcePath, formatCode, options)) return false;
    return finishPictures(c);
}

ConversionDriver::FinishStep ConversionDriver::ExportDocument(const std::string& sourcePath,
                                                              const std::string& destinationPath,
                                                              const std::string& formatCode,
                                                              const std::string& options) {
    // What the step needs outlives this call: the conversion, with its work folder.
    struct Pending {
        std::string error;
        Conversion c{error};
    };
    auto pending = std::make_shared<Pending>();
    Conversion& c = pending->c;
    c.destination = destinationPath;
    c.pictureSettings = imageSettings_;
    const bool exported = convert(c, sourcePath, formatCode, options);
    return [this, pending, exported](std::string& errorText) {
        const bool ok = exported && finishPictures(pending->c);
        errorText = pending->error;
        return ok;
    };
}

bool ConversionDriver::convert(Conversion& c, const std::string& sourcePath, const std::string& formatCode,
                               const std::string& options) {
    std::string& errorText = c.errorText;
    const std::string destinationPath = c.destination;
    lastBracketCopy_.clear();
    errorText.clear();
    if (!workOnBracketFreeName(c, trimBlanks(sourcePath))) return false;
    c.destination = substituteBrackets(destinationPath);
    c.working = c.requested;

    pump_.processPendingMessages();
    if (!checkDestinationFolder(c.destination, errorText)) return false;
    if (!host_.EnsureHost(false, errorText)) return false;
    c.app = host_.host();
    // An exception here leaves the driver: the host vanished right after it answered.
    c.hostVersion = MajorVersion(c.app->get("Version").toText());
    c.fileFormat = exportFormat(formatCode);
    if (!prepareTextSource(c)) return false;
    readOptions(c, options);

    if (!openDocumentGuarded(c)) return false;
    giveUntitledItsFileName(c);
    pump_.processPendingMessages();
    return exportPictures(c);
}

/// The end of a conversion once the document is closed: the pictures in their format, moved into
/// the export folder, the earlier conversion's leftovers removed, the result line.
bool ConversionDriver::finishPictures(Conversion& c) {
    try {
        if (!c.picturesPlaced)
            placePictures(c, images_.convertExportedPictures(c.destination, c.exported, c.pictureSettings));
        c.exportFolder->retireEarlierPictures();
    } catch (const std::exception& e) {
        c.exportFolder->removePlaced();
        c.errorText = e.what();
        writeFailureLine(c, c.errorText);
        return false;
    }
    const bool result = writeResult(c);
    removeTemporarySource(c);
    return result;
}

void ConversionDriver::placePictures(Conversion& c, const std::vector<std::string>& finished) {
    c.exportFolder->place(finished);
    c.picturesPlaced = true;
}

/// Square brackets upset the presentation program: a source named with them is converted
/// through a copy named with parentheses, which lastBracketCopy_ names. The copy lies in a private
/// folder of its own, so it never meets a file of the user's, never shows up in a watched folder
/// and needs no write access beside the source.
///
/// A path that is not UTF-8 (in the name or a folder) cannot be named to the program at all; it
/// goes through such a copy too, named with "_" for the bytes it cannot take. The result lines
/// then still name the file itself.
bool ConversionDriver::workOnBracketFreeName(Conversion& c, const std::string& source) {
    const std::string substituted = substituteBrackets(source);
    c.requested = source;
    const bool nameable = validUtf8(source);
    try {
        c.workFolder.path = files_.makeWorkFolder();
    } catch (const std::exception& e) {
        c.errorText = e.what();
        return false;
    }
    if (substituted == source && nameable) return true;
    c.requested = makeBracketCopy(source, c.workFolder.path + nameableName(paths::fileName(substituted)));
    if (!nameable) c.reportedSource = source;
    return true;
}

std::string ConversionDriver::makeBracketCopy(const std::string& source, const std::string& target) {
    for (;;) {
        CopyOutcome outcome = files_.copyExclusive(source, target);
        if (outcome == CopyOutcome::Copied) {
            lastBracketCopy_ = target;
            return target;
        }
        // Any other failure goes on with the name; the open then fails with the program's reason.
        if (outcome != CopyOutcome::SharingViolation || pump_.shuttingDown()) return target;
        files_.sleep(std::chrono::milliseconds(1000));
        // The shutdown request arrives through the message queue; let it in while waiting.
        pump_.processPendingMessages();
    }
}

/// A missing destination folder fails before the host is touched.
bool ConversionDriver::checkDestinationFolder(const std::string& destination, std::string& errorText) const {
    std::string folder = paths::withoutTrailingSeparator(paths::folderOf(destination));
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    errorText = fillText(Tr(FolderMissingMessage), {folder});
    return false;
}

/// From version 12 on, the program opens dBASE and Lotus sources only as the HTML the text
/// converter makes of them.
bool ConversionDriver::prepareTextSource(Conversion& c) {
    static const char* const textSources[] = {".dbf", ".wk1", ".wk2", ".wk3", ".wk4"};
    const std::string extension = lowerAscii(paths::extensionOf(c.requested));
    if (c.hostVersion < 12 || std::find(std::begin(textSources), std::end(textSources), extension) == std::end(textSources))
        return true;
    std::string html = textConverter_.temporaryPath(paths::changeExtension(c.requested, ".htm"));
    c.errorText = textConverter_.convert(c.requested, html);
    if (!c.errorText.empty()) return false;
    c.working = html;
    c.workingIsTemp = true;
    return true;
}

void ConversionDriver::readOptions(Conversion& c, const std::string& options) const {
    // The delimiter changes nothing here, but a block that carries a non-number is refused.
    if (std::string delimiter = OptionValue(options, option_key::TextDelimit); !delimiter.empty())
        StrToInt(delimiter);
    c.plugin = OptionFlag(options, option_key::RunPlugin);
    c.pluginSave = OptionFlag(options, option_key::RunPluginSave);
    c.differs = lowerAscii(c.working) != lowerAscii(c.destination);
    // The source itself is written only when the plug-in's changes are to be saved into it.
    c.readOnly = c.differs && !c.pluginSave;
}

/// A failed open releases the host, so that the next conversion starts from a fresh one.
bool ConversionDriver::openDocumentGuarded(Conversion& c) {
    // A dialog box during the open would block the call forever; the watchdog answers it.
    std::unique_ptr<OpenWatchdog> watchdog = watchdogs_.makeWatchdog();
    if (watchdog) watchdog->Arm("", "32770", PresentationProcessName, "", "button#2", 60000);
    host_.DocumentOpened();
    try {
        ObjectPtr presentations = c.app->get("Presentations").toObject();
        c.document = presentations
                         ->call("Open", {},
                                {NamedArg{"FileName", c.working}, NamedArg{"WithWindow", false},
                                 NamedArg{"ReadOnly", c.readOnly}})
                         .toObject();
        if (watchdog) watchdog->Disarm();
        return true;
    } catch (const std::exception& e) {
        if (watchdog) watchdog->Disarm();
        c.errorText = e.what();
        writeFailureLine(c, c.errorText);
        pump_.processPendingMessages();
        // A document the program refuses says nothing about the program; only a dead or hung one
        // (whose call limit has stopped it) is let go, so the next conversion gets a fresh one.
        if (!hostAnswers(c)) host_.ReleaseHost();
        return false;
    }
}

bool ConversionDriver::hostAnswers(const Conversion& c) const {
    try {
        c.app->get("Version");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

/// Exports carry the title; an untitled presentation gets its file name. Failures do not matter.
void ConversionDriver::giveUntitledItsFileName(const Conversion& c) const {
    try {
        Variant title = c.document->get("BuiltInDocumentProperties", {Variant("title")}).toObject()->get("value");
        if (title.toText().empty())
            c.document->get("BuiltInDocumentProperties", {Variant("title")})
                .toObject()
                ->put("value", Variant(paths::fileName(c.requested)));
    } catch (const std::exception&) {
    }
}

/// Every failure of the save stage that is not a failing macro or export closes the document
/// and writes the failure line. A failed conversion leaves none of its pictures behind. The file
/// at the destination path itself is never written here, so it is left alone.
bool ConversionDriver::exportPictures(Conversion& c) {
    c.moduleFile = c.plugin ? PluginModuleFile(files_.pluginFolders()) : std::string();
    try {
        if (!runPluginBefore(c)) return false;
        if (!saveAsPictures(c) || !runPluginAfter(c)) {
            if (c.exportFolder) c.exportFolder->removePlaced();
            return false;
        }
        pump_.processPendingMessages();
        c.document->call("Close");
        return true;
    } catch (const std::exception& e) {
        closeIgnoringFailure(c.document);
        if (c.exportFolder) c.exportFolder->removePlaced();
        c.errorText = e.what();
        writeFailureLine(c, c.errorText);
        return false;
    }
}

/// A failing macro ends the conversion with its text; the document is closed, not exported.
bool ConversionDriver::runPluginMacro(Conversion& c, const char* procedure) {
    c.errorText = RunPluginMacro(c.app, c.document, procedure, c.moduleFile);
    if (c.errorText.empty()) return true;
    c.document->call("Close");
    return false;
}

/// With "runpluginsave" the macro's changes are saved into the source before the export.
bool ConversionDriver::runPluginBefore(Conversion& c) {
    if (!c.plugin) return true;
    if (!runPluginMacro(c, "BeforeConversion")) return false;
    if (!c.readOnly) {
        // The program's filters may not write back everything the file held: the original bytes
        // stay beside it.
        KeepBackupCopy(c.working);
        c.document->call("Save");
    }
    return true;
}

/// A failed export closes the document and writes no result line; a failing close goes on to
/// the save stage's failure. The program exports into the work folder, so that nothing of an
/// export under way, or of one that is killed, lies in the export folder. Pictures that need no
/// conversion are moved there at once: the after-conversion macro finds them in place.
bool ConversionDriver::saveAsPictures(Conversion& c) {
    try {
        c.exportFolder.emplace(c.destination);
        c.exportFolder->create();
        const std::string target = c.workFolder.path + "export/" + paths::fileName(c.destination);
        c.exported = automation::readTextList(
            c.document->call("SaveAs", {}, {NamedArg{"FileName", target}, NamedArg{"FileFormat", c.fileFormat}}));
    } catch (const std::exception& e) {
        c.errorText = e.what();
        c.document->call("Close");
        return false;
    }
    if (KeepsExportedPictures(c.destination)) placePictures(c, c.exported);
    return true;
}

bool ConversionDriver::runPluginAfter(Conversion& c) { return !c.plugin || runPluginMacro(c, "AfterConversion"); }

bool ConversionDriver::writeResult(Conversion& c) {
    pump_.processPendingMessages();
    if (!c.errorText.empty()) return false;
    writeResultLine(c.destination,
                    fillText(Tr(ResultSuccessLine), {timeOfDayText(clock_.now()), c.shownSource(), c.destination}));
    return true;
}

/// Only a conversion that got this far removes the converter's HTML; an earlier failure leaves it.
void ConversionDriver::removeTemporarySource(const Conversion& c) const {
    if (!c.workingIsTemp) return;
    std::error_code ignored;
    fs::remove(c.working, ignored);
}

void ConversionDriver::writeFailureLine(const Conversion& c, const std::string& reason) {
    writeResultLine(c.destination,
                    fillText(Tr(ResultFailureLine), {timeOfDayText(clock_.now()), c.shownSource(), c.destination, reason}));
}

/// A line that cannot be written is shown; the conversion's outcome stands.
void ConversionDriver::writeResultLine(const std::string& destination, const std::string& line) {
    if (std::string failure = WriteResultLine(destination, line); !failure.empty())
        prompt_.showMessage(ProgramName, failure, MessageIcon::None);
}

}  // namespace pictavo::engine
