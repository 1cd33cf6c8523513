#pragma once

#include "common/translate.h"
#include "gui/dialog_hosts.h"

#include <string>
#include <vector>

namespace pictavo::gui {

/// Every presentation type the desktop entry opens (its MIME list), the original program's first.
inline constexpr const char* PresentationPatterns =
    "*.ppt;*.pptx;*.pps;*.ppsx;*.pptm;*.ppsm;*.pot;*.potx;*.potm;*.odp;*.fodp;*.otp";
/// The OpenDocument ones alone.
inline constexpr const char* OpenDocumentPatterns = "*.odp;*.fodp;*.otp";

/// The file-type choices of "Add Sub-Folders" and the filters of the watch dialog: the original
/// program's lines, then the presentation types it left out. Chosen at first: PresentationPatterns.
inline std::vector<std::string> sourceFilterList() {
    return {"*.ppt;*.pptx;*.pps", "*.htm;*.html", "*.pot", "*.pre", "*.txt;*.rtf;*.doc;*.docx;*.wpd;*.wps", "*.ppa",
            PresentationPatterns, OpenDocumentPatterns};
}

/// The type list of the "Add Files" dialog: the original program's, then the presentation types
/// it left out. Chosen at first: PresentationPatterns.
inline std::vector<FileFilterChoice> addFilesFilters() {
    // "PowerPointer" as the original program spells it: existing catalogs translate this very text.
    return {{common::Tr("PowerPointer Files(*.ppt;*.pptx;*.pps)"), "*.ppt;*.pptx;*.pps"},
            {common::Tr("Html Files(*.htm;*.html)"), "*.htm;*.html"},
            {common::Tr("Document Files(*.txt;*.rtf;*.doc;*.docx;*.wpd;*.wps)"), "*.txt;*.rtf;*.doc;*.docx;*.wpd;*.wps"},
            {common::Tr("All Files(*.*)"), "*.*"},
            {common::fillText(common::Tr("Presentation Files(%s)"), {PresentationPatterns}), PresentationPatterns},
            {common::fillText(common::Tr("OpenDocument Presentations(%s)"), {OpenDocumentPatterns}),
             OpenDocumentPatterns}};
}

// "konw" as the original program spells it: existing catalogs translate this very text.
inline constexpr const char* HelpHint = N_("You will konw how to use this software and get other useful information");
inline constexpr const char* ExitHint = N_("Thank you for using our software");
inline constexpr const char* ReportErrorsHint = N_("Report the conversion errors to the product support team and get help");

}  // namespace pictavo::gui
