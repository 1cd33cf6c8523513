#pragma once

#include "common/unique_fd.h"

#include <QObject>

class QSocketNotifier;

namespace pictavo::gui {

/// Turns SIGTERM and SIGINT into a signal on the interface thread. One per process; the previous
/// handlers come back on destruction.
class SignalNotifier : public QObject {
    Q_OBJECT
public:
    explicit SignalNotifier(QObject* parent = nullptr);
    ~SignalNotifier() override;

    /// True once a signal came that the event loop has not taken yet: a wait before the loop
    /// runs asks this.
    bool pending() const;

signals:
    void received(int signal);

private:
    PipeFds pipe_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace pictavo::gui
