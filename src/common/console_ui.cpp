/*
 * Prints each prompt box to the stream, lifting the terminal's progress line around the print when
 * one is set. Questions are never read from input: the default answer is shown in brackets and
 * returned.
 */
#include "common/console_ui.h"

#include "common/translate.h"
namespace pictavo {

namespace {

void printAround(TerminalLine* line, const std::function<void()>& print) {
    if (line) line->whilePrinting(print);
    else print();
}

}  // namespace

void ConsolePrompt::showMessage(const std::string& caption, const std::string& text, MessageIcon) {
    printAround(line, [&] {
        std::fprintf(out_, "%s: %s\n", caption.c_str(), text.c_str());
        // Flushes before whilePrinting redraws the progress line, so the box text lands above it.
        std::fflush(out_);
    });
}

bool ConsolePrompt::askYesNo(const std::string& caption, const std::string& text, bool defaultYes) {
    printAround(line, [&] {
        std::fprintf(out_, "%s: %s [%s]\n", caption.c_str(), text.c_str(),
                     common::Tr(defaultYes ? "Yes" : "No").c_str());
        std::fflush(out_);
    });
    return defaultYes;
}

}  // namespace pictavo
