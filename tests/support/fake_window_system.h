#pragma once

#include "engine/process_finder.h"
#include "engine/window_system.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace pictavo::test {

/// An in-memory window system, safe to use from several threads. It records every message
/// sent to a window ("focus 3", "down 3", "up 3", "char 4 97"), and can show a dialog that
/// blocks its caller until one of its buttons is pressed, as a modal dialog blocks the call
/// that showed it.
class FakeWindowSystem : public engine::WindowSystem {
public:
    using WindowId = engine::WindowId;

    WindowId addTopLevel(const std::string& text, const std::string& cls, WindowId owner = engine::NoWindow,
                         int pid = 0);
    WindowId addChild(WindowId parent, const std::string& text, const std::string& cls);
    /// Removes the window and everything below it.
    void remove(WindowId window);

    /// Shows a top-level dialog of class "#32770" with one button per caption, owned by owner and
    /// belonging to the owner's process, and waits until one of its buttons is pressed or the wait
    /// is over. The dialog is gone afterwards. Returns the pressed caption, empty when none.
    std::string showDialog(WindowId owner, const std::vector<std::string>& captions, std::chrono::milliseconds wait);
    /// How many enumerations of the top-level windows listed the last dialog of showDialog.
    int dialogSightings() const;

    std::vector<std::string> messages() const;
    /// The characters typed into a window, as UTF-8.
    std::string typed(WindowId window) const;

    std::vector<WindowId> topLevelWindows() override;
    std::vector<WindowId> children(WindowId window) override;
    std::string text(WindowId window) override;
    std::string className(WindowId window) override;
    WindowId owner(WindowId window) override;
    int processId(WindowId window) override;
    void pressButton(WindowId button) override;
    void typeCharacter(WindowId window, char32_t character) override;

private:
    struct Window {
        std::string text, cls;
        WindowId owner = engine::NoWindow;
        WindowId parent = engine::NoWindow;
        int pid = 0;
        std::vector<WindowId> children;
    };
    void removeLocked(WindowId window);

    mutable std::mutex mutex_;
    std::condition_variable pressed_;
    std::map<WindowId, Window> windows_;
    std::vector<WindowId> topLevel_;
    std::vector<std::string> messages_;
    std::map<WindowId, std::string> typed_;
    std::vector<WindowId> pressedButtons_;
    WindowId next_ = 1;
    WindowId shownDialog_ = engine::NoWindow;
    int dialogSightings_ = 0;
};

/// Program file names by process id.
class FakeProcessTable : public engine::ProcessTable {
public:
    explicit FakeProcessTable(std::map<int, std::string> names = {}) : names_(std::move(names)) {}
    std::string programFileName(int pid) override;
    std::vector<int> processesNamed(const std::string& name) override;

private:
    std::mutex mutex_;
    std::map<int, std::string> names_;
};

}  // namespace pictavo::test
