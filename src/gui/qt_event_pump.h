#pragma once

#include "common/ui_host.h"
#include "common/main_thread.h"

#include <QObject>

#include <atomic>
#include <functional>

namespace pictavo::gui {

/// The desktop's message loop behind the seams the jobs and monitors call: pending events are
/// processed on the interface thread, and posted tasks run there in order.
class QtEventPump : public MessagePump, public MainThreadHandoff {
public:
    QtEventPump();

    /// Processes pending events when called on the interface thread; elsewhere there is nothing to do.
    void processPendingMessages() override;
    bool shuttingDown() const override { return shutdown_.load(); }
    /// From now on long operations learn that the program is ending; callable from any thread.
    void requestShutdown() { shutdown_ = true; }

    void post(std::function<void()> task) override;

private:
    QObject receiver_;
    std::atomic<bool> shutdown_{false};
};

}  // namespace pictavo::gui
