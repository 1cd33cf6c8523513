/*
 * Starts child processes with posix_spawnp, turning SpawnOptions into posix_spawn file actions and
 * attributes held by RAII wrappers. A Subprocess then owns the child's pid and, when output is
 * captured, the non-blocking read end of a pipe. reap() is the only caller of waitpid on the
 * object's behalf and records how the child ended; hasEnded, wait and waitOrKill go through it,
 * while the destructor hands a still-running child to a background thread. kill() does nothing
 * once the child is reaped, because its pid may then be reused.
 */
#include "common/subprocess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <utility>

// Passed to posix_spawnp so that the child gets our current environment.
extern char** environ;

namespace pictavo {

namespace {

/// One of posix_spawn's C objects, destroyed when it goes.
template <typename T, int (*Init)(T*), int (*Destroy)(T*)>
class SpawnObject {
public:
    // Init runs on construction and Destroy on destruction, so the objects are released even when
    // spawn throws midway.
    SpawnObject() { Init(&object_); }
    ~SpawnObject() { Destroy(&object_); }
    SpawnObject(const SpawnObject&) = delete;
    SpawnObject& operator=(const SpawnObject&) = delete;
    T* get() { return &object_; }

private:
    T object_;
};
using FileActions =
    SpawnObject<posix_spawn_file_actions_t, posix_spawn_file_actions_init, posix_spawn_file_actions_destroy>;
using Attributes = SpawnObject<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

}  // namespace

Subprocess Subprocess::spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
    // An empty argv has no program to run; it is reported as ENOENT, as a missing program is.
    if (argv.empty()) throw SpawnError(ENOENT, std::system_category(), "spawn");

    FileActions actions;
    // Standard input is either the given descriptor, duplicated onto 0, or /dev/null opened in the
    // child, so the child never reads our terminal.
    if (options.input >= 0)
        posix_spawn_file_actions_adddup2(actions.get(), options.input, 0);
    else
        posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    PipeFds output;
    if (options.captureOutput) {
        // Close-on-exec: the child gets only the end the actions place on 1 and 2.
        output = makePipe(O_CLOEXEC);
        // Only our end reads without blocking; the child's must block as any standard output does.
        const int readEnd = output.read.get();
        // File status flags belong to the open file description and each pipe end has its own, so
        // O_NONBLOCK here leaves the write end blocking.
        if (::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK) != 0)
            throw std::system_error(errno, std::system_category(), "pipe");
        // Order matters: the write end is first placed on 1, and then 1 is copied onto 2, so both
        // streams share one pipe.
        posix_spawn_file_actions_adddup2(actions.get(), output.write.get(), 1);
        posix_spawn_file_actions_adddup2(actions.get(), 1, 2);
    } else if (!options.outputFile.empty()) {
        const int mode = O_WRONLY | O_CREAT | (options.appendOutput ? O_APPEND : O_TRUNC);
        // The file is opened in the child, so a path that cannot be opened makes posix_spawnp
        // fail.
        posix_spawn_file_actions_addopen(actions.get(), 1, options.outputFile.c_str(), mode, 0600);
        posix_spawn_file_actions_adddup2(actions.get(), 1, 2);
    }
    if (options.passOn >= 0) posix_spawn_file_actions_adddup2(actions.get(), options.passOn, 3);
    // Closes from 3, or from 4 when descriptor 3 carries passOn, so the passed descriptor
    // survives; addclosefrom_np is a glibc extension.
    if (options.closeOthers) posix_spawn_file_actions_addclosefrom_np(actions.get(), options.passOn >= 0 ? 4 : 3);

    Attributes attributes;
    short flags = 0;
    if (options.processGroup) {
        // A group of 0 makes the child lead a new group whose id equals its pid; any other value
        // joins that existing group.
        posix_spawnattr_setpgroup(attributes.get(), *options.processGroup);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    if (options.defaultSignals) {
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        // Ignored signals stay ignored across exec and blocked ones stay blocked, so both are
        // reset explicitly.
        posix_spawnattr_setsigdefault(attributes.get(), &defaults);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(attributes.get(), &none);
        flags |= POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    }
    posix_spawnattr_setflags(attributes.get(), flags);

    std::vector<char*> args;
    // The const_cast only satisfies posix_spawnp's signature; the strings live in argv for the
    // whole call.
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, args[0], actions.get(), attributes.get(), args.data(), environ);
    if (error != 0) throw SpawnError(error, std::system_category(), "can not run " + argv[0]);
    // leadsGroup is true only for processGroup == 0, since an unset optional compares unequal to
    // 0. Only the read end is kept; the write end closes when output is destroyed, so readOutput
    // sees end of file once every process holding that end has closed it.
    return Subprocess(pid, options.processGroup == 0, std::move(output.read));
}

Subprocess::Subprocess(pid_t pid, bool leadsGroup, UniqueFd output)
    : pid_(pid), leadsGroup_(leadsGroup), output_(std::move(output)) {}

// The moved-from object gets pid -1, so its destructor neither waits nor kills.
Subprocess::Subprocess(Subprocess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      leadsGroup_(other.leadsGroup_),
      ended_(other.ended_),
      endText_(std::move(other.endText_)),
      exitCode_(other.exitCode_),
      output_(std::move(other.output_)) {}

Subprocess& Subprocess::operator=(Subprocess&& other) noexcept {
    if (this != &other) {
        // The current child is moved into old first, so that old's destructor reaps it in the
        // background when the block ends.
        Subprocess old(std::move(*this));
        pid_ = std::exchange(other.pid_, -1);
        leadsGroup_ = other.leadsGroup_;
        ended_ = other.ended_;
        endText_ = std::move(other.endText_);
        exitCode_ = other.exitCode_;
        output_ = std::move(other.output_);
    }
    return *this;
}

Subprocess::~Subprocess() {
    // A pid of -1 marks a moved-from object; hasEnded also reaps a child that has already ended.
    if (pid_ < 0 || hasEnded()) return;
    // Neither holds up the caller nor stays behind as a zombie.
    std::thread([pid = pid_] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool Subprocess::reap(int options) {
    // Once the child is reaped its pid is never waited on again, since a second waitpid would fail
    // with ECHILD or could match a reused pid.
    if (ended_ || pid_ < 0) return true;
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid_, &status, options);
    } while (done < 0 && errno == EINTR);
    // With WNOHANG, 0 means the child is still running.
    if (done == 0) return false;
    ended_ = true;
    if (done < 0) {
        // waitpid failed, for example with ECHILD; the child is recorded as ended and exitCode_
        // stays -1.
        endText_ = "ended";
    } else if (WIFEXITED(status)) {
        exitCode_ = WEXITSTATUS(status);
        endText_ = "exit status " + std::to_string(exitCode_);
    } else if (WIFSIGNALED(status)) {
        // A child killed by SIGKILL gives "signal 9", and exitCode_ stays -1.
        endText_ = "signal " + std::to_string(WTERMSIG(status));
    }
    return true;
}

bool Subprocess::hasEnded() { return reap(WNOHANG); }

void Subprocess::wait() { reap(0); }

bool Subprocess::waitOrKill(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Polls every 50 ms instead of blocking, so a 200 ms limit is checked about four times before
    // the kill.
    while (!hasEnded()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill();
            // SIGKILL cannot be caught, so an unlimited wait after it ends soon and reaps the
            // child.
            wait();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void Subprocess::kill() {
    // Until it is reaped its number, and that of the group it leads, cannot be anyone else's.
    if (pid_ > 0 && !ended_) ::kill(leadsGroup_ ? -pid_ : pid_, SIGKILL);
}

bool Subprocess::readOutput(std::string& out, std::chrono::milliseconds wait) {
    if (!output_) return false;
    if (wait.count() > 0) {
        pollfd ready{output_.get(), POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(wait.count()));
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(output_.get(), buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // On the non-blocking read end, EAGAIN means no data for now while the pipe stays open.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        // n == 0 is end of file because every writer has closed; other errors end the capture the
        // same way, and later calls return false at once.
        output_.reset();
        return false;
    }
}

}  // namespace pictavo
