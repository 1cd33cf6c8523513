/*
 * Builds the mailto address of an error report and hands it to the desktop opener. Each body piece
 * is URL-encoded on its own, so the error list can be cut at whole entries when the address would
 * be too long. OfficeVersionNumber reduces the office's version text to its leading number.
 * SendErrorReport gathers the pieces and falls back to a message box.
 */
#include "shell/error_report.h"

#include "common/translate.h"
#include "common/trim.h"
#include "common/url_encode.h"

#include <algorithm>
#include <climits>

namespace pictavo::shell {

using common::Tr;

namespace {

constexpr const char* CrLf = "\r\n";

}  // namespace

std::string ErrorReportAddress(const std::string& supportAddress, const ErrorReport& report, std::size_t maxLength) {
    std::string system = report.system;
    // The system description's lines are joined with blanks so the "OS" entry stays one line of
    // the body.
    std::replace(system.begin(), system.end(), '\n', ' ');

    std::string address = "mailto:" + supportAddress + "?Subject=" + urlEncode(Tr("Conversion Error, please help!")) +
                          "&Body=" +
                          urlEncode(Tr("Please fill in details of your error to send in for support.") + CrLf + CrLf) +
                          urlEncode(Tr("Product Name : ") + report.caption + CrLf) +
                          urlEncode(Tr("OS : ") + system + CrLf);
    if (report.officeVersion)
        address += urlEncode(Tr("Office Version : ") + std::to_string(*report.officeVersion) + CrLf);
    address += urlEncode(Tr("Error Logs : ") + CrLf);

    std::vector<std::string> entries;
    std::string full = address;
    for (const auto& error : report.errors) {
        entries.push_back(urlEncode(error + CrLf));
        full += entries.back();
    }
    if (full.size() <= maxLength) return full;
    auto note = [&](std::size_t leftOut) {
        return urlEncode(common::fillText(Tr("... and %d more, all listed in %s"),
                                          {std::to_string(leftOut), report.errorLogPath}) +
                         CrLf);
    };
    // Whole entries only, and at least one left for the note: the full list did not fit.
    std::size_t kept = 0;
    // An entry is kept only while the address, that entry and the note for the entries still after
    // it fit together. kept stays below entries.size(), so the note counts at least one. Example:
    // with 5 entries of which only 2 fit beside their note, the address ends with "... and 3
    // more".
    while (kept + 1 < entries.size() &&
           address.size() + entries[kept].size() + note(entries.size() - kept - 1).size() <= maxLength)
        address += entries[kept++];
    address += note(entries.size() - kept);
    // Short errors under a long folder name: the note would not save anything.
    return address.size() < full.size() ? address : full;
}

std::optional<int> OfficeVersionNumber(const std::string& versionText) {
    std::string text = trimBlanks(versionText);
    std::size_t digits = 0;
    long long value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + (text[digits] - '0');
        if (value > INT_MAX) return std::nullopt;
        ++digits;
    }
    // The leading digits must end the text or be followed by '.'.
    if (digits == 0 || (digits < text.size() && text[digits] != '.')) return std::nullopt;
    return static_cast<int>(value);
}

void ErrorReporter::SendErrorReport(const std::string& caption) {
    ErrorReport report{caption, DescribeOperatingSystem(osReleaseFiles_), std::nullopt, log_.ErrorList(),
                       log_.ErrorLogPath()};
    // With no host version, officeVersion stays none and the "Office Version" line is left out.
    if (auto version = converter_.HostVersion()) report.officeVersion = OfficeVersionNumber(*version);
    if (opener_.open(ErrorReportAddress(supportAddress_, report))) return;
    prompt_.showMessage(Tr("Report Conversion Errors"),
                        common::fillText(Tr("No mail program could be opened. Please mail the errors listed in %s "
                                            "to %s."),
                                         {report.errorLogPath, supportAddress_}),
                        MessageIcon::Warning);
}

}  // namespace pictavo::shell
