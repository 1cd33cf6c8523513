/*
 * Runs a batch over the checked rows of the manual list in two passes. planRows first collects,
 * for every checked row, the files this run converts, after skipping lock files and exclude words
 * and taking only this machine's shard, so the total is known before anything starts. RunBatch
 * then converts the planned rows in order, either one at a time or through a ConversionPool that
 * it creates per batch, drains on every exit and releases. Before each file, the runner asks about
 * a pending stop and prepares the office lazily when prepareOnFirstFile is set. RunConvertCommand
 * wraps a batch with its closing message and the offer to open the folder of the last pictures.
 */
#include "jobs/batch_runner.h"

#include "common/translate.h"
#include "common/ascii_case.h"
#include "common/create_folders.h"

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

/// Clears the running mark however the batch ends.
struct RunningMark {
    // Sets the flag on construction and clears it on destruction, so a batch that throws still
    // lets the next one start.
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
    // Placed before the format-table check, so the mark also holds for an early return.
    RunningMark mark(running_);
    if (formatTableFailed) return false;
    env_.log.ClearErrorList();
    // All per-batch state is reset here, because the same runner serves every batch of the run.
    prepared_ = prepareFailed_ = stopped_ = false;
    sharePosition_ = 0;
    filesStarted_ = 0;
    pool_ = PoolFor(env_);
    // Releases the pool on every exit, including the early return after a failed prepare and
    // exceptions; it is declared after pool_ is set, so it runs after the drains below.
    struct LetGo {
        std::shared_ptr<ConversionPool>& pool;
        ~LetGo() { pool.reset(); }
    } letGo{pool_};
    // With eager preparation, a failed start ends the batch before any row is searched, and no
    // logs are saved.
    if (!prepareOnFirstFile) {
        if (!prepare()) return false;
        prepared_ = true;
    }
    const std::vector<PlannedRow> planned = planRows();
    filesTotal_ = 0;
    // Counts only the files planned for this shard, so the progress maximum matches what this
    // machine converts.
    for (const auto& row : planned) filesTotal_ += static_cast<int>(row.files.size());
    env_.status.progress = 0;
    env_.status.progressMax = filesTotal_;
    if (progress) {
        progressNumber_ = 0;
        progress->filesCounted(filesTotal_);
    }
    env_.status.notify();
    // A shutdown request ends the batch between files; the files under way finish first.
    try {
        for (const auto& row : planned) {
            // Checked between rows; a failed prepare or a confirmed stop inside a row also ends
            // the remaining rows.
            if (prepareFailed_ || stopped_ || env_.pump.shuttingDown()) break;
            convertPlanned(row);
        }
    } catch (...) {
        // Files already handed to the pool finish before the exception leaves, for example the one
        // rethrown for a folder search that failed.
        if (pool_) pool_->drain();
        throw;
    }
    if (pool_) pool_->drain();
    env_.status.progress = 0;
    env_.status.manualPanel.clear();
    env_.status.notify();
    env_.log.SaveLogs();
    // True even after a confirmed stop; false only when the office could not be prepared.
    return !prepareFailed_;
}

bool BatchRunner::prepare() {
    env_.status.manualPanel = common::Tr(StartingOfficeText);
    env_.status.notify();
    // With a pool, every office of the pool is prepared; otherwise the single conversion is.
    const bool ready = pool_ ? PreparePool(env_, *pool_) : PrepareConversion(env_);
    env_.status.manualPanel.clear();
    env_.status.notify();
    return ready;
}

bool BatchRunner::readyToConvert() {
    if (prepareFailed_ || env_.pump.shuttingDown()) return false;
    if (!prepared_) {
        // Prepares at most once per batch; after a failure, prepareFailed_ makes every later call
        // false at once without another try.
        prepared_ = prepare();
        prepareFailed_ = !prepared_;
    }
    return prepared_;
}

std::vector<BatchRunner::PlannedRow> BatchRunner::planRows() {
    std::vector<PlannedRow> planned;
    for (const ManualListRow& row : list_.rows()) {
        if (env_.pump.shuttingDown()) break;
        // Unchecked rows are neither searched nor counted for the shard.
        if (!row.checked) continue;
        PlannedRow entry;
        entry.row = row;
        // A row is a folder row when its path is a folder now; a path that is neither gives a file
        // row.
        entry.folder = isFolder(row.path);
        if (entry.folder) {
            try {
                findFolderFiles(entry);
            } catch (...) {
                // Thrown at the row's turn: the rows before it convert as they always did.
                entry.error = std::current_exception();
                planned.push_back(std::move(entry));
                break;
            }
        } else if (!paths::fileName(row.path).starts_with("~") && shard.takes(sharePosition_++)) {
            entry.files.push_back(row.path);
        }
        planned.push_back(std::move(entry));
    }
    return planned;
}

void BatchRunner::findFolderFiles(PlannedRow& planned) {
    FolderSearch search;
    search.directory = planned.row.path;
    search.masks = planned.row.folder.masks;
    search.recurse = planned.row.folder.includeSubFolders;
    search.excludeWords = planned.row.folder.excludeWords;
    std::vector<std::string> files;
    // The callback can stop the search during shutdown; found is still what the finder returns,
    // while files holds only what skipped lets through.
    planned.found = finder_.Find(search, [&](const std::string& file, bool& stop) {
        if (env_.pump.shuttingDown()) stop = true;
        else if (!skipped(file, search.excludeWords)) files.push_back(file);
    });
    // Without sharding, the finder's order is kept and nothing is numbered.
    if (shard.whole()) {
        planned.files = std::move(files);
        return;
    }
    // Every machine must draw the same line through the same files, whatever order its file
    // system lists a folder in: the files are sorted by their bytes and numbered.
    std::sort(files.begin(), files.end());
    // Duplicates are dropped after sorting, so a file listed twice takes one position on every
    // machine.
    files.erase(std::unique(files.begin(), files.end()), files.end());
    for (std::string& file : files)
        if (shard.takes(sharePosition_++)) planned.files.push_back(std::move(file));
}

bool BatchRunner::stopConfirmed() {
    if (!stopRequested) return false;
    // Yes ends the whole batch; No clears the request, so the question comes back only after
    // another stop press.
    if (env_.prompt.askYesNo(common::Tr("Confirm"), common::Tr("Do you want to stop this conversion?"), true)) {
        stopped_ = true;
        return true;
    }
    stopRequested = false;
    return false;
}

void BatchRunner::convertPlanned(const PlannedRow& planned) {
    // Rethrown at this row's turn, so the rows before it have been converted already.
    if (planned.error) std::rethrow_exception(planned.error);
    const ManualListRow& row = planned.row;
    if (planned.folder) {
        folderCounter_ = 0;
        for (const std::string& file : planned.files) {
            if (stopped_ || prepareFailed_ || env_.pump.shuttingDown()) break;
            ConvertFoundFile(planned, file);
        }
        // Logged in order, so a pooled batch still shows it after the lines of the files started
        // before it.
        if (planned.found == 0)
            logErrorInOrder(common::fillText(common::Tr("Error, Can not convert %s! Error Reason is %s"),
                                             {row.path + FilterText(row.folder.masks), common::Tr("\"can not find files\"")}));
        return;
    }
    if (planned.files.empty()) return;
    // A stop pressed while every office was busy keeps this file from starting.
    if (pool_) pool_->waitForFreeSlot();
    if (stopConfirmed() || !readyToConvert()) return;
    std::string destination = ResolveDestination(row.path, row.destination, selectedExtension(), "", env_.destinationContext());
    // Progress shows files already started: for the third file, position is 3 and progress is 2 of
    // filesTotal_.
    const int position = ++filesStarted_;
    env_.status.progress = position - 1;
    env_.status.manualPanel = common::fillText(common::Tr("(%d/%d) Converting %s to %s"),
                                               {std::to_string(position), std::to_string(filesTotal_), row.path, destination});
    env_.status.notify();
    convertFile(row.path, destination);
}

void BatchRunner::convertFile(const std::string& source, const std::string& destination) {
    // The progress number counts the files handed on and matches the position shown in the status
    // text.
    if (progress) progress->fileStarting(++progressNumber_, source);
    if (pool_) {
        std::function<void(bool)> then;
        // The pool reports back after the file, so the callback captures the display pointer by
        // value rather than this runner's member.
        if (progress) then = [p = progress](bool) { p->fileFinished(); };
        SubmitOneFile(env_, *pool_, source, destination, selectedCode(), BuildConvertOptions(env_.options.job),
                      std::move(then));
    } else {
        // Without a pool, the conversion finishes before fileFinished is called.
        ConvertOneFile(env_, source, destination, selectedCode(), BuildConvertOptions(env_.options.job));
        if (progress) progress->fileFinished();
    }
}

void BatchRunner::logErrorInOrder(const std::string& message) {
    // The message is copied into the lambda, because the pool may run it after this call returns.
    if (pool_)
        pool_->inOrder([this, message] { env_.log.LogError(message); });
    else
        env_.log.LogError(message);
}

bool BatchRunner::skipped(const std::string& file, const std::string& excludeWords) {
    if (paths::fileName(file).starts_with("~")) return true;
    // Both sides are lowered, so the exclude words match in any ASCII letter case.
    return !excludeWords.empty() && finder_.MatchesExcludeWords(lowerAscii(file), lowerAscii(excludeWords));
}

void BatchRunner::ConvertFoundFile(const PlannedRow& planned, const std::string& file) {
    // Counted before the checks below, so the number shown in the status text counts every file
    // reached in this folder row.
    ++folderCounter_;
    // A stop pressed while every office was busy keeps this file from starting.
    if (pool_) pool_->waitForFreeSlot();
    if (env_.pump.shuttingDown() || stopConfirmed() || !readyToConvert()) return;
    const std::string& root = planned.row.path;
    std::string destination = ResolveDestination(file, planned.row.destination, selectedExtension(), root,
                                                 env_.destinationContext());
    // Same counting as convertPlanned: the value before the increment is the number of files
    // already started.
    env_.status.progress = filesStarted_++;
    env_.status.manualPanel = common::fillText(common::Tr("Converting Folder \"%s\" (No.%d File: %s to %s)"),
                                               {root, std::to_string(folderCounter_), file, destination});
    env_.status.notify();
    convertFile(file, destination);
}

void RunConvertCommand(BatchRunner& runner, JobEnvironment& env, const std::function<void()>& ended,
                       DesktopOpener* opener) {
    // Cleared before the batch, so a stop pressed while idle does not end the next batch at once.
    runner.stopRequested = false;
    // Forgotten first, so the message offers only a folder made by this batch.
    env.pictures.forgetLast();
    try {
        // A false result (no format table, or no office) is not checked here; only the error list
        // decides the message.
        runner.RunBatch();
    } catch (const std::exception& e) {
        env.log.LogError(common::fillText(common::Tr("Can not batch conversion, error reason is %s"), {e.what()}));
    }
    // Called before any message box, so the window looks idle behind it.
    if (ended) ended();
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
    // Without an opener or a picture folder, it shows the plain message only.
    if (!opener || folder.empty()) {
        env.prompt.showMessage(ProgramName, text, MessageIcon::None);
        return;
    }
    text += "\n\n" + common::fillText(common::Tr("Pictures of the last presentation:\n%s"), {folder});
    if (!env.prompt.showMessageOffering(ProgramName, text, MessageIcon::None, common::Tr("Open Folder"))) return;
    // Only when the user picked the offered button; a failure to open gets its own warning box.
    if (!opener->open(folder))
        env.prompt.showMessage(ProgramName, common::fillText(common::Tr("Can not open %s"), {folder}),
                               MessageIcon::Warning);
}

}  // namespace pictavo::jobs
