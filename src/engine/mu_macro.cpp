/*
 * Plays a macro one line at a time against a window's descendant controls, found by class and then
 * by position or caption. Every failure inside a line, from a malformed number to an exception of
 * the window system, ends in a single error text from Play naming the 1-based line, and later
 * lines are not played.
 */
#include "engine/mu_macro.h"

#include "common/translate.h"
#include "common/ascii_case.h"
#include "common/text_file.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace pictavo::engine {

namespace {

// Class names are read into a buffer of this many characters.
constexpr std::size_t ClassLimit = 99;

/// A line that cannot be carried out; Play turns it into its error text.
struct LineFailed : std::runtime_error {
    LineFailed() : std::runtime_error("line failed") {}
};

// An optional leading '+' is skipped, then the whole rest must be one base-10 integer that fits
// long long: "+12" gives 12 and "-3" gives -3, while "", "+" or "12 " fail the line.
long long wholeNumber(const std::string& text) {
    long long value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (begin == end || ec != std::errc() || ptr != end) throw LineFailed();
    return value;
}

/// The text between the first open and the first close marker after it.
std::string between(const std::string& line, char open, char close) {
    const auto start = line.find(open);
    // The close marker is searched from the line's start, so "a)b(c)" fails because its first ')'
    // comes before '(', while "delay(50)" gives "50".
    const auto stop = line.find(close);
    if (start == std::string::npos || stop == std::string::npos || stop < start) throw LineFailed();
    return line.substr(start + 1, stop - start - 1);
}

bool hasClass(WindowSystem& windows, WindowId window, const std::string& cls) {
    return equalsIgnoringAsciiCase(windows.className(window).substr(0, ClassLimit), cls);
}

/// The n-th window of a class among the children of parent, counted again inside each
/// sibling subtree after the direct children.
WindowId nthDescendant(WindowSystem& windows, WindowId parent, const std::string& cls, long long n) {
    const auto kids = windows.children(parent);
    long long count = 0;
    for (WindowId child : kids) {
        if (hasClass(windows, child, cls) && ++count == n) return child;
    }
    // Each child's subtree is searched afresh for the (n - count)-th match, with no count carried
    // between siblings: two matching direct children and n = 3 return the first match in the first
    // subtree that holds one. An n of 0 or less never matches.
    for (WindowId child : kids) {
        if (windows.children(child).empty()) continue;
        if (WindowId found = nthDescendant(windows, child, cls, n - count); found != NoWindow) return found;
    }
    return NoWindow;
}

WindowId descendantWithText(WindowSystem& windows, WindowId parent, const std::string& cls, const std::string& text) {
    const auto kids = windows.children(parent);
    for (WindowId child : kids) {
        if (hasClass(windows, child, cls) && equalsIgnoringAsciiCase(windows.text(child), text)) return child;
    }
    for (WindowId child : kids) {
        if (windows.children(child).empty()) continue;
        if (WindowId found = descendantWithText(windows, child, cls, text); found != NoWindow) return found;
    }
    return NoWindow;
}

/// Decodes UTF-8 into character codes; a byte that starts no valid sequence stands for itself.
std::u32string characters(const std::string& text) {
    std::u32string result;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Lead bytes of 0xF8 and above, and stray continuation bytes 0x80 to 0xBF, expect no
        // followers and pass through as their own value.
        const std::size_t extra = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        char32_t code = lead & (0x7F >> extra);
        std::size_t k = 1;
        for (; extra && k <= extra && i + k < text.size(); ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) break;
            code = (code << 6) | (next & 0x3F);
        }
        // Only a complete run of continuation bytes forms a character: C3 A9 gives (0x03 << 6) |
        // 0x29 = 0xE9, whereas a C3 at the end of the text is emitted alone as 0xC3.
        if (extra && k == extra + 1) {
            result.push_back(code);
            i += extra + 1;
        } else {
            result.push_back(lead);
            ++i;
        }
    }
    return result;
}

void playLine(WindowSystem& windows, WindowId window, const std::string& line) {
    const std::string head = lowerAscii(line);
    if (head.starts_with("[")) return;
    if (head.starts_with("edit")) {
        const auto hash = line.find('#');
        const auto equals = line.find('=');
        // The lower-cased head only picks the command, and values come from the original line. The
        // text after the first '=' is typed one code at a time with its case kept, so "edit#2=Ab"
        // types 'A' then 'b' into the second edit.
        if (hash == std::string::npos || equals == std::string::npos || equals < hash) throw LineFailed();
        const long long n = wholeNumber(line.substr(hash + 1, equals - hash - 1));
        const WindowId edit = nthDescendant(windows, window, "edit", n);
        if (edit == NoWindow) throw LineFailed();
        for (char32_t c : characters(line.substr(equals + 1))) windows.typeCharacter(edit, c);
        return;
    }
    if (head.starts_with("button")) {
        WindowId button = NoWindow;
        if (const auto hash = line.find('#'); hash == std::string::npos)
            button = descendantWithText(windows, window, "button", between(line, '(', ')'));
        else
            button = nthDescendant(windows, window, "button", wholeNumber(line.substr(hash + 1)));
        if (button == NoWindow) throw LineFailed();
        windows.pressButton(button);
        return;
    }
    if (head.starts_with("delay")) {
        const long long ms = wholeNumber(between(line, '(', ')'));
        // Zero or a negative count, which wholeNumber accepts, does not wait at all.
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    // Any other line, an empty one included, fails the macro.
    throw LineFailed();
}

}  // namespace

std::string TMUMacro::Play(WindowId window, const std::string& macroText) {
    Commands = splitLines(macroText);
    for (std::size_t i = 0; i < Commands.size(); ++i) {
        try {
            playLine(windows_, window, Commands[i]);
        } catch (const std::exception&) {
            // A vanished window or a bad number is as much "not the right window" as a missing button.
            return common::fillText(common::Tr("Can not process No.%d line macro:%s, the window found is not right!"),
                                    {std::to_string(i + 1), Commands[i]});
        }
    }
    return {};
}

}  // namespace pictavo::engine
