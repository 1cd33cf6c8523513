#pragma once

#include "common/main_thread.h"

#include <functional>

namespace pictavo::test {

/// Runs each hand-off at once on the calling thread, so that a test can drive a monitor loop by hand.
struct InlineHandoff : MainThreadHandoff {
    void post(std::function<void()> task) override { task(); }
};

}  // namespace pictavo::test
