#include "jobs/destination_dialog.h"

#include "common/ascii_case.h"

#include <algorithm>

namespace pictavo::jobs {

namespace {

constexpr const char* WholeNamePreview = "=the file name without file extension";

struct Specifier {
    const char* text;
    const char* meaning;
};

constexpr Specifier Specifiers[] = {
    {"*", "the source file name without extension"},
    {"\\", "the directory separator character, to put the file into sub-folders"},
    {"c", "the date in the short date format, followed by the time in the long time format"},
    {"d", "the day without a leading zero (1-31)"},
    {"dd", "the day with a leading zero (01-31)"},
    {"ddd", "the day as an abbreviation (Sun-Sat)"},
    {"dddd", "the day as a full name (Sunday-Saturday)"},
    {"ddddd", "the date in the short date format"},
    {"dddddd", "the date in the long date format"},
    {"m", "the month without a leading zero (1-12)"},
    {"mm", "the month with a leading zero (01-12)"},
    {"mmm", "the month as an abbreviation (Jan-Dec)"},
    {"mmmm", "the month as a full name (January-December)"},
    {"yy", "the year as two digits (00-99)"},
    {"yyyy", "the year as four digits (0000-9999)"},
    {"h", "the hour without a leading zero (0-23)"},
    {"hh", "the hour with a leading zero (00-23)"},
    {"n", "the minute without a leading zero (0-59)"},
    {"nn", "the minute with a leading zero (00-59)"},
    {"s", "the second without a leading zero (0-59)"},
    {"ss", "the second with a leading zero (00-59)"},
    {"z", "the millisecond without leading zeros (0-999)"},
    {"zzz", "the millisecond with leading zeros (000-999)"},
    {"t", "the time in the short time format"},
    {"tt", "the time in the long time format"},
    {"am/pm", "12-hour clock for the preceding h or hh; \"am\" before noon,\n          \"pm\" after, in the letter case written"},
    {"a/p", "12-hour clock for the preceding h or hh; \"a\" or \"p\",\n          in the letter case written"},
    {"ampm", "12-hour clock for the preceding h or hh; the AM or PM designator"},
    {"/", "the date separator"},
    {":", "the time separator"},
    {"'xx'/\"xx\"", "text in single or double quotes stands as it is"},
};

}  // namespace

std::vector<std::string> DestinationPatternChoices() {
    return {"*", "mmddyy*", "*mmddyy", "mmddyyyy*", "*mmddyyyy", "*mm_dd_yyyy", "\"dir1\"\\yyyy\\mm\\dd\\*-hh-nn-ss"};
}

std::string DestinationPreview(const std::string& pattern, const PatternExpander& expand, TimePoint now) {
    if (pattern == "*") return WholeNamePreview;
    return "=" + (expand ? expand(pattern, now) : pattern);
}

std::string DestinationPatternHelp() {
    std::string text =
        "You can use below formats to set the file name with date and time\n"
        "(include day,month,year,hour,minute,second etc), and can use the\n"
        "directory separator character \\ to include directory in file name.\n"
        "The following format specifiers are supported:\n\n"
        "Specifier means\n";
    for (const auto& specifier : Specifiers) {
        std::string name = specifier.text;
        name.resize(std::max<size_t>(name.size() + 1, 10), ' ');
        text += name + specifier.meaning + "\n";
    }
    return text;
}

bool ValidateDestinationDialog(const DestinationChoice& choice, UserPrompt& prompt) {
    if (choice.sameFilePath || !choice.folder.empty()) return true;
    prompt.showMessage("Error", "Destination File Path can not be empty!", MessageIcon::Error);
    return false;
}

bool ValidateAddFoldersDialog(const std::string& sourcePath, const DestinationChoice& choice, UserPrompt& prompt) {
    bool ok = true;
    if (sourcePath.empty()) {
        prompt.showMessage("Error", "Source File Path can not be empty!", MessageIcon::Error);
        ok = false;
    }
    return ValidateDestinationDialog(choice, prompt) && ok;
}

void RememberInHistory(std::vector<std::string>& items, const std::string& text) {
    std::string key = lowerAscii(text);
    bool listed = std::any_of(items.begin(), items.end(), [&](const std::string& item) { return lowerAscii(item) == key; });
    if (!listed) items.insert(items.begin(), text);
}

}  // namespace pictavo::jobs
