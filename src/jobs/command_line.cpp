/*
 * Turns command-line arguments into options, one checked manual folder row and a batch run.
 * RunCommandLine reads each argument once, in order; switch names are matched in any letter case,
 * values keep theirs, and any unknown argument is the source. Checks that need all the arguments
 * (shard, exclude words file, source, folder) come after the loop. Each failure there logs an
 * error and returns before any row is added or any office starts. Help alone opens help; help with
 * a valid source adds the row but converts nothing.
 */
#include "jobs/command_line.h"

#include "common/ascii_case.h"
#include "common/create_folders.h"
#include "common/paths.h"
#include "common/strict_int.h"
#include "common/translate.h"
#include "common/trim.h"
#include "discovery/find_file.h"

#include <exception>
#include <optional>
#include <sys/stat.h>

namespace pictavo::jobs {

namespace {

bool isFile(const std::string& path) {
    struct stat info {};
    // False for a path that stat cannot read as well as for a directory.
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool parseInteger(const std::string& text, int& value) {
    auto number = TryStrToInt(text);
    // On a bad number, value keeps what it held before.
    if (number) value = *number;
    return number.has_value();
}

/// Bad numbers of the range switches end the run with this error; the run never converts silently wrong.
std::string notAnInteger(const std::string& value) {
    return common::fillText(common::Tr("Error, reason is %s"),
                            {common::fillText(common::Tr("'%s' is not a valid integer value"), {value})});
}

}  // namespace

bool SelectFormatByCode(JobEnvironment& env, const std::string& code) {
    try {
        // Reset first, so a code that is not found leaves the first format selected.
        env.options.formatIndex = 0;
        // With no code, or with fewer than two formats, there is nothing to choose and the first
        // one stands.
        if (code.empty() || env.formats.count() < 2) return true;
        // The first row whose code is exactly the same wins; the comparison is case-sensitive.
        for (size_t i = 0; i < env.formats.rows().size(); ++i) {
            if (env.formats.rows()[i].code == code) {
                env.options.formatIndex = static_cast<int>(i);
                return true;
            }
        }
        // The original program's wording, kept: existing catalogs translate this very text.
        env.log.LogError(common::fillText(common::Tr("Error, File Format %s do not exist!"), {code}));
        return false;
    } catch (const std::exception& e) {
        env.log.LogError(common::fillText(common::Tr("Error, reason is %s"), {e.what()}));
        return false;
    }
}

SourceArgument ParseSourceArgument(const std::string& argument) {
    SourceArgument source;
    std::string folder = paths::folderOf(argument);
    // Relative folders are taken from the current directory and always end in a separator, for
    // example "docs/talk.pptx" gives "<current>/docs/" and the mask "talk.pptx".
    source.folder = paths::isAbsolute(folder) ? folder : paths::absoluteFromCurrent(folder);
    source.folder = paths::withTrailingSeparator(source.folder);
    std::string name = paths::fileName(argument);
    // A name without a dot, such as a bare folder name, converts the legacy presentations in that
    // folder.
    if (name.find('.') == std::string::npos) name = "*.ppt";
    // A file really called "a;b.pptx" is that one file; any other name is a filter.
    if (name.find(';') == std::string::npos || isFile(source.folder + name)) {
        source.masks = {name};
        return source;
    }
    // Each piece of the filter is trimmed, and pieces left empty are dropped.
    for (const std::string& mask : discovery::SplitFilter(name))
        if (std::string trimmed = trimBlanks(mask); !trimmed.empty()) source.masks.push_back(trimmed);
    // A filter whose pieces all trim to nothing falls back to the default mask.
    if (source.masks.empty()) source.masks = {"*.ppt"};
    return source;
}

// Compared exactly, unlike the other switches, and skipped before any other matching.
bool isStartupSwitch(const std::string& argument) { return argument == "/min" || argument == "-Embedding"; }

void RunCommandLine(const std::vector<std::string>& arguments, JobEnvironment& env, ManualList& list,
                    BatchRunner& runner, const CommandLineServices& services) {
    // Without a format table no argument is read and nothing is logged here.
    if (runner.formatTableFailed) return;

    DestinationChoice destination;
    std::string excludeWords;
    std::string excludeWordsFile;
    bool includeSubFolders = false;
    bool showHelp = false;
    SourceArgument source;
    bool haveSource = false;
    JobOptions& job = env.options.job;

    std::optional<std::string> shardValue;

    // A switch given twice keeps its last value; the same goes for the source.
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (isStartupSwitch(argument)) continue;
        // Names are matched in any letter case; values keep theirs, since file names and passwords do.
        const std::string name = lowerAscii(argument);
        // Cut from the original argument, so the value keeps its case; the lowered name has the
        // same prefix length.
        auto value = [&](std::string_view prefix) { return argument.substr(prefix.size()); };
        int number = 0;
        if (name == "--shard") {
            // The value is the next argument; a missing one is checked with the others below.
            shardValue = at + 1 < arguments.size() ? arguments[++at] : std::string();
        } else if (name.starts_with("--shard=")) {
            shardValue = value("--shard=");
        } else if (name.starts_with("/f:")) {
            // Checked at once, so a bad code ends the run even before later arguments are read.
            if (!SelectFormatByCode(env, value("/f:"))) {
                env.log.LogError(common::Tr("Error, Can not get Destination File Format!"));
                return;
            }
        } else if (name.starts_with("/t:")) {
            if (!parseInteger(value("/t:"), number)) {
                env.log.LogError(common::Tr("Error, Source Text File Delimited Format must be integer!"));
                return;
            }
            // A delimiter number outside 0 to TextDelimiterCount - 1 is stored as -1 rather than
            // rejected.
            job.textDelimiter = number >= 0 && number < TextDelimiterCount ? number : -1;
        } else if (name.starts_with("/ef:")) {
            excludeWordsFile = value("/ef:");
        } else if (name.starts_with("/e:")) {
            excludeWords = value("/e:");
        } else if (name.starts_with("/d:")) {
            destination.sameFilePath = false;
            destination.folder = value("/d:");
        } else if (name.starts_with("/dfn:")) {
            destination.pattern = value("/dfn:");
        } else if (name == "/s") {
            includeSubFolders = true;
        } else if (name == "--quiet") {
            // Only this run's batch loses its progress display; the switch can appear anywhere.
            runner.progress = nullptr;
        } else if (name == "/h") {
            // The window of a command-line run is never shown.
        } else if (name == "/plugin") {
            job.runPluginMacro = true;
        } else if (name == "/pluginsave") {
            job.runPluginMacro = true;
            job.pluginSave = true;
        } else if (name.starts_with("/p:")) {
            job.openPassword = value("/p:");
        } else if (name.starts_with("/sr:")) {
            job.appointedSheet = true;
            // Returning the void LogError call ends the run with the error logged.
            if (!parseInteger(value("/sr:"), number)) return env.log.LogError(notAnInteger(value("/sr:")));
            job.sheetNumber = number;
        } else if (name.starts_with("/prf:")) {
            job.pagesFromTo = true;
            if (!parseInteger(value("/prf:"), number)) return env.log.LogError(notAnInteger(value("/prf:")));
            job.pageFrom = number;
        } else if (name.starts_with("/prt:")) {
            job.pagesFromTo = true;
            if (!parseInteger(value("/prt:"), number)) return env.log.LogError(notAnInteger(value("/prt:")));
            job.pageTo = number;
        } else if (name.starts_with("/j:")) {
            // Rejected outside 1 to MaxParallelConversions; for example, "/j:0" ends the run.
            if (!parseInteger(value("/j:"), number) || number < 1 || number > MaxParallelConversions)
                return env.log.LogError(
                    common::fillText(common::Tr("Error, /j: wants the number of documents to convert at once, 1 to "
                                                "%d, not \"%s\"!"),
                                     {std::to_string(MaxParallelConversions), value("/j:")}));
            env.options.parallelConversions = number;
        } else if (name == "/?") {
            showHelp = true;
        } else {
            // Any argument that is not a switch, including a misspelt one, becomes the source.
            source = ParseSourceArgument(argument);
            haveSource = true;
        }
    }

    // Each failure below counts in the exit code and ends the run before anything is converted or
    // deleted, and before the presentation program is started.
    if (shardValue) {
        std::string error;
        // The shard text is read with the services' environment, and ParseShard reports an empty
        // value too.
        auto shard = ParseShard(*shardValue, services.environment, error);
        if (!shard) {
            env.log.LogError(error);
            return;
        }
        runner.shard = *shard;
    }
    if (!excludeWordsFile.empty()) {
        try {
            // The file's words replace any /e: words, whatever the order of the two switches.
            excludeWords = services.readExcludeWordsFile(excludeWordsFile);
        } catch (const std::exception& e) {
            // Going on without the words would convert (and maybe delete) the files meant to be left alone.
            env.log.LogError(common::fillText(common::Tr("Error, Can not read the exclude words file %s! Error Reason is %s"),
                                              {excludeWordsFile, e.what()}));
            if (showHelp && services.openHelp) services.openHelp();
            return;
        }
    }
    if (!haveSource) {
        // Help without a source is not an error; the run ends without a log line.
        if (showHelp) {
            if (services.openHelp) services.openHelp();
        } else {
            env.log.LogError(common::Tr("Error, no source given: name a file, a file mask or a folder (see --help)"));
        }
        return;
    }
    if (!isFolder(source.folder)) {
        // The original program's wording, kept: existing catalogs translate this very text.
        env.log.LogError(common::fillText(common::Tr("Error, \"%s\" is not exists!"), {source.folder}));
        if (showHelp && services.openHelp) services.openHelp();
        return;
    }
    // Always a folder row, even for a single named file, which is then its one mask.
    list.AddManualRow(true, source.folder, FolderOptions{includeSubFolders, source.masks, excludeWords}, destination);

    if (showHelp) {
        if (services.openHelp) services.openHelp();
        return;
    }

    // The office starts only when the search finds a file to convert.
    runner.prepareOnFirstFile = true;
    runner.stopRequested = false;
    try {
        runner.RunBatch();
    } catch (const std::exception& e) {
        // The text of what the batch threw is logged like every other command-line error.
        env.log.LogError(common::fillText(common::Tr("Error, reason is %s"), {e.what()}));
    }
}

}  // namespace pictavo::jobs
