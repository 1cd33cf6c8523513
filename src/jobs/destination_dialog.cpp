/*
 * Supplies the text and checks of the destination dialogs: the file-name pattern entries, the
 * preview label beside the box, the help text built from a table of specifiers, the OK checks, and
 * the box histories. Texts are marked with N_ for the catalogs and translated with common::Tr only
 * when shown. The checks report problems through UserPrompt error boxes and return whether the
 * dialog may close.
 */
#include "jobs/destination_dialog.h"

#include "common/translate.h"
#include "common/ascii_case.h"

#include <algorithm>

namespace pictavo::jobs {

namespace {

// Marked only, so it is translated at each call and follows the current interface language.
constexpr const char* WholeNamePreview = N_("=the file name without file extension");

// One line of the help text: the specifier as typed and its untranslated meaning.
struct Specifier {
    const char* text;
    const char* meaning;
};

// The help lists the specifiers in this order; the embedded line breaks with indentation continue
// a meaning under its own column.
constexpr Specifier Specifiers[] = {
    {"*", N_("the source file name without extension")},
    {"\\", N_("the directory separator character, to put the file into sub-folders")},
    {"c", N_("the date in the short date format, followed by the time in the long time format")},
    {"d", N_("the day without a leading zero (1-31)")},
    {"dd", N_("the day with a leading zero (01-31)")},
    {"ddd", N_("the day as an abbreviation (Sun-Sat)")},
    {"dddd", N_("the day as a full name (Sunday-Saturday)")},
    {"ddddd", N_("the date in the short date format")},
    {"dddddd", N_("the date in the long date format")},
    {"m", N_("the month without a leading zero (1-12)")},
    {"mm", N_("the month with a leading zero (01-12)")},
    {"mmm", N_("the month as an abbreviation (Jan-Dec)")},
    {"mmmm", N_("the month as a full name (January-December)")},
    {"yy", N_("the year as two digits (00-99)")},
    {"yyyy", N_("the year as four digits (0000-9999)")},
    {"h", N_("the hour without a leading zero (0-23)")},
    {"hh", N_("the hour with a leading zero (00-23)")},
    {"n", N_("the minute without a leading zero (0-59)")},
    {"nn", N_("the minute with a leading zero (00-59)")},
    {"s", N_("the second without a leading zero (0-59)")},
    {"ss", N_("the second with a leading zero (00-59)")},
    {"z", N_("the millisecond without leading zeros (0-999)")},
    {"zzz", N_("the millisecond with leading zeros (000-999)")},
    {"t", N_("the time in the short time format")},
    {"tt", N_("the time in the long time format")},
    {"am/pm", N_("12-hour clock for the preceding h or hh; \"am\" before noon,\n          \"pm\" after, in the letter case written")},
    {"a/p", N_("12-hour clock for the preceding h or hh; \"a\" or \"p\",\n          in the letter case written")},
    {"ampm", N_("12-hour clock for the preceding h or hh; the AM or PM designator")},
    {"/", N_("the date separator")},
    {":", N_("the time separator")},
    {"'xx'/\"xx\"", N_("text in single or double quotes stands as it is")},
};

}  // namespace

std::vector<std::string> DestinationPatternChoices() {
    return {"*", "mmddyy*", "*mmddyy", "mmddyyyy*", "*mmddyyyy", "*mm_dd_yyyy", "\"dir1\"\\yyyy\\mm\\dd\\*-hh-nn-ss"};
}

std::string DestinationPreview(const std::string& pattern, const PatternExpander& expand, TimePoint now) {
    // Only the bare "*" gets the fixed sentence; any other pattern, including "*" with more text,
    // is expanded.
    if (pattern == "*") return common::Tr(WholeNamePreview);
    // Without an expander, the pattern itself follows the "=".
    return "=" + (expand ? expand(pattern, now) : pattern);
}

std::string DestinationPatternHelp() {
    std::string text = common::Tr(
        "You can use below formats to set the file name with date and time\n"
        "(include day,month,year,hour,minute,second etc), and can use the\n"
        "directory separator character \\ to include directory in file name.\n"
        "The following format specifiers are supported:\n\n"
        "Specifier means\n");
    for (const auto& specifier : Specifiers) {
        std::string name = specifier.text;
        // Pads each specifier to at least 10 characters and always leaves at least one blank. For
        // example, "am/pm" (5) becomes 10 characters, and the 9-character quote entry becomes 10.
        name.resize(std::max<size_t>(name.size() + 1, 10), ' ');
        text += name + common::Tr(specifier.meaning) + "\n";
    }
    return text;
}

bool ValidateDestinationDialog(const DestinationChoice& choice, UserPrompt& prompt) {
    // A same-file-path choice needs no folder; otherwise any non-empty folder text passes.
    if (choice.sameFilePath || !choice.folder.empty()) return true;
    prompt.showMessage(common::Tr("Error"), common::Tr("Destination File Path can not be empty!"), MessageIcon::Error);
    return false;
}

bool ValidateAddFoldersDialog(const std::string& sourcePath, const DestinationChoice& choice, UserPrompt& prompt) {
    bool ok = true;
    if (sourcePath.empty()) {
        prompt.showMessage(common::Tr("Error"), common::Tr("Source File Path can not be empty!"), MessageIcon::Error);
        ok = false;
    }
    // The destination check runs before the && so that its box still appears when the source check
    // already failed; both results must pass.
    return ValidateDestinationDialog(choice, prompt) && ok;
}

void RememberInHistory(std::vector<std::string>& items, const std::string& text) {
    // Only ASCII letters are folded, so other letters that differ only in case count as different
    // entries.
    std::string key = lowerAscii(text);
    bool listed = std::any_of(items.begin(), items.end(), [&](const std::string& item) { return lowerAscii(item) == key; });
    // A new text goes to the front, while a listed one stays where it is; nothing is trimmed, so
    // the list keeps growing.
    if (!listed) items.insert(items.begin(), text);
}

}  // namespace pictavo::jobs
