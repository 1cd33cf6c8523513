#pragma once

#include "common/translate.h"
#include "jobs/batch_progress.h"
#include "jobs/conversion_pool.h"
#include "jobs/job_environment.h"
#include "jobs/manual_list.h"
#include "jobs/shard.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pictavo::jobs {

/// One folder search of a folder row.
struct FolderSearch {
    std::string directory;
    /// The name patterns, each taken whole.
    std::vector<std::string> masks;
    bool recurse = false;
    std::string excludeWords;
};

/// The file finder as the batch uses it.
class FileFinder {
public:
    virtual ~FileFinder() = default;
    /// Reports each accepted file as it is found; setting stop ends the search. Returns the number
    /// of files found. May throw.
    virtual int Find(const FolderSearch& search, const std::function<void(const std::string& file, bool& stop)>& found) = 0;
    /// True when the text matches one of the ";"-separated wildcard words anywhere. May throw.
    virtual bool MatchesExcludeWords(const std::string& text, const std::string& words) = 0;
};

/// Converts the rows of the manual list in their order: one after another, or several at once in
/// offices of their own when the options ask for it, logged in list order all the same.
class BatchRunner {
public:
    BatchRunner(JobEnvironment& env, ManualList& list, FileFinder& finder) : env_(env), list_(list), finder_(finder) {}

    /// False when the batch could not start (no format table, or the program is not available).
    /// The files of every checked row are found first, so the progress counts files, not rows.
    bool RunBatch();

    /// Set by a stop request while a batch runs (a press in the window, the Stop command); the
    /// question is asked before the next file of any row, and Yes ends the batch. Cleared when a
    /// batch starts.
    bool stopRequested = false;
    /// Recorded by start-up when the format table could not be built.
    bool formatTableFailed = false;
    /// Start the presentation program only for the first file to convert, so that a batch that
    /// finds nothing starts none (the command line); the "Convert" command starts it at once.
    bool prepareOnFirstFile = false;
    /// The share of the batch's files this run converts; the others are left to other machines.
    Shard shard;
    /// Told of the batch's number of files, then of each file as it starts and ends.
    BatchProgress* progress = nullptr;
    bool running() const { return running_; }

private:
    /// One checked row with the files this run converts of it, found before the first conversion.
    struct PlannedRow {
        ManualListRow row;
        bool folder = false;
        std::vector<std::string> files;
        /// What the finder reported for a folder row; 0 is the "can not find files" error.
        int found = 0;
        /// What the search threw: the batch ends with it at this row's turn.
        std::exception_ptr error;
    };
    std::vector<PlannedRow> planRows();
    void findFolderFiles(PlannedRow& planned);
    void convertPlanned(const PlannedRow& planned);
    /// Asks the stop question when a stop was requested; true when the batch is to end.
    bool stopConfirmed();
    /// Office lock files and files the exclude words name are never converted.
    bool skipped(const std::string& file, const std::string& excludeWords);
    void ConvertFoundFile(const PlannedRow& planned, const std::string& file);
    /// Shows that the office is starting while the preparation waits for it.
    bool prepare();
    /// False when the batch must end: the program is shutting down or could not be prepared.
    bool readyToConvert();
    std::string selectedExtension();
    std::string selectedCode();
    /// Converts one file now, or starts it in the pool.
    void convertFile(const std::string& source, const std::string& destination);
    /// Logs an error after the lines of every file started before it.
    void logErrorInOrder(const std::string& message);

    JobEnvironment& env_;
    ManualList& list_;
    FileFinder& finder_;
    int folderCounter_ = 0;
    /// Files handed to an office so far, and the batch's number of files.
    int filesStarted_ = 0;
    int filesTotal_ = 0;
    /// Files handed to the progress display so far.
    int progressNumber_ = 0;
    /// A stop was confirmed: no further file starts.
    bool stopped_ = false;
    /// Place of the next file in the batch's sorted files, counted for the shard.
    long long sharePosition_ = 0;
    bool running_ = false;
    bool prepared_ = false;
    bool prepareFailed_ = false;
    /// The offices of this batch when it converts several files at once.
    std::shared_ptr<ConversionPool> pool_;
};

/// The "Convert" command: runs the batch and answers with its closing message; ended runs in
/// between, so the window is back to its idle look under the box. With an opener, the message
/// names the folder of the last pictures made and offers to open it.
void RunConvertCommand(BatchRunner& runner, JobEnvironment& env, const std::function<void()>& ended = {},
                       DesktopOpener* opener = nullptr);

/// The status text while the office starts.
inline constexpr const char* StartingOfficeText = N_("Starting the office...");

}  // namespace pictavo::jobs
