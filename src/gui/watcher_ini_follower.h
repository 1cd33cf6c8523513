#pragma once

#include "common/main_thread.h"
#include "watch/file_system_watcher.h"

#include <QObject>
#include <QTimer>

namespace pictavo::watch {
class WatchRuntime;
}

namespace pictavo::gui {

/// Follows watcher.ini while the window runs: a change on disk (an edit by hand, another
/// program) reaches the watch runtime once the file has been quiet for a moment, so that an
/// editor's several steps of one save are read as one change.
class WatcherIniFollower : public QObject {
    Q_OBJECT
public:
    WatcherIniFollower(watch::WatchRuntime& runtime, MainThreadHandoff& mainThread);
    ~WatcherIniFollower() override;

    /// How long the file must be quiet before it is read.
    static constexpr int SettleMs = 300;

private:
    watch::TFileSystemWatcher monitor_;
    QTimer settle_;
};

}  // namespace pictavo::gui
