#pragma once

#include "common/main_thread.h"
#include "watch/change_kinds.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pictavo::watch {

/// How often a folder that could not be opened is tried again.
inline constexpr std::chrono::milliseconds MissingFolderRetry{30000};

/// The worker of one active TFileSystemWatcher: waits for inotify events of the watched tree and
/// hands each batch to the main thread, where DeliverChanges reports it; it waits until that ran.
/// Created suspended; Resume starts it. Destruction asks it to end and joins it.
class TShellChangeThread {
public:
    TShellChangeThread(TFileSystemWatcher& owner, TFileDealMethod handler, TWatchTroubleMethod onTrouble,
                       MainThreadHandoff& mainThread);
    ~TShellChangeThread();
    TShellChangeThread(const TShellChangeThread&) = delete;
    TShellChangeThread& operator=(const TShellChangeThread&) = delete;

    /// Main thread. Stores the settings (folder with "/" ensured) and runs OpenWatch; switched off,
    /// it only drops the watches.
    void Configure(const std::string& folder, const std::string& filters, std::uint32_t mask, bool subTree,
                   bool active);
    /// Main thread. (Re)opens the folder with fresh watches; false when it cannot be watched.
    bool OpenWatch();
    /// The most folders this thread watches; past it, as if the system's limit were reached.
    void setMaxWatches(std::size_t maxWatches);
    /// Told on the main thread when a folder the monitor waited for is watched (again); lost is
    /// true when it had been watched and went away.
    void setOnWatchBack(TWatchBackMethod handler);
    /// MissingFolderRetry unless a test shortens it.
    void setRetryInterval(std::chrono::milliseconds interval);
    void Resume();
    /// Main thread. No change is reported from here on; the thread is woken and joined.
    void Terminate();

    /// One pass of the thread's loop, waiting at most maxWait for events: reads what the kernel has,
    /// and hands a non-empty batch to the main thread, returning after it was delivered (or the
    /// thread was asked to end). True when a batch was handed over.
    bool step(std::chrono::milliseconds maxWait);

    /// Main thread: reports the handed-over batch through ReportChange.
    void DeliverChanges();
    /// Main thread: the extension filter, then the handler with full paths.
    void ReportChange(TFileOperation operation, const std::string& newName, const std::string& oldName);

    /// A folder is open and watched.
    bool watching() const;
    bool watchLimitReached() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
    std::thread thread_;
};

/// Walks one batch as the main thread reports it: names trimmed, the old name of a rename kept for
/// the rest of the batch, a new-name record without its old-name record in the batch dropped.
void walkChangeBatch(const std::vector<ChangeRecord>& batch,
                     const std::function<void(TFileOperation, const std::string& newName,
                                              const std::string& oldName)>& report);

/// The extension test of the monitor: the lower-cased extension of name occurs in the lower-cased
/// filter text, or a pattern of the filter widens to the name's longer extension as a folder search's
/// does ("*.ppt" and deck.pptx), or the filter text is empty or exactly "*.*".
bool passesFileFilter(const std::string& name, const std::string& filters);

}  // namespace pictavo::watch
