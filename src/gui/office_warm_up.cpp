/*
 * Starts the office ahead of a first conversion and puts a starting text in both status panels
 * meanwhile. request() sets the text and gives the pool or the single converter a callback that
 * posts started() to the interface thread, which clears the text only where it still stands.
 */
#include "gui/office_warm_up.h"

#include "common/translate.h"
#include "jobs/pooled_job.h"
#include "jobs/single_file_job.h"

namespace pictavo::gui {

void OfficeWarmUp::request() {
    if (requested_ || batch_.running() || batch_.formatTableFailed) return;
    requested_ = true;
    const std::string starting = common::Tr(jobs::StartingOfficeText);
    if (env_.status.manualPanel.empty()) env_.status.manualPanel = starting;
    if (env_.status.watchPanel.empty()) env_.status.watchPanel = starting;
    env_.status.notify();
    // A weak handle: once the object and its self_ are gone, lock() fails and started() is
    // skipped.
    std::weak_ptr<OfficeWarmUp*> self = self_;
    auto done = [self, &mainThread = mainThread_] {
        mainThread.post([self] {
            if (auto alive = self.lock()) (*alive)->started();
        });
    };
    // The offices the next batch will use: the pool's first one, or the single converter.
    if (auto pool = jobs::PoolFor(env_)) pool->startHost(done);
    else env_.converter.StartHost(done);
}

void OfficeWarmUp::started() {
    const std::string starting = common::Tr(jobs::StartingOfficeText);
    if (env_.status.manualPanel == starting && !batch_.running()) env_.status.manualPanel.clear();
    if (env_.status.watchPanel == starting) env_.status.watchPanel.clear();
    env_.status.notify();
}

}  // namespace pictavo::gui
