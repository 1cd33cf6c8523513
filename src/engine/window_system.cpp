/*
 * Finds the first top-level window whose own text or class, own program file name, owner's text or
 * class and owner's program file name contain the given substrings, ignoring ASCII case.
 * FindMatchingWindow lowercases the four criteria once and counts the non-empty ones. For each
 * window it counts the criteria met, using two helpers that lowercase what the window system
 * reports. A window matches when that count equals the number of non-empty criteria.
 */
#include "engine/window_system.h"

#include "common/ascii_case.h"

#include "engine/process_finder.h"

#include <cctype>

namespace pictavo::engine {

namespace {

// Window texts are read into a fixed buffer of this many characters.
constexpr std::size_t TextLimit = 254;

/// At most limit characters of UTF-8 text, never cutting a character in two.
std::string firstCharacters(const std::string& text, std::size_t limit) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes (10xxxxxx) do not start a character, so they are skipped and never
        // counted.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Cuts just before the first byte of character limit+1; for "aéb" with limit 2 this cuts
        // at byte 3, giving "aé".
        if (count++ == limit) return text.substr(0, i);
    }
    return text;
}

bool textOrClassContains(WindowSystem& windows, WindowId window, const std::string& criterion) {
    if (window == NoWindow) return false;
    // Only the first TextLimit characters of the text are searched, as a fixed buffer would hold
    // them; the criterion is already lowercase.
    if (lowerAscii(firstCharacters(windows.text(window), TextLimit)).find(criterion) != std::string::npos) return true;
    return lowerAscii(windows.className(window)).find(criterion) != std::string::npos;
}

bool processContains(WindowSystem& windows, ProcessTable& processes, WindowId window, const std::string& criterion) {
    if (window == NoWindow) return false;
    const int pid = windows.processId(window);
    // A zero or negative process id counts as not met.
    if (pid <= 0) return false;
    return lowerAscii(processes.programFileName(pid)).find(criterion) != std::string::npos;
}

}  // namespace

WindowId FindMatchingWindow(WindowSystem& windows, ProcessTable& processes, const std::string& windowProcess,
                            const std::string& windowText, const std::string& ownerProcess,
                            const std::string& ownerText) {
    const std::string wantWindowProcess = lowerAscii(windowProcess), wantWindowText = lowerAscii(windowText);
    const std::string wantOwnerProcess = lowerAscii(ownerProcess), wantOwnerText = lowerAscii(ownerText);
    // With every criterion empty this is 0, so the first top-level window matches at once.
    const int toMeet = !wantWindowProcess.empty() + !wantWindowText.empty() + !wantOwnerProcess.empty() +
                       !wantOwnerText.empty();

    for (WindowId window : windows.topLevelWindows()) {
        int met = 0;
        // The owner is asked for only when an owner criterion is set; NoWindow makes both helpers
        // return false.
        const WindowId owner = (wantOwnerText.empty() && wantOwnerProcess.empty()) ? NoWindow : windows.owner(window);
        if (!wantOwnerText.empty() && textOrClassContains(windows, owner, wantOwnerText)) ++met;
        if (!wantOwnerProcess.empty() && processContains(windows, processes, owner, wantOwnerProcess)) ++met;
        if (!wantWindowText.empty() && textOrClassContains(windows, window, wantWindowText)) ++met;
        if (!wantWindowProcess.empty() && processContains(windows, processes, window, wantWindowProcess)) ++met;
        // Each criterion adds at most one, so equality means every non-empty criterion held.
        if (met == toMeet) return window;
    }
    return NoWindow;
}

}  // namespace pictavo::engine
