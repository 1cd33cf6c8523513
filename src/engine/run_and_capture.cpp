#include "engine/run_and_capture.h"

#include "common/translate.h"
#include "common/ui_host.h"
#include "common/unique_fd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace pictavo::engine {

namespace {

/// A pipe for one of the child's output streams.
PipeFds outputPipe() {
    // Close-on-exec: the child gets only the ends that the spawn actions place on 1 and 2.
    PipeFds pipe = makePipe(O_CLOEXEC);
    // Only our end reads without blocking; the child's end must block as any stdout does.
    const int readEnd = pipe.read.get();
    if (::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::system_category(), "pipe");
    return pipe;
}

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

/// Appends what the pipe holds now. False once the pipe has closed or failed.
bool drain(int fd, std::string& out) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            // The result is text: zero bytes are dropped rather than cutting it short.
            if (!std::memchr(buffer, 0, static_cast<std::size_t>(n))) {
                out.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            for (ssize_t i = 0; i < n; ++i)
                if (buffer[i] != '\0') out.push_back(buffer[i]);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;
    }
}

}  // namespace

std::string CommandLineText(const std::vector<std::string>& argv) {
    std::string line;
    for (const auto& arg : argv) {
        if (!line.empty()) line += ' ';
        line += '"' + arg + '"';
    }
    return line;
}

std::string NormaliseLineEnds(std::string text) {
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    std::size_t start = 0;
    for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
        const std::size_t end = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
        result.append(text, start, end - start);
        result += "\r\n";
        start = lf + 1;
    }
    result.append(text, start, std::string::npos);
    return result;
}

std::string RunAndCapture(const std::vector<std::string>& argv, MessagePump* pump) {
    if (argv.empty()) return common::fillText(common::Tr("can not run \"%s\", %s"), {"", std::system_category().message(ENOENT)});

    PipeFds out = outputPipe();
    PipeFds err = outputPipe();

    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), 1);
    posix_spawn_file_actions_adddup2(actions.get(), err.write.get(), 2);

    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    const int spawnError = posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), environ);
    out.write.reset();
    err.write.reset();
    if (spawnError != 0)
        return common::fillText(common::Tr("can not run \"%s\", %s"), {CommandLineText(argv), std::system_category().message(spawnError)});

    std::string result;
    bool outOpen = true, errOpen = true, ended = false;
    auto reaped = [pid] {
        const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
        return done == pid || (done < 0 && errno == ECHILD);
    };
    while (!ended && (outOpen || errOpen)) {
        pollfd fds[2];
        nfds_t count = 0;
        if (outOpen) fds[count++] = {out.read.get(), POLLIN, 0};
        if (errOpen) fds[count++] = {err.read.get(), POLLIN, 0};
        ::poll(fds, count, 10);
        if (outOpen) outOpen = drain(out.read.get(), result);
        if (errOpen) errOpen = drain(err.read.get(), result);
        ended = reaped();
        if (pump) {
            pump->processPendingMessages();
            if (pump->shuttingDown()) break;
        }
    }
    // A child that closed both streams, usually one about to end, is reaped in the background
    // so that it neither holds up the caller nor stays behind as a zombie.
    if (!ended && !reaped()) std::thread([pid] { while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {} }).detach();
    // Output written just before the child ended is still in the pipes. Take what is there
    // without waiting for an end of file a grandchild holding the pipe could keep away.
    if (outOpen) drain(out.read.get(), result);
    if (errOpen) drain(err.read.get(), result);
    return NormaliseLineEnds(std::move(result));
}

}  // namespace pictavo::engine
