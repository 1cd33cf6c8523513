/*
 * Turns SIGTERM, SIGINT and, with Hangup::Reload, SIGHUP into event-loop actions. The handler
 * writes the signal number as one byte into a pipe; a reader thread polls that pipe and an
 * eventfd, then requests shutdown or flags a reload and wakes the loop. The destructor restores
 * the previous handlers, writes the eventfd to stop the thread and joins it.
 */
#include "shell/shutdown_signals.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace pictavo::shell {

namespace {

// Where the handler writes; a signal handler can reach nothing else.
std::atomic<int> signalPipe{-1};

void onShutdownSignal(int signo) {
    // Only errno and write are touched, and errno is restored so the interrupted code sees its own
    // value.
    int saved = errno;
    int fd = signalPipe.load();
    if (fd >= 0) {
        unsigned char code = static_cast<unsigned char>(signo);
        [[maybe_unused]] auto n = ::write(fd, &code, 1);
    }
    errno = saved;
}

}  // namespace

ShutdownSignals::ShutdownSignals(EventLoop& loop, Hangup hangup)
    : loop_(loop),
      signalPipe_(makePipe(O_CLOEXEC | O_NONBLOCK)),
      stopFd_(eventfd(0, EFD_CLOEXEC)),
      hangup_(hangup) {
    if (!stopFd_) throw std::system_error(errno, std::generic_category(), "eventfd");
    // Published before the handlers are installed, so a signal arriving right after sigaction
    // already finds the pipe.
    signalPipe = signalPipe_.write.get();
    struct sigaction action {};
    action.sa_handler = onShutdownSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &previousTerm_);
    sigaction(SIGINT, &action, &previousInt_);
    if (hangup_ == Hangup::Reload) sigaction(SIGHUP, &action, &previousHup_);
    reader_ = std::thread([this] {
        pollfd fds[2] = {{signalPipe_.read.get(), POLLIN, 0}, {stopFd_.get(), POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // A stop request ends the thread even when signal bytes are still waiting.
            if (fds[1].revents) return;
            unsigned char code;
            while (::read(signalPipe_.read.get(), &code, 1) == 1) {
                if (code == SIGHUP) {
                    reloadRequested_ = true;
                    loop_.post([] {});  // wakes the loop, which then looks at the request
                    continue;
                }
                received_ = code;
                loop_.requestShutdown();
            }
        }
    });
}

ShutdownSignals::~ShutdownSignals() {
    sigaction(SIGTERM, &previousTerm_, nullptr);
    sigaction(SIGINT, &previousInt_, nullptr);
    if (hangup_ == Hangup::Reload) sigaction(SIGHUP, &previousHup_, nullptr);
    // Cleared after the handlers are restored; the eventfd write then wakes poll, and join waits
    // for the thread before the members it uses are destroyed.
    signalPipe = -1;
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(stopFd_.get(), &one, sizeof one);
    reader_.join();
}

}  // namespace pictavo::shell
