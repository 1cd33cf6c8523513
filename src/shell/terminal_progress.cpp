/*
 * Draws a one-line progress display on a terminal and keeps it current. The batch callbacks update
 * the counters under one mutex and redraw. A ticker thread redraws once a second while the line is
 * shown, so the times advance. whilePrinting clears the line around the caller's output, so other
 * text never lands inside it. ProgressLineText builds the text from the numbers alone, fitted to
 * the terminal's width.
 */
#include "shell/terminal_progress.h"

#include "common/paths.h"
#include "common/translate.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace pictavo::shell {

namespace {

std::string clockText(std::chrono::seconds duration) {
    const long long s = std::max<long long>(0, duration.count());
    char text[32];
    // Hours appear only from 3600 s on: 3725 s gives "1:02:05", 125 s gives "2:05", and a negative
    // duration gives "0:00".
    if (s >= 3600) std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

/// Characters on screen, taking each UTF-8 sequence as one (wide characters are rare in names
/// and only shorten the room left).
std::size_t columnsOf(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

/// The first columns characters of text, never cutting a UTF-8 sequence.
std::string firstColumns(const std::string& text, std::size_t columns) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // The byte where character number columns+1 begins ends the cut: "abc" with columns 2
        // returns "ab".
        if (seen++ == columns) return text.substr(0, i);
    }
    return text;
}

int terminalColumns(std::FILE* out) {
    winsize size{};
    if (::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    // Falls back to 80 when out is not a terminal or reports a width of 0.
    return 80;
}

}  // namespace

std::string ProgressLineText(int number, int total, const std::string& name, std::chrono::seconds elapsed,
                             int finished, int columns) {
    const std::string count = "(" + std::to_string(number) + "/" + (total > 0 ? std::to_string(total) : "?") + ") ";
    // A narrow terminal gets a shorter bar, leaving room for the name.
    const int BarWidth = std::clamp((columns - 40) / 2, 10, 20);
    // Multiplies before dividing: 3 of 12 finished on a bar of 20 gives 60/12 = 5 '#'.
    const int filled = total > 0 ? std::clamp(finished * BarWidth / total, 0, BarWidth) : 0;
    const std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(BarWidth - filled), '-') + "]";
    std::string times;
    if (finished > 0 && total > finished) {
        // Assumes the remaining files take as long on average as the finished ones: 120 s for 4 of
        // 10 gives 120*6/4 = 180 s left.
        const auto left = std::chrono::seconds(elapsed.count() * (total - finished) / finished);
        times = common::fillText(common::Tr("%s elapsed, %s left"), {clockText(elapsed), clockText(left)});
    } else {
        times = common::fillText(common::Tr("%s elapsed"), {clockText(elapsed)});
    }
    const std::string tail = "  " + bar + "  " + times;
    // The name gives way first, then the times, then the bar: the count always shows.
    const long room = static_cast<long>(columns) - 1 - static_cast<long>(columnsOf(count) + columnsOf(tail));
    std::string shownName = common::printableText(name);
    // Below 4 columns not even "..." and one character fit, so the name is dropped and the rest is
    // cut at the end.
    if (room >= 4) {
        if (static_cast<long>(columnsOf(shownName)) > room)
            shownName = "..." + shownName.substr(shownName.size() - std::min(shownName.size(), static_cast<std::size_t>(room - 3)));
        // A cut may have split a character at its front: drop continuation bytes.
        while (shownName.size() > 3 && (static_cast<unsigned char>(shownName[3]) & 0xC0) == 0x80) shownName.erase(3, 1);
        return count + shownName + tail;
    }
    return firstColumns(count + tail, static_cast<std::size_t>(std::max(0, columns - 1)));
}

TerminalProgress::TerminalProgress(std::FILE* out) : out_(out) {
    // wait_for returns true only once ending_ is set, so each one-second timeout in between
    // redraws a shown line.
    ticker_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return ending_; }))
            if (shown_) drawLocked();
    });
}

TerminalProgress::~TerminalProgress() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        // Runs under the lock before the ticker is joined; ending_ also stops whilePrinting from
        // redrawing afterwards.
        clearLocked();
    }
    wake_.notify_all();
    ticker_.join();
}

void TerminalProgress::filesCounted(int total) {
    std::lock_guard lock(mutex_);
    total_ = total;
    // start_ is not reset, so the elapsed time counts from construction.
    finished_ = number_ = 0;
}

void TerminalProgress::fileStarting(int number, const std::string& file) {
    std::lock_guard lock(mutex_);
    number_ = number;
    name_ = paths::fileName(file);
    // Draws even when hidden, so the first file makes the line appear.
    drawLocked();
}

void TerminalProgress::fileFinished() {
    std::lock_guard lock(mutex_);
    ++finished_;
    if (shown_) drawLocked();
}

void TerminalProgress::whilePrinting(const std::function<void()>& print) {
    std::lock_guard lock(mutex_);
    const bool wasShown = shown_;
    clearLocked();
    print();
    if (wasShown && !ending_) drawLocked();
}

void TerminalProgress::drawLocked() {
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_);
    const std::string line = ProgressLineText(number_, total_, name_, elapsed, finished_, terminalColumns(out_));
    // ESC[K erases whatever an earlier, longer line left to the right.
    std::fprintf(out_, "\r%s\x1b[K", line.c_str());
    std::fflush(out_);
    shown_ = true;
}

void TerminalProgress::clearLocked() {
    if (!shown_) return;
    std::fputs("\r\x1b[K", out_);
    std::fflush(out_);
    shown_ = false;
}

bool TerminalProgress::wantedOnStandardError() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace pictavo::shell
