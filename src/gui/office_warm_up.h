#pragma once

#include "common/main_thread.h"
#include "jobs/batch_runner.h"
#include "jobs/job_environment.h"

#include <memory>

namespace pictavo::gui {

/// Starts the office in the background once the window has something to convert (its first row,
/// a started watch), so the first "Convert" finds it running; a window that only looks starts
/// none. The status bars say "Starting the office..." meanwhile.
class OfficeWarmUp {
public:
    OfficeWarmUp(jobs::JobEnvironment& env, jobs::BatchRunner& batch, MainThreadHandoff& mainThread)
        : env_(env), batch_(batch), mainThread_(mainThread) {}
    OfficeWarmUp(const OfficeWarmUp&) = delete;
    OfficeWarmUp& operator=(const OfficeWarmUp&) = delete;

    /// The first call starts the office; later ones do nothing.
    void request();
    bool requested() const { return requested_; }

private:
    void started();

    jobs::JobEnvironment& env_;
    jobs::BatchRunner& batch_;
    MainThreadHandoff& mainThread_;
    bool requested_ = false;
    /// The start reports from another thread, possibly after this object is gone.
    std::shared_ptr<OfficeWarmUp*> self_ = std::make_shared<OfficeWarmUp*>(this);
};

}  // namespace pictavo::gui
