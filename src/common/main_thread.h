#pragma once

#include <functional>

namespace pictavo {

/// Hands work to the thread that owns the interface state. A monitor thread posts its batch here and
/// waits for it to run; the desktop window answers with its own event loop, a run without windows
/// with EventLoop.
class MainThreadHandoff {
public:
    virtual ~MainThreadHandoff() = default;
    /// Queues task to run on the main thread; callable from any thread, never runs it inline.
    virtual void post(std::function<void()> task) = 0;
};

}  // namespace pictavo
