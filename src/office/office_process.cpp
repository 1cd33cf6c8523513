#include "office/office_process.h"

#include "engine/automation.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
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
}  // namespace

std::unique_ptr<OfficeProcess> OfficeProcess::start(const std::vector<std::string>& argv, const std::string& logFile) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    SpawnActions fa;
    posix_spawn_file_actions_addopen(&fa.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa.actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&fa.actions, 1, 2);
    // Our other descriptors (a test runner's pipes, say) must not stay open for the office's lifetime.
    posix_spawn_file_actions_addclosefrom_np(&fa.actions, 3);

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
    bool searchPath = argv[0].find('/') == std::string::npos;
    int rc = searchPath ? posix_spawnp(&pid, args[0], &fa.actions, &sa.attributes, args.data(), environ)
                        : posix_spawn(&pid, args[0], &fa.actions, &sa.attributes, args.data(), environ);
    if (rc != 0)
        throw automation::AutomationError("The office program " + argv[0] + " cannot be started: " + std::strerror(rc));
    return std::unique_ptr<OfficeProcess>(new OfficeProcess(pid));
}

OfficeProcess::~OfficeProcess() { hasEnded(); }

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
