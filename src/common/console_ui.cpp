#include "common/console_ui.h"

#include "common/translate.h"
namespace pictavo {

void ConsolePrompt::showMessage(const std::string& caption, const std::string& text, MessageIcon) {
    std::fprintf(out_, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(out_);
}

bool ConsolePrompt::askYesNo(const std::string& caption, const std::string& text, bool defaultYes) {
    std::fprintf(out_, "%s: %s [%s]\n", caption.c_str(), text.c_str(), common::Tr(defaultYes ? "Yes" : "No").c_str());
    std::fflush(out_);
    return defaultYes;
}

}  // namespace pictavo
