/*
 * Turns SIGTERM and SIGINT into the event loop's shutdown request, and runs the watch queue until
 * that request comes. A signal handler writes the signal's number into a non-blocking pipe, and a
 * reader thread that ShutdownSignals starts drains it and calls requestShutdown. An eventfd wakes
 * that thread to end it. The single global signalPipe is the handler's only link to the pipe.
 */
#include "watch/watch_loop.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/eventfd.h>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace pictavo::watch {

namespace {

// Where the handler writes; a signal handler can reach nothing else.
std::atomic<int> signalPipe{-1};

// Does only a write, which a handler may do, and restores errno so the interrupted code sees its
// own value.
void onShutdownSignal(int signo) {
    int saved = errno;
    int fd = signalPipe.load();
    if (fd >= 0) {
        unsigned char code = static_cast<unsigned char>(signo);
        [[maybe_unused]] auto n = ::write(fd, &code, 1);
    }
    errno = saved;
}

}  // namespace

ShutdownSignals::ShutdownSignals(EventLoop& loop) : loop_(loop) {
    // Non-blocking, so a full pipe never blocks the handler and the reader's drain loop ends once
    // the pipe is empty.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    // The constructor has not finished, so the destructor will not run; the pipe is closed here
    // before throwing.
    if (stopFd_ < 0) {
        int error = errno;
        ::close(pipe_[0]);
        ::close(pipe_[1]);
        throw std::system_error(error, std::generic_category(), "eventfd");
    }
    // Published before the handlers are installed, so the first signal already finds the pipe.
    signalPipe = pipe_[1];
    struct sigaction action {};
    action.sa_handler = onShutdownSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets interrupted system calls elsewhere resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &previousTerm_);
    sigaction(SIGINT, &action, &previousInt_);
    reader_ = std::thread([this] {
        pollfd fds[2] = {{pipe_[0], POLLIN, 0}, {stopFd_, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // A write to stopFd_ ends the thread at once, even with codes still in the pipe.
            if (fds[1].revents) return;
            unsigned char code;
            // Reads until the empty pipe makes read fail; each code is recorded in received_ and
            // requests shutdown.
            while (::read(pipe_[0], &code, 1) == 1) {
                received_ = code;
                loop_.requestShutdown();
            }
        }
    });
}

ShutdownSignals::~ShutdownSignals() {
    // Previous handlers come back and the pipe is unpublished before the reader is stopped and
    // joined, so the descriptors are closed only after no one can use them.
    sigaction(SIGTERM, &previousTerm_, nullptr);
    sigaction(SIGINT, &previousInt_, nullptr);
    signalPipe = -1;
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(stopFd_, &one, sizeof one);
    reader_.join();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
    ::close(stopFd_);
}

// The inner loop runs ProcessWatchQueue until it reports done, checking for shutdown between
// calls; the wait lasts at most an hour before the queue is tried again.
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
