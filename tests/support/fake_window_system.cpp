/*
 * Keeps an in-memory tree of windows behind one mutex and answers the engine's window queries from
 * it. Ids come from a counter that starts at 1 and is never reused. showDialog is the only
 * blocking call: it builds the dialog and its buttons, then sleeps on a condition variable until
 * pressButton, called from another thread, records one of those buttons. Every top-level
 * enumeration made while a dialog is up is counted, so a test can tell whether a watchdog polled.
 * FakeProcessTable maps process ids to program names under its own lock.
 */
#include "support/fake_window_system.h"

#include <algorithm>

namespace pictavo::test {

using engine::NoWindow;
using engine::WindowId;

// A top-level window has no parent. Its owner is stored as given, even an id that does not exist.
WindowId FakeWindowSystem::addTopLevel(const std::string& text, const std::string& cls, WindowId owner, int pid) {
    std::lock_guard lock(mutex_);
    const WindowId id = next_++;
    windows_[id] = Window{text, cls, owner, NoWindow, pid, {}};
    topLevel_.push_back(id);
    return id;
}

WindowId FakeWindowSystem::addChild(WindowId parent, const std::string& text, const std::string& cls) {
    std::lock_guard lock(mutex_);
    const WindowId id = next_++;
    // A child takes the parent's process id, or 0 for an unknown parent. In that case the
    // operator[] below then creates an empty entry for the parent id.
    const int pid = windows_.count(parent) ? windows_[parent].pid : 0;
    windows_[id] = Window{text, cls, NoWindow, parent, pid, {}};
    windows_[parent].children.push_back(id);
    return id;
}

void FakeWindowSystem::remove(WindowId window) {
    std::lock_guard lock(mutex_);
    removeLocked(window);
}

void FakeWindowSystem::removeLocked(WindowId window) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    // Iterates over a copy of the children, because each recursive call erases its own id from
    // this very list.
    for (WindowId child : std::vector<WindowId>(it->second.children)) removeLocked(child);
    if (auto parent = windows_.find(it->second.parent); parent != windows_.end())
        std::erase(parent->second.children, window);
    // For a child this erase does nothing, since children are never listed in topLevel_.
    std::erase(topLevel_, window);
    windows_.erase(window);
}

std::string FakeWindowSystem::showDialog(WindowId owner, const std::vector<std::string>& captions,
                                         std::chrono::milliseconds wait) {
    // This is a unique_lock rather than a lock_guard because wait_for must release the lock and
    // take it again while waiting.
    std::unique_lock lock(mutex_);
    // The dialog appears with its buttons at once: a watchdog must never see it half built.
    const WindowId dialog = next_++;
    const auto ownerWindow = windows_.find(owner);
    const int pid = ownerWindow == windows_.end() ? 0 : ownerWindow->second.pid;
    windows_[dialog] = Window{"Pictavo test dialog", "#32770", owner, NoWindow, pid, {}};
    std::vector<WindowId> buttons;
    for (const auto& caption : captions) {
        const WindowId button = next_++;
        windows_[button] = Window{caption, "Button", NoWindow, dialog, pid, {}};
        windows_[dialog].children.push_back(button);
        buttons.push_back(button);
    }
    topLevel_.push_back(dialog);
    shownDialog_ = dialog;
    // The count is reset for each dialog, so dialogSightings counts only the enumerations that
    // happened while this dialog was shown.
    dialogSightings_ = 0;

    std::string answer;
    // The predicate runs under the lock and checks the buttons in caption order. If the wait times
    // out with no press, the answer stays empty. pressedButtons_ is never cleared, but ids are
    // never reused, so an old press cannot answer a later dialog.
    pressed_.wait_for(lock, wait, [&] {
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (std::find(pressedButtons_.begin(), pressedButtons_.end(), buttons[i]) != pressedButtons_.end()) {
                answer = captions[i];
                return true;
            }
        }
        return false;
    });
    // The dialog is removed whether it was answered or timed out, so no later enumeration lists
    // it.
    removeLocked(dialog);
    shownDialog_ = NoWindow;
    return answer;
}

int FakeWindowSystem::dialogSightings() const {
    std::lock_guard lock(mutex_);
    return dialogSightings_;
}

std::vector<std::string> FakeWindowSystem::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::string FakeWindowSystem::typed(WindowId window) const {
    std::lock_guard lock(mutex_);
    auto it = typed_.find(window);
    return it == typed_.end() ? std::string() : it->second;
}

std::vector<WindowId> FakeWindowSystem::topLevelWindows() {
    std::lock_guard lock(mutex_);
    // Only enumerations made while a dialog is shown count as sightings.
    if (shownDialog_ != NoWindow) ++dialogSightings_;
    return topLevel_;
}

std::vector<WindowId> FakeWindowSystem::children(WindowId window) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    return it == windows_.end() ? std::vector<WindowId>() : it->second.children;
}

std::string FakeWindowSystem::text(WindowId window) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    return it == windows_.end() ? std::string() : it->second.text;
}

std::string FakeWindowSystem::className(WindowId window) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    return it == windows_.end() ? std::string() : it->second.cls;
}

WindowId FakeWindowSystem::owner(WindowId window) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    return it == windows_.end() ? NoWindow : it->second.owner;
}

int FakeWindowSystem::processId(WindowId window) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    return it == windows_.end() ? 0 : it->second.pid;
}

// Records focus, down and up together under the lock. It notifies only after the lock is released,
// so the woken showDialog can take the lock at once.
void FakeWindowSystem::pressButton(WindowId button) {
    {
        std::lock_guard lock(mutex_);
        const std::string id = std::to_string(button);
        messages_.push_back("focus " + id);
        messages_.push_back("down " + id);
        messages_.push_back("up " + id);
        pressedButtons_.push_back(button);
    }
    pressed_.notify_all();
}

void FakeWindowSystem::typeCharacter(WindowId window, char32_t c) {
    std::lock_guard lock(mutex_);
    // The code point is logged in decimal, so typing 'a' into window 4 logs "char 4 97".
    messages_.push_back("char " + std::to_string(window) + " " + std::to_string(static_cast<std::uint32_t>(c)));
    std::string& out = typed_[window];
    // Encodes the character as UTF-8 by range. For example, U+00E9 gives 0xC0 | (0xE9 >> 6) =
    // 0xC3, then 0x80 | (0xE9 & 0x3F) = 0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string FakeProcessTable::programFileName(int pid) {
    std::lock_guard lock(mutex_);
    auto it = names_.find(pid);
    return it == names_.end() ? std::string() : it->second;
}

std::vector<int> FakeProcessTable::processesNamed(const std::string& name) {
    std::lock_guard lock(mutex_);
    std::vector<int> result;
    // Returns every pid with exactly this name, in ascending pid order because names_ is an
    // ordered map.
    for (const auto& [pid, program] : names_)
        if (program == name) result.push_back(pid);
    return result;
}

}  // namespace pictavo::test
