#include "office/office_process.h"

#include "common/translate.h"
#include "engine/automation.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace pictavo::office {

namespace {
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};
struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

/// The program to run: a name without "/" is looked up in PATH, as a shell would.
std::string findProgram(const std::string& name) {
    auto cannot = [&](int error) {
        return automation::AutomationError(
            error == ENOENT ? common::fillText(common::Tr("The office program %s was not found"), {name})
                            : common::fillText(common::Tr("The office program %s cannot be started: %s"), {name, std::strerror(error)}));
    };
    if (name.find('/') != std::string::npos) {
        if (::access(name.c_str(), X_OK) != 0) throw cannot(errno);
        return name;
    }
    const char* path = std::getenv("PATH");
    std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t begin = 0; begin <= folders.size();) {
        std::size_t colon = folders.find(':', begin);
        if (colon == std::string::npos) colon = folders.size();
        std::string folder = folders.substr(begin, colon - begin);
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = colon + 1;
    }
    throw automation::AutomationError(common::fillText(common::Tr("The office program %s was not found in PATH"), {name}));
}

/// The guard's whole life, in a child of a possibly multi-threaded process: only calls that are
/// safe after fork. It waits until our end of the pipe closes (our process ended, or let the office
/// go) or the office's launcher ends, then ends the office's whole group.
[[noreturn]] void guardOffice(int pipeEnd, pid_t office) {
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
    }
    ::dup2(pipeEnd, 3);
    // None of our descriptors may live on in the guard: a lock held through one would outlast us.
    ::syscall(SYS_close_range, 4U, ~0U, 0U);
    // In the office's group, out of reach of the terminal's signals to ours.
    ::setpgid(0, office);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int officeFd = static_cast<int>(::syscall(SYS_pidfd_open, office, 0U));
    struct pollfd watched[2] = {{3, POLLIN, 0}, {officeFd, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(watched, officeFd >= 0 ? 2 : 1, officeFd >= 0 ? -1 : 200);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) break;
        if (officeFd < 0 && ::kill(office, 0) != 0) break;
    }
    ::kill(-office, SIGKILL);
    ::_exit(0);
}

/// Starts the guard of the office group, detached from us (its parent ends at once), and returns
/// our end of its pipe.
UniqueFd startGuard(pid_t office) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw automation::AutomationError(common::fillText(common::Tr("The office cannot be guarded: %s"), {std::strerror(errno)}));
    UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
    const pid_t middle = ::fork();
    if (middle == 0) {
        const pid_t guard = ::fork();
        if (guard == 0) guardOffice(readEnd.get(), office);
        ::_exit(guard < 0 ? 1 : 0);
    }
    if (middle < 0)
        throw automation::AutomationError(common::fillText(common::Tr("The office cannot be guarded: %s"), {std::strerror(errno)}));
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw automation::AutomationError(common::fillText(common::Tr("The office cannot be guarded: %s"), {common::Tr("its guard did not start")}));
    return writeEnd;
}
}  // namespace

std::unique_ptr<OfficeProcess> OfficeProcess::start(const std::vector<std::string>& argv, const std::string& logFile,
                                                    int keepOpen) {
    const std::string program = findProgram(argv[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    SpawnActions fa;
    posix_spawn_file_actions_addopen(&fa.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa.actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&fa.actions, 1, 2);
    if (keepOpen >= 0) posix_spawn_file_actions_adddup2(&fa.actions, keepOpen, 3);
    // Our other descriptors (a test runner's pipes, say) must not stay open for the office's lifetime.
    posix_spawn_file_actions_addclosefrom_np(&fa.actions, keepOpen >= 0 ? 4 : 3);

    SpawnAttributes sa;
    posix_spawnattr_setpgroup(&sa.attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&sa.attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&sa.attributes, &none);
    posix_spawnattr_setflags(&sa.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &fa.actions, &sa.attributes, args.data(), environ);
    if (rc != 0)
        throw automation::AutomationError(common::fillText(common::Tr("The office program %s cannot be started: %s"), {argv[0], std::strerror(rc)}));
    std::unique_ptr<OfficeProcess> process(new OfficeProcess(pid));
    process->guard_ = startGuard(pid);  // on failure the destructor ends the office again
    return process;
}

OfficeProcess::~OfficeProcess() {
    if (!hasEnded()) {
        ::kill(-pid_, SIGKILL);
        reap(0);
    }
}

bool OfficeProcess::reap(int options) {
    if (ended_) return true;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &status, options);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    ended_ = true;
    if (r < 0)
        endText_ = "ended";
    else if (WIFEXITED(status))
        endText_ = "exit status " + std::to_string(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        endText_ = "signal " + std::to_string(WTERMSIG(status));
    // The launcher may be gone while its office child lives on; take the whole group down.
    ::kill(-pid_, SIGKILL);
    guard_.reset();
    return true;
}

bool OfficeProcess::hasEnded() { return reap(WNOHANG); }

void OfficeProcess::end(std::chrono::milliseconds grace) {
    auto deadline = std::chrono::steady_clock::now() + grace;
    while (!hasEnded()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(-pid_, SIGKILL);
            reap(0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace pictavo::office
