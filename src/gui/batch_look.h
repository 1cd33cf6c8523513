#pragma once

#include <QPointer>

#include <vector>

class QAction;
class QObject;

namespace pictavo::gui {

class MainWindow;

/// The window's look while a batch runs: "Convert" turns into "Stop" in the same place with the
/// same shortcut (Esc too), and the commands that would change the list or the options are greyed.
/// The Help menu, "View result log" and Exit stay as they are. Lasts until end() or its end.
class BatchLook {
public:
    explicit BatchLook(MainWindow& window);
    ~BatchLook();
    BatchLook(const BatchLook&) = delete;
    BatchLook& operator=(const BatchLook&) = delete;

    /// Back to the idle look; once.
    void end();
    /// Stop greyed while a stop request waits for its question (before the next file).
    void showStopPending(bool pending);

private:
    void showConvert(bool running);
    void disable(QObject* item);

    MainWindow& window_;
    std::vector<QPointer<QObject>> disabled_;
    bool ended_ = false;
};

}  // namespace pictavo::gui
