#pragma once

#include "gui/dialog_hosts.h"

#include <string>
#include <vector>

namespace pictavo::gui {

/// The file-type choices of "Add Sub-Folders" and the filters of the watch dialog.
inline std::vector<std::string> sourceFilterList() {
    return {"*.ppt;*.pptx;*.pps", "*.htm;*.html", "*.pot", "*.pre", "*.txt;*.rtf;*.doc;*.docx;*.wpd;*.wps", "*.ppa"};
}

/// The type list of the "Add Files" dialog.
inline std::vector<FileFilterChoice> addFilesFilters() {
    return {{"PowerPointer Files(*.ppt;*.pptx;*.pps)", "*.ppt;*.pptx;*.pps"},
            {"Html Files(*.htm;*.html)", "*.htm;*.html"},
            {"Document Files(*.txt;*.rtf;*.doc;*.docx;*.wpd;*.wps)", "*.txt;*.rtf;*.doc;*.docx;*.wpd;*.wps"},
            {"All Files(*.*)", "*.*"}};
}

inline constexpr const char* HelpHint = "You will konw how to use this software and get other useful information";
inline constexpr const char* ExitHint = "Thank you for using our software";
inline constexpr const char* ReportErrorsHint = "Report the conversion errors to the product support team and get help";

}  // namespace pictavo::gui
