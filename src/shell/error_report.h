#pragma once

// The error report: a mail to the support address that the user's own mail program shows ready
// to send. The program sends nothing itself.

#include "common/ui_host.h"
#include "jobs/conversion_log.h"
#include "jobs/converter.h"
#include "shell/system_description.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pictavo::shell {

/// What a report tells besides its fixed texts.
struct ErrorReport {
    /// The main window's caption as it stands.
    std::string caption;
    /// DescribeOperatingSystem(): lines separated by LF.
    std::string system;
    /// The running office's major version; none when no office answered.
    std::optional<int> officeVersion;
    std::vector<std::string> errors;
    /// Where all errors are kept; named when the list is cut.
    std::string errorLogPath;
};

/// The longest address handed to the desktop. Mail programs and the handlers between them keep
/// the old 2,083-character URL limit of Internet Explorer and Outlook, or cut silently near it;
/// 2,000 stays below all of them, so a long error list is cut by us, visibly, instead.
inline constexpr std::size_t MaxReportAddressLength = 2000;

/// The "mailto:" address of the report. Subject and every body piece are encoded on their own;
/// errors that would make the address longer than maxLength give way to a last line that says how
/// many are left out and where they are.
std::string ErrorReportAddress(const std::string& supportAddress, const ErrorReport& report,
                               std::size_t maxLength = MaxReportAddressLength);

/// The whole number a version text starts with ("7.4.7.2" gives 7, "11.0" gives 11); none when
/// it does not start with one.
std::optional<int> OfficeVersionNumber(const std::string& versionText);

/// The command of both "Report Conversion Errors" buttons.
class ErrorReporter {
public:
    ErrorReporter(jobs::Converter& converter, const jobs::ConversionLog& log, DesktopOpener& opener,
                  UserPrompt& prompt, std::string supportAddress,
                  std::vector<std::string> osReleaseFiles = DefaultOsReleaseFiles())
        : converter_(converter),
          log_(log),
          opener_(opener),
          prompt_(prompt),
          supportAddress_(std::move(supportAddress)),
          osReleaseFiles_(std::move(osReleaseFiles)) {}

    /// Composes the report of the run's errors and hands it to the desktop's mail program; when
    /// nothing can open it, a message box says where the errors are and where to send them.
    /// The office is only asked when it already runs.
    void SendErrorReport(const std::string& caption);

private:
    jobs::Converter& converter_;
    const jobs::ConversionLog& log_;
    DesktopOpener& opener_;
    UserPrompt& prompt_;
    std::string supportAddress_;
    std::vector<std::string> osReleaseFiles_;
};

}  // namespace pictavo::shell
