#pragma once

#include "jobs/batch_runner.h"

#include <QObject>

class QWidget;

namespace pictavo::gui {

/// While a batch runs, a left mouse press in the window's work area (the lists, the options, the
/// logs) becomes a stop request and does nothing else. Presses on the menu bar, the tool bars, the
/// page tabs and in any other window (boxes, menus) act as usual.
class StopWatcher : public QObject {
public:
    StopWatcher(jobs::BatchRunner& batch, const QWidget& window) : batch_(batch), window_(window) {}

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
    bool passes(const QWidget& widget) const;

    jobs::BatchRunner& batch_;
    const QWidget& window_;
};

}  // namespace pictavo::gui
