#pragma once

#include "shell/window_state.h"

#include <QObject>

namespace pictavo::shell {
class Settings;
}

namespace pictavo::gui {

class MainWindow;

/// The window as the user left it: its place, maximised or not, the splitters and the columns of
/// both pages, kept in set.ini from one run to the next.
class WindowMemory : public QObject {
    Q_OBJECT
public:
    WindowMemory(MainWindow& window, shell::Settings& settings);

    /// Before the window is first shown: the stored place where a screen shows it, else the middle
    /// of the screen; the stored splitters and columns.
    void restore();
    /// At shutdown: what the window shows now. A window never shown keeps the stored place.
    /// A refused write is passed over, as the window is closing.
    void store();

    static shell::WindowState capture(const MainWindow& window);
    /// Applies a state; false when it holds no place the screens can show (the window is left where it is).
    static bool apply(MainWindow& window, const shell::WindowState& state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindow& window_;
    shell::Settings& settings_;
    bool shown_ = false;
};

}  // namespace pictavo::gui
