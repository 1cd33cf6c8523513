#include "gui/signal_notifier.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace pictavo::gui {

namespace {

// The write end of the pipe the handler writes to; a handler can reach nothing else safely.
volatile sig_atomic_t signalWriteEnd = -1;
struct sigaction previousTerm {};
struct sigaction previousInt {};

void onSignal(int signal) {
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t written = ::write(signalWriteEnd, &byte, 1);
    errno = saved;
}

}  // namespace

SignalNotifier::SignalNotifier(QObject* parent) : QObject(parent) {
    try {
        pipe_ = makePipe(O_CLOEXEC | O_NONBLOCK);
    } catch (const std::system_error&) {
        // Without a pipe the signals keep their default action, which ends the program as well.
        return;
    }
    signalWriteEnd = pipe_.write.get();
    notifier_ = new QSocketNotifier(pipe_.read.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(pipe_.read.get(), &byte, 1) == 1) emit received(byte);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &previousTerm);
    sigaction(SIGINT, &action, &previousInt);
}

bool SignalNotifier::pending() const {
    if (!pipe_.read) return false;
    pollfd ready{pipe_.read.get(), POLLIN, 0};
    return ::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN);
}

SignalNotifier::~SignalNotifier() {
    if (!pipe_.read) return;
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGINT, &previousInt, nullptr);
    delete notifier_;
    signalWriteEnd = -1;
}

}  // namespace pictavo::gui
