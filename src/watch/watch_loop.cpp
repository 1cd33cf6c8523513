#include "watch/watch_loop.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace pictavo::watch {

ShutdownSignals::ShutdownSignals(EventLoop& loop) : loop_(loop) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    if (int error = pthread_sigmask(SIG_BLOCK, &signals, &previous_); error != 0)
        throw std::system_error(error, std::generic_category(), "pthread_sigmask");
    signalFd_ = signalfd(-1, &signals, SFD_CLOEXEC);
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (signalFd_ < 0 || stopFd_ < 0) {
        int error = errno;
        if (signalFd_ >= 0) ::close(signalFd_);
        if (stopFd_ >= 0) ::close(stopFd_);
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
        throw std::system_error(error, std::generic_category(), "signalfd");
    }
    reader_ = std::thread([this] {
        pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            signalfd_siginfo info;
            if (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                received_ = static_cast<int>(info.ssi_signo);
                loop_.requestShutdown();
            }
        }
    });
}

ShutdownSignals::~ShutdownSignals() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(stopFd_, &one, sizeof one);
    reader_.join();
    ::close(signalFd_);
    ::close(stopFd_);
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void RunWatchLoop(WatchRuntime& runtime, EventLoop& loop) {
    while (!loop.shuttingDown()) {
        bool done = false;
        while (!done && !loop.shuttingDown()) runtime.ProcessWatchQueue(done);
        if (loop.shuttingDown()) break;
        // Nothing to do: sleep until a monitor hands something over or shutdown is requested.
        loop.waitForWork(std::chrono::hours(1));
    }
}

}  // namespace pictavo::watch
