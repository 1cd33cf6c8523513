#include "jobs/batch_runner.h"

#include "common/translate.h"
#include "common/ascii_case.h"

#include "common/paths.h"
#include "common/version.h"
#include "jobs/convert_options.h"
#include "jobs/pooled_job.h"
#include "jobs/single_file_job.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <sys/stat.h>

namespace pictavo::jobs {

namespace {

bool isFolder(const std::string& path) {
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

/// Clears the running mark however the batch ends.
struct RunningMark {
    bool& flag;
    explicit RunningMark(bool& f) : flag(f) { flag = true; }
    ~RunningMark() { flag = false; }
};

}  // namespace

std::string BatchRunner::selectedExtension() {
    return engine::FormatExtensionAt(env_.formats, env_.options.formatIndex, env_.prompt);
}

std::string BatchRunner::selectedCode() { return engine::FormatCodeAt(env_.formats, env_.options.formatIndex); }

bool BatchRunner::RunBatch() {
    // A key press can reach the command again while a batch runs; a second batch must not start inside it.
    if (running_) return false;
    RunningMark mark(running_);
    if (formatTableFailed) return false;
    env_.log.ClearErrorList();
    prepared_ = prepareFailed_ = false;
    sharePosition_ = 0;
    pool_ = PoolFor(env_);
    struct LetGo {
        std::shared_ptr<ConversionPool>& pool;
        ~LetGo() { pool.reset(); }
    } letGo{pool_};
    if (!prepareOnFirstFile) {
        if (!(pool_ ? PreparePool(env_, *pool_) : PrepareConversion(env_))) return false;
        prepared_ = true;
    }
    int count = static_cast<int>(list_.rows().size());
    env_.status.progressMax = count;
    env_.status.notify();
    // A shutdown request ends the batch between files; the files under way finish first.
    try {
        for (int i = 0; i < count && !prepareFailed_ && !env_.pump.shuttingDown(); ++i) ConvertRow(i);
    } catch (...) {
        if (pool_) pool_->drain();
        throw;
    }
    if (pool_) pool_->drain();
    env_.status.progress = 0;
    env_.status.manualPanel.clear();
    env_.status.notify();
    env_.log.SaveLogs();
    return !prepareFailed_;
}

bool BatchRunner::readyToConvert() {
    if (prepareFailed_ || env_.pump.shuttingDown()) return false;
    if (!prepared_) {
        prepared_ = pool_ ? PreparePool(env_, *pool_) : PrepareConversion(env_);
        prepareFailed_ = !prepared_;
    }
    return prepared_;
}

void BatchRunner::ConvertRow(int index) {
    const auto& rows = list_.rows();
    if (rows.empty() || index < 0 || index >= static_cast<int>(rows.size())) return;
    // A copy: the list may change while messages are processed during the conversion.
    const ManualListRow row = rows[static_cast<size_t>(index)];
    if (!row.checked) return;
    env_.status.progress = index + 1;
    env_.status.notify();
    std::string extension = selectedExtension();

    if (isFolder(row.path)) {
        FolderSearch search;
        search.directory = row.path;
        search.masks = row.folder.masks;
        search.recurse = row.folder.includeSubFolders;
        search.excludeWords = row.folder.excludeWords;
        folderCounter_ = 0;
        int found = shard.whole() ? finder_.Find(search,
                                                 [&](const std::string& file, bool& stop) {
                                                     ConvertFoundFile(row.path, row.destination, search.excludeWords,
                                                                      file, stop);
                                                 })
                                  : convertShareOfFolder(search, row);
        if (found == 0)
            logErrorInOrder(common::fillText(common::Tr("Error, Can not convert %s! Error Reason is %s"),
                                             {row.path + FilterText(search.masks), common::Tr("\"can not find files\"")}));
        return;
    }

    if (paths::fileName(row.path).starts_with("~")) return;
    if (!shard.takes(sharePosition_++)) return;
    if (!readyToConvert()) return;
    std::string destination = ResolveDestination(row.path, row.destination, extension, "", env_.destinationContext());
    const int rowCount = static_cast<int>(rows.size());
    if (pool_) pool_->waitForFreeSlot();
    env_.status.manualPanel = common::fillText(common::Tr("(%d/%d) Converting %s to %s"),
                                               {std::to_string(index + 1), std::to_string(rowCount), row.path, destination});
    env_.status.notify();
    convertFile(row.path, destination);
}

void BatchRunner::convertFile(const std::string& source, const std::string& destination) {
    if (pool_)
        SubmitOneFile(env_, *pool_, source, destination, selectedCode(), BuildConvertOptions(env_.options.job));
    else
        ConvertOneFile(env_, source, destination, selectedCode(), BuildConvertOptions(env_.options.job));
}

void BatchRunner::logErrorInOrder(const std::string& message) {
    if (pool_)
        pool_->inOrder([this, message] { env_.log.LogError(message); });
    else
        env_.log.LogError(message);
}

bool BatchRunner::skipped(const std::string& file, const std::string& excludeWords) {
    if (paths::fileName(file).starts_with("~")) return true;
    return !excludeWords.empty() && finder_.MatchesExcludeWords(lowerAscii(file), lowerAscii(excludeWords));
}

/// Every machine must draw the same line through the same files, whatever order its file system
/// lists a folder in: the files are found first, sorted by their bytes, and numbered.
int BatchRunner::convertShareOfFolder(const FolderSearch& search, const ManualListRow& row) {
    std::vector<std::string> files;
    const int found = finder_.Find(search, [&](const std::string& file, bool& stop) {
        if (env_.pump.shuttingDown()) stop = true;
        else if (!skipped(file, search.excludeWords)) files.push_back(file);
    });
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    bool stop = false;
    for (const std::string& file : files) {
        if (stop) break;
        if (shard.takes(sharePosition_++)) ConvertFoundFile(row.path, row.destination, "", file, stop);
    }
    return found;
}

void BatchRunner::ConvertFoundFile(const std::string& root, const DestinationChoice& rule,
                                   const std::string& excludeWords, const std::string& file, bool& stop) {
    if (env_.pump.shuttingDown()) {
        stop = true;
        return;
    }
    if (skipped(file, excludeWords)) return;
    ++folderCounter_;
    // A stop pressed while every office was busy keeps this file from starting.
    if (pool_) pool_->waitForFreeSlot();
    if (env_.pump.shuttingDown()) {
        stop = true;
        return;
    }
    if (stopRequested) {
        if (env_.prompt.askYesNo(common::Tr("Confirm"), common::Tr("Do you want to stop this conversion?"), true)) {
            stop = true;
            return;
        }
        stopRequested = false;
    }
    if (!readyToConvert()) {
        stop = true;
        return;
    }
    std::string destination = ResolveDestination(file, rule, selectedExtension(), root, env_.destinationContext());
    env_.status.manualPanel = common::fillText(common::Tr("Converting Folder \"%s\" (No.%d File: %s to %s)"),
                                               {root, std::to_string(folderCounter_), file, destination});
    env_.status.notify();
    convertFile(file, destination);
}

void RunConvertCommand(BatchRunner& runner, JobEnvironment& env, DesktopOpener* opener) {
    runner.stopRequested = false;
    env.pictures.forgetLast();
    try {
        runner.RunBatch();
    } catch (const std::exception& e) {
        env.log.LogError(common::fillText(common::Tr("Can not batch conversion, error reason is %s"), {e.what()}));
    }
    const auto& errors = env.log.ErrorList();
    std::string text;
    if (errors.empty()) {
        text = common::Tr("OK, Convert Complete!");
    } else {
        std::string all;
        for (const auto& e : errors) all += e + "\n";
        // The lines were made printable when they were logged; the box shows one per line.
        text = common::fillTextVerbatim(common::Tr("Can not Convert, error reason is \"%s\""), {all});
    }
    const std::string folder = env.pictures.lastFolder();
    if (!opener || folder.empty()) {
        env.prompt.showMessage(ProgramName, text, MessageIcon::None);
        return;
    }
    text += "\n\n" + common::fillText(common::Tr("Pictures of the last presentation:\n%s"), {folder});
    if (!env.prompt.showMessageOffering(ProgramName, text, MessageIcon::None, common::Tr("Open Folder"))) return;
    if (!opener->open(folder))
        env.prompt.showMessage(ProgramName, common::fillText(common::Tr("Can not open %s"), {folder}),
                               MessageIcon::Warning);
}

}  // namespace pictavo::jobs
