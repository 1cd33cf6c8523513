#pragma once

// The few window-system operations the dialog watchdog needs. The office runs headless here,
// so the real implementation sees no windows; tests drive an in-memory one.

#include <cstdint>
#include <string>
#include <vector>

namespace pictavo::engine {

class ProcessTable;

/// A window handle; NoWindow (0) stands for "none".
using WindowId = std::uint64_t;
inline constexpr WindowId NoWindow = 0;

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    /// Top-level windows in the system's order.
    virtual std::vector<WindowId> topLevelWindows() = 0;
    /// Direct children, first child first. A window that is gone has none.
    virtual std::vector<WindowId> children(WindowId window) = 0;
    virtual std::string text(WindowId window) = 0;
    virtual std::string className(WindowId window) = 0;
    /// The owner (the window reported as its parent); NoWindow when it has none.
    virtual WindowId owner(WindowId window) = 0;
    /// The process that created the window; 0 when unknown.
    virtual int processId(WindowId window) = 0;
    /// Focus, left button down, left button up, each sent and waited for.
    virtual void pressButton(WindowId button) = 0;
    /// One character message carrying the character code.
    virtual void typeCharacter(WindowId window, char32_t character) = 0;
};

/// The real window system. LibreOffice runs headless for this program and shows no windows
/// at all, so there is never a dialog to answer: it reports no windows.
class HeadlessWindowSystem final : public WindowSystem {
public:
    std::vector<WindowId> topLevelWindows() override { return {}; }
    std::vector<WindowId> children(WindowId) override { return {}; }
    std::string text(WindowId) override { return {}; }
    std::string className(WindowId) override { return {}; }
    WindowId owner(WindowId) override { return NoWindow; }
    int processId(WindowId) override { return 0; }
    void pressButton(WindowId) override {}
    void typeCharacter(WindowId, char32_t) override {}
};

/// The first top-level window meeting every non-empty criterion (substring tests, ignoring
/// case): its process's program file name, its text or class, its owner's process, its
/// owner's text or class. NoWindow when none matches.
WindowId FindMatchingWindow(WindowSystem& windows, ProcessTable& processes, const std::string& windowProcess,
                            const std::string& windowText, const std::string& ownerProcess,
                            const std::string& ownerText);

}  // namespace pictavo::engine
