#include "office/office_process.h"

#include "common/translate.h"
#include "engine/automation.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo::office {

namespace {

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

/// Starts the guard of the office group and hands back our end of its pipe. The guard, a shell
/// reading the pipe, waits until that end closes (our process ended, however it ended, or let the
/// office go), then ends the office's whole group. It runs in that group, out of reach of the
/// terminal's signals to ours, and so keeps the group's number from being reused while it waits.
Subprocess startGuard(pid_t office, UniqueFd& ourEnd) {
    auto cannot = [](const std::string& why) {
        return automation::AutomationError(common::fillText(common::Tr("The office cannot be guarded: %s"), {why}));
    };
    PipeFds pipe;
    try {
        pipe = makePipe(O_CLOEXEC);
    } catch (const std::system_error& e) {
        throw cannot(e.code().message());
    }
    const std::vector<std::string> argv = {"/bin/sh", "-c", "read -r _; kill -s KILL -- \"-$1\"", "pictavo-guard",
                                           std::to_string(office)};
    try {
        // None of our descriptors may live on in the guard: a lock held through one would outlast us.
        Subprocess guard = Subprocess::spawn(argv, {.input = pipe.read.get(), .outputFile = "/dev/null", .closeOthers = true,
                                                    .processGroup = office, .defaultSignals = true});
        ourEnd = std::move(pipe.write);
        return guard;
    } catch (const SpawnError&) {
        throw cannot(common::Tr("its guard did not start"));
    }
}
}  // namespace

std::unique_ptr<OfficeProcess> OfficeProcess::start(const std::vector<std::string>& argv, const std::string& logFile,
                                                    int keepOpen) {
    std::vector<std::string> args = argv;
    args[0] = findProgram(argv[0]);
    std::optional<Subprocess> launcher;
    try {
        // A group of its own, which the guard and a kill end as one. Our other descriptors (a test
        // runner's pipes, say) must not stay open for the office's lifetime.
        launcher.emplace(Subprocess::spawn(args, {.outputFile = logFile, .appendOutput = true, .passOn = keepOpen,
                                                  .closeOthers = true, .processGroup = 0, .defaultSignals = true}));
    } catch (const SpawnError& e) {
        throw automation::AutomationError(common::fillText(common::Tr("The office program %s cannot be started: %s"), {argv[0], e.code().message()}));
    }
    std::unique_ptr<OfficeProcess> process(new OfficeProcess(std::move(*launcher)));
    // On failure the destructor ends the office again.
    process->guard_.emplace(startGuard(process->pid(), process->guardPipe_));
    return process;
}

OfficeProcess::~OfficeProcess() { end(std::chrono::milliseconds(0)); }

void OfficeProcess::endGroup() {
    if (groupEnded_) return;
    groupEnded_ = true;
    // The launcher may be gone while its office child lives on; take the whole group down. The
    // guard, a member, keeps the group's number ours until then.
    ::kill(-pid(), SIGKILL);
    guardPipe_.reset();
    if (guard_) guard_->wait();
}

bool OfficeProcess::hasEnded() {
    if (!launcher_.hasEnded()) return false;
    endGroup();
    return true;
}

void OfficeProcess::end(std::chrono::milliseconds grace) {
    launcher_.waitOrKill(grace);
    endGroup();
}

}  // namespace pictavo::office
