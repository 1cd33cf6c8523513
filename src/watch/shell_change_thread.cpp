#include "watch/shell_change_thread.h"

#include "common/translate.h"
#include "common/ascii_case.h"

#include "common/mask_match.h"
#include "common/paths.h"
#include "discovery/find_file.h"
#include "common/trim.h"
#include "common/unique_fd.h"
#include "watch/inotify_instance.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace pictavo::watch {

namespace {

/// One opening of the folder. Immutable once published, apart from the tree, which only the
/// monitor thread touches; the folder is a copy, so the thread never reads what Configure writes.
struct Session {
    std::string folder;
    std::unique_ptr<InotifyInstance> kernel;
    std::unique_ptr<InotifyTree> tree;
    std::uint64_t generation = 0;
    std::size_t overflowsTold = 0;
};

/// The parent of a folder that is not there: tells when an entry of the folder's name arrives.
struct ParentWatch {
    InotifyInstance kernel;
    std::string name;
};

std::optional<InotifyTree::Clock::time_point> earliest(std::optional<InotifyTree::Clock::time_point> a,
                                                      std::optional<InotifyTree::Clock::time_point> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

int pollTimeout(std::chrono::milliseconds maxWait, std::optional<InotifyTree::Clock::time_point> deadline) {
    long long wait = maxWait == std::chrono::milliseconds::max() ? -1 : maxWait.count();
    if (deadline) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - InotifyTree::Clock::now()).count();
        left = std::max<long long>(left, 0);
        wait = wait < 0 ? left : std::min<long long>(wait, left);
    }
    return static_cast<int>(std::min<long long>(wait, 1 << 30));
}

}  // namespace

bool passesFileFilter(const std::string& name, const std::string& filters) {
    std::string extension = lowerAscii(paths::extensionOf(name));
    if (!extension.empty() && lowerAscii(filters).find(extension) != std::string::npos) return true;
    // As in a folder search, "*.ppt" lets deck.pptx through too.
    for (const std::string& pattern : discovery::SplitFilter(filters))
        if (WidensToLongerExtension(pattern, name)) return true;
    return filters.empty() || filters == "*.*";
}

void walkChangeBatch(const std::vector<ChangeRecord>& batch,
                     const std::function<void(TFileOperation, const std::string&, const std::string&)>& report) {
    std::string newName, oldName;
    bool renamePending = false;
    for (const auto& record : batch) {
        std::string name = trimBlanks(record.name);
        switch (record.action) {
        case change_action::Added:
        case change_action::Removed:
        case change_action::Modified:
            newName = name;
            report(static_cast<TFileOperation>(record.action - 1), newName, oldName);
            break;
        case change_action::RenamedOldName:
            oldName = name;
            renamePending = true;
            break;
        case change_action::RenamedNewName:
            // The rename stays pending: a further new name in this batch pairs with the same old one.
            if (renamePending) {
                newName = name;
                report(TFileOperation::Renamed, newName, oldName);
            }
            break;
        default:
            break;
        }
    }
}

struct TShellChangeThread::Core {
    Core(TFileSystemWatcher& owner_, TFileDealMethod handler_, TWatchTroubleMethod onTrouble_,
         MainThreadHandoff& mainThread_)
        : owner(&owner_),
          handler(std::move(handler_)),
          onTrouble(std::move(onTrouble_)),
          mainThread(mainThread_),
          wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
        if (!wakeFd) throw std::system_error(errno, std::generic_category(), "eventfd");
    }

    // Main thread only.
    TFileSystemWatcher* owner;
    TFileDealMethod handler;
    TWatchTroubleMethod onTrouble;
    MainThreadHandoff& mainThread;
    std::string folder;
    std::string filters;
    std::uint32_t mask = 0;
    bool subTree = true;
    bool active = false;
    std::size_t maxWatches = SIZE_MAX;
    std::chrono::milliseconds retryInterval = MissingFolderRetry;

    // Shared with the monitor thread.
    std::mutex lock;
    std::condition_variable delivered;
    std::shared_ptr<Session> session;
    std::uint64_t generation = 0;
    std::vector<ChangeRecord> batch;
    std::uint64_t batchGeneration = 0;
    bool batchDelivered = true;
    bool stopRequested = false;
    std::atomic<bool> terminated{false};
    std::atomic<bool> watchLimit{false};
    std::atomic<bool> troubleTold{false};
    /// When the thread asks the main thread to try a folder that could not be opened again.
    std::optional<InotifyTree::Clock::time_point> retryAt;
    /// While a retry is due: the parent folder, so that the folder's arrival needs no wait.
    std::shared_ptr<ParentWatch> parent;
    // Main thread only.
    bool missingTold = false;
    /// The folder was watched and went away; cleared when it is watched again.
    bool lost = false;
    TWatchBackMethod onBack;
    UniqueFd wakeFd;

    void wake() {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd.get(), &one, sizeof one);
    }

    bool stopping() {
        std::lock_guard guard(lock);
        return stopRequested;
    }

    void tell(const std::shared_ptr<Core>& self, const std::string& message) {
        mainThread.post([self, message] {
            if (!self->terminated && self->onTrouble) self->onTrouble(*self->owner, message);
        });
    }

    void tellTrouble(std::shared_ptr<Core> self, const std::string& message) {
        if (troubleTold.exchange(true)) return;
        tell(self, message);
    }

    /// Main thread. The watches go with the descriptor; nothing is walked.
    void closeWatch() {
        {
            std::lock_guard guard(lock);
            ++generation;
            session = nullptr;
            retryAt.reset();
            parent = nullptr;
        }
        wake();
    }

    void tellMissing(const std::shared_ptr<Core>& self) {
        tell(self, common::fillText(common::Tr("Error, Can not watch the folder %s: it does not exist or can not be "
                                               "read; trying again every %d s"),
                                    {folder, std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                                                retryInterval).count())}));
    }

    /// A watch on the folder's parent, or none when the parent cannot be watched either (then
    /// only the timer tries again).
    std::shared_ptr<ParentWatch> watchParent() {
        const std::string path = paths::withoutTrailingSeparator(folder);
        const std::string name = paths::fileName(path);
        if (name.empty()) return nullptr;
        try {
            auto watch = std::make_shared<ParentWatch>();
            watch->name = name;
            if (watch->kernel.addWatch(paths::folderOf(path), IN_CREATE | IN_MOVED_TO) < 0) return nullptr;
            return watch;
        } catch (const std::system_error&) {
            return nullptr;
        }
    }

    /// Monitor thread: the watched folder itself was deleted or moved away. The watch waits for it
    /// as for a folder missing at start; the main thread makes the attempts.
    void rootGone(const std::shared_ptr<Core>& self, const std::shared_ptr<Session>& s) {
        {
            std::lock_guard guard(lock);
            if (session != s) return;
            ++generation;
            session = nullptr;
        }
        mainThread.post([self] {
            if (self->terminated || !self->active) return;
            self->lost = true;
            if (!std::exchange(self->missingTold, true)) self->tellMissing(self);
            self->openWatch(self);
        });
    }

    bool openWatch(const std::shared_ptr<Core>& self) {
        const bool wasThere = isFolder(folder);
        auto fresh = std::make_shared<Session>();
        fresh->folder = folder;
        bool ok = false;
        try {
            fresh->kernel = std::make_unique<InotifyInstance>(maxWatches);
            fresh->tree = std::make_unique<InotifyTree>(*fresh->kernel, folder, subTree, mask);
            ok = fresh->tree->open();
            if (fresh->tree->takeWatchLimitNews()) {
                watchLimit = true;
                tellTrouble(self, common::fillText(common::Tr("Error, Can not watch the folder %s and all its sub-folders: "
                                                              "the system's limit of inotify watches "
                                                              "(fs.inotify.max_user_watches) is reached"),
                                                   {folder}));
            }
        } catch (const std::system_error& e) {
            if (e.code().value() == EMFILE || e.code().value() == ENFILE || e.code().value() == ENOMEM) {
                watchLimit = true;
                tellTrouble(self, common::fillText(common::Tr("Error, Can not watch the folder %s: the system's limit of "
                                                              "inotify instances (fs.inotify.max_user_instances) is reached"),
                                                   {folder}));
            }
        }
        // A folder that is not there yet (a mount not up), or no longer, is tried again from time
        // to time, and at once when its parent sees it arrive.
        const bool retry = !ok && !watchLimit && active;
        std::shared_ptr<ParentWatch> parentWatch = retry ? watchParent() : nullptr;
        if (retry && !std::exchange(missingTold, true)) tellMissing(self);
        {
            std::lock_guard guard(lock);
            fresh->generation = ++generation;
            session = ok ? fresh : nullptr;
            parent = parentWatch;
            if (retry)
                // It may have come between the attempt and the parent's watch; one that was there
                // and could not be watched waits for the timer.
                retryAt = InotifyTree::Clock::now() +
                          (parentWatch && !wasThere && isFolder(folder) ? std::chrono::milliseconds(0) : retryInterval);
            else
                retryAt.reset();
        }
        wake();  // the thread drops the old descriptor and waits on the new one
        if (ok && (missingTold || lost)) {
            // Back after a wait: what arrived meanwhile was never reported.
            const bool wasLost = std::exchange(lost, false);
            missingTold = false;
            mainThread.post([self, wasLost] {
                if (!self->terminated && self->onBack) self->onBack(*self->owner, wasLost);
            });
        }
        return ok;
    }

    static bool isFolder(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    bool step(const std::shared_ptr<Core>& self, std::chrono::milliseconds maxWait) {
        std::shared_ptr<Session> s;
        std::shared_ptr<ParentWatch> p;
        std::optional<InotifyTree::Clock::time_point> retry;
        {
            std::lock_guard guard(lock);
            if (stopRequested) return false;
            s = session;
            p = s ? nullptr : parent;
            retry = retryAt;
        }
        const int watchedFd = s ? s->kernel->fd() : p ? p->kernel.fd() : -1;
        pollfd fds[2] = {{wakeFd.get(), POLLIN, 0}, {watchedFd, POLLIN, 0}};
        int ready = ::poll(fds, watchedFd >= 0 ? 2 : 1,
                           pollTimeout(maxWait, earliest(s ? s->tree->nextMoveDeadline() : std::nullopt, retry)));
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            std::uint64_t count;
            [[maybe_unused]] auto n = ::read(wakeFd.get(), &count, sizeof count);
        }
        if (!s) {
            bool arrived = false;
            if (p && ready > 0 && (fds[1].revents & POLLIN)) {
                std::vector<RawEvent> events;
                while (p->kernel.read(events)) {
                }
                for (const auto& event : events) arrived = arrived || event.name == p->name;
            }
            if (retry && (arrived || InotifyTree::Clock::now() >= *retry)) {
                {
                    std::lock_guard guard(lock);
                    if (retryAt != retry) return false;  // opened, closed or rescheduled meanwhile
                    retryAt.reset();
                }
                // The settings belong to the main thread: the attempt is made there.
                mainThread.post([self] {
                    if (!self->terminated && self->active) self->openWatch(self);
                });
            }
            return false;
        }
        {
            std::lock_guard guard(lock);
            if (stopRequested || session != s) return false;
        }
        std::vector<ChangeRecord> records;
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            std::vector<RawEvent> events;
            // Bounded so that a steady stream of events still gets handed over.
            for (int reads = 0; reads < 64; ++reads) {
                events.clear();
                if (!s->kernel->read(events)) {
                    s->tree->queueDrained();
                    break;
                }
                auto now = InotifyTree::Clock::now();
                for (const auto& event : events) s->tree->handle(event, now, records);
            }
        }
        if (s->tree->rootGone()) {
            // What the folder reported on its way out went with it.
            rootGone(self, s);
            return false;
        }
        s->tree->expireMoves(InotifyTree::Clock::now(), records);
        for (; s->overflowsTold < s->tree->overflows(); ++s->overflowsTold)
            tell(self, common::fillText(common::Tr("Error, Too many changes at once in %s (the system's inotify queue "
                                                   "overflowed): the folder was searched again for files that "
                                                   "arrived meanwhile"),
                                        {s->folder}));
        if (s->tree->takeWatchLimitNews()) {
            watchLimit = true;
            tellTrouble(self, common::fillText(common::Tr("Error, Can not watch all sub-folders of %s: the system's "
                                                          "limit of inotify watches (fs.inotify.max_user_watches) is "
                                                          "reached"),
                                               {s->folder}));
        }
        if (records.empty()) return false;

        std::unique_lock guard(lock);
        batch = std::move(records);
        batchGeneration = s->generation;
        batchDelivered = false;
        guard.unlock();
        mainThread.post([self] { self->deliver(); });
        guard.lock();
        delivered.wait(guard, [&] { return batchDelivered || stopRequested; });
        return true;
    }

    void deliver() {
        std::vector<ChangeRecord> local;
        bool current;
        {
            std::lock_guard guard(lock);
            local.swap(batch);
            current = batchGeneration == generation;
        }
        struct Done {
            Core& core;
            ~Done() {
                {
                    std::lock_guard guard(core.lock);
                    core.batchDelivered = true;
                }
                core.delivered.notify_all();
            }
        } done{*this};
        // A batch read from a folder that OpenWatch has since replaced belongs to the old watch.
        if (!current) return;

        walkChangeBatch(local, [this](TFileOperation operation, const std::string& newName,
                                      const std::string& oldName) { report(operation, newName, oldName); });
    }

    void report(TFileOperation operation, const std::string& newName, const std::string& oldName) {
        if (terminated || !handler || !active) return;
        if (!passesFileFilter(newName, filters)) return;
        handler(*owner, operation, folder + newName, folder + oldName);
    }
};

TShellChangeThread::TShellChangeThread(TFileSystemWatcher& owner, TFileDealMethod handler,
                                       TWatchTroubleMethod onTrouble, MainThreadHandoff& mainThread)
    : core_(std::make_shared<Core>(owner, std::move(handler), std::move(onTrouble), mainThread)) {}

TShellChangeThread::~TShellChangeThread() { Terminate(); }

void TShellChangeThread::Configure(const std::string& folder, const std::string& filters, std::uint32_t mask,
                                   bool subTree, bool active) {
    core_->subTree = subTree;
    core_->mask = mask;
    core_->folder = paths::withTrailingSeparator(folder);
    core_->filters = filters;
    core_->active = active;
    // Switched off means about to stop: the watches are dropped, never rebuilt.
    if (active)
        OpenWatch();
    else
        core_->closeWatch();
}

void TShellChangeThread::setOnWatchBack(TWatchBackMethod handler) { core_->onBack = std::move(handler); }

void TShellChangeThread::setRetryInterval(std::chrono::milliseconds interval) { core_->retryInterval = interval; }

void TShellChangeThread::setMaxWatches(std::size_t maxWatches) { core_->maxWatches = maxWatches; }

bool TShellChangeThread::OpenWatch() { return core_->openWatch(core_); }

void TShellChangeThread::Resume() {
    if (thread_.joinable()) return;
    thread_ = std::thread([core = core_] {
        while (!core->stopping()) core->step(core, std::chrono::milliseconds::max());
    });
}

void TShellChangeThread::Terminate() {
    core_->terminated = true;
    {
        std::lock_guard guard(core_->lock);
        core_->stopRequested = true;
    }
    core_->delivered.notify_all();
    core_->wake();
    if (thread_.joinable()) thread_.join();
    std::lock_guard guard(core_->lock);
    core_->session.reset();
}

bool TShellChangeThread::step(std::chrono::milliseconds maxWait) { return core_->step(core_, maxWait); }

void TShellChangeThread::DeliverChanges() { core_->deliver(); }

void TShellChangeThread::ReportChange(TFileOperation operation, const std::string& newName,
                                      const std::string& oldName) {
    core_->report(operation, newName, oldName);
}

bool TShellChangeThread::watching() const {
    std::lock_guard guard(core_->lock);
    return core_->session != nullptr;
}

bool TShellChangeThread::watchLimitReached() const { return core_->watchLimit; }

}  // namespace pictavo::watch
