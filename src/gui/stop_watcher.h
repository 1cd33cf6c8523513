#pragma once

#include "jobs/batch_runner.h"

#include <QObject>

namespace pictavo::gui {

/// While a batch runs, a left mouse press anywhere in the program becomes a stop request and
/// does nothing else. Presses in a box that asks a question (a modal dialog) pass as usual.
class StopWatcher : public QObject {
public:
    explicit StopWatcher(jobs::BatchRunner& batch) : batch_(batch) {}

    /// Watches for as long as it lives.
    class Installed {
    public:
        explicit Installed(StopWatcher& watcher);
        ~Installed();
        Installed(const Installed&) = delete;
        Installed& operator=(const Installed&) = delete;

    private:
        StopWatcher& watcher_;
    };

protected:
    bool eventFilter(QObject* target, QEvent* event) override;

private:
    jobs::BatchRunner& batch_;
};

}  // namespace pictavo::gui
