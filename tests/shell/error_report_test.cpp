/*
 * Tests how an error report becomes a percent-encoded mailto address and how the reporter sends
 * it. The parameterized cases check that the subject and the body lines for product, OS, optional
 * office version, the error heading and each error come out in order, each encoded on its own and
 * ended with CRLF. The cut tests check that a long error list is trimmed to whole errors plus a
 * closing line that counts the rest and names the error log, with the limit applied to the whole
 * address. The fixture drives ErrorReporter through fakes for the office, desktop opener and
 * prompt.
 */
#include "shell/error_report.h"

#include "common/url_encode.h"
#include "support/fake_converter.h"
#include "support/fake_desktop.h"
#include "support/fake_ui_host.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pictavo::shell {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Expected start of every address in ErrorReportAddressTest. The newline inside the OS text comes
// out as an encoded space before "Linux", so multi-line OS text is joined onto one body line.
const std::string Head =
    "mailto:help@example.org?Subject=Conversion%20Error%2C%20please%20help%21"
    "&Body=Please%20fill%20in%20details%20of%20your%20error%20to%20send%20in%20for%20support.%0D%0A%0D%0A"
    "Product%20Name%20%3A%20Pictavo%203.0%20Build130220%0D%0A"
    "OS%20%3A%20Debian%20GNU%2FLinux%2012%20%28bookworm%29%20Linux%206.1.0%20x86_64%0D%0A";

// One parameter row: officeVersion is nullopt when no office answered, and tail is everything
// expected after Head.
struct AddressCase {
    const char* what;
    std::optional<int> officeVersion;
    std::vector<std::string> errors;
    std::string tail;
};

class ErrorReportAddressTest : public ::testing::TestWithParam<AddressCase> {};

// Product, OS text and log path are fixed, so only the office line and the error list differ
// between rows.
TEST_P(ErrorReportAddressTest, HasEveryPieceInOrderEachEncodedOnItsOwn) {
    ErrorReport report{"Pictavo 3.0 Build130220", "Debian GNU/Linux 12 (bookworm)\nLinux 6.1.0 x86_64",
                       GetParam().officeVersion, GetParam().errors, "/state/error.log"};
    EXPECT_EQ(ErrorReportAddress("help@example.org", report), Head + GetParam().tail);
}

// Each case is named by its `what` field through the last lambda.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorReportAddressTest,
    ::testing::Values(
        // No office answered and nothing failed: no office line, the heading and its line break.
        AddressCase{"NoOfficeNoErrors", std::nullopt, {}, "Error%20Logs%20%3A%20%0D%0A"},
        AddressCase{"OfficeAndTwoErrors",
                    7,
                    {"Error, Can not convert /in/a b.ppt! Error Reason is x/y", "caf\xC3\xA9 ~100%"},
                    "Office%20Version%20%3A%207%0D%0A"
                    "Error%20Logs%20%3A%20%0D%0A"
                    "Error%2C%20Can%20not%20convert%20%2Fin%2Fa%20b.ppt%21%20Error%20Reason%20is%20x%2Fy%0D%0A"
                    "caf%C3%A9%20%7E100%25%0D%0A"}),
    [](const auto& item) { return std::string(item.param.what); });

// Builds a report with office version 24 and the same log path as the other tests.
ErrorReport reportWith(std::vector<std::string> errors) {
    return {"Pictavo 3.0 Build130220", "Debian GNU/Linux 12 (bookworm)\nLinux 6.1.0 x86_64", 24, std::move(errors),
            "/state/error.log"};
}

// With 100 errors the default MaxReportAddressLength must cut. The test finds how many errors
// survive and checks what replaces the rest.
TEST(ErrorReportCutTest, ALongListIsCutToWholeErrorsAndALastLinePointingToErrorLog) {
    std::vector<std::string> errors;
    // Numbers 100 to 199 all have three digits, so searching for one deck name never matches a
    // prefix of another.
    for (int i = 0; i < 100; ++i)
        errors.push_back("Error, Can not convert /home/user/decks/deck-" + std::to_string(100 + i) +
                         ".pptx! Error Reason is broken");
    std::string address = ErrorReportAddress("help@example.org", reportWith(errors));
    EXPECT_LE(address.size(), MaxReportAddressLength);

    std::size_t kept = 0;
    while (address.find("deck-" + std::to_string(100 + kept) + ".pptx") != std::string::npos) ++kept;
    ASSERT_GT(kept, 0u);
    EXPECT_THAT(address, Not(HasSubstr("deck-" + std::to_string(100 + kept + 1))));
    // The closing line reports the dropped count as 100 minus kept and names the log path. For
    // example, with 40 kept it reads "... and 60 more".
    EXPECT_THAT(address, EndsWith("pptx%21%20Error%20Reason%20is%20broken%0D%0A...%20and%20" +
                                  std::to_string(100 - kept) + "%20more%2C%20all%20listed%20in%20%2Fstate%2Ferror.log%0D%0A"));
    // No room left for one more error.
    EXPECT_GT(address.size() + urlEncode(errors[kept] + "\r\n").size(), MaxReportAddressLength);
}

// The third argument is the length limit. 100000 is large enough that nothing is cut, which gives
// the uncut length to measure against.
TEST(ErrorReportCutTest, TheLimitIsTheLengthOfTheWholeAddress) {
    std::vector<std::string> errors(3, std::string(100, 'x') + " broken");
    std::string whole = ErrorReportAddress("help@example.org", reportWith(errors), 100000);
    // A limit equal to the exact length keeps every error.
    EXPECT_EQ(ErrorReportAddress("help@example.org", reportWith(errors), whole.size()), whole);

    // A limit one byte shorter drops the third error and ends with "... and 1 more".
    std::string cut = ErrorReportAddress("help@example.org", reportWith(errors), whole.size() - 1);
    EXPECT_LT(cut.size(), whole.size());
    EXPECT_THAT(cut, EndsWith("x%20broken%0D%0A...%20and%201%20more%2C%20all%20listed%20in%20%2Fstate%2Ferror.log%0D%0A"));

    // Errors shorter than the last line that would replace them stay.
    std::vector<std::string> tiny{"a", "b"};
    std::string full = ErrorReportAddress("help@example.org", reportWith(tiny), 100000);
    // Dropping "b" saves only "b%0D%0A" (7 bytes), while the closing line adds far more. So the
    // full address comes back even though it is one byte over the limit.
    EXPECT_EQ(ErrorReportAddress("help@example.org", reportWith(tiny), full.size() - 1), full);
}

// Only a leading whole number counts, and surrounding spaces are allowed (" 25.2 " gives 25).
// Empty text, a leading word, letters straight after the digits, and a value too large for int all
// give nullopt.
TEST(OfficeVersionNumberTest, TheWholeNumberTheVersionStartsWith) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"7.4.7.2", 7}, {"11.0", 11}, {"24", 24}, {" 25.2 ", 25},
        {"", std::nullopt}, {"LibreOffice 7", std::nullopt}, {"7beta", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(OfficeVersionNumber(text), number) << text;
}

// The constructor logs two conversion errors, so every send has exactly these two lines to report.
class ErrorReporterTest : public ::testing::Test {
protected:
    ErrorReporterTest() {
        log.LogError("Error, Can not convert /in/a.pptx! Error Reason is broken");
        log.LogError("Error, Can not convert /in/b.pptx! Error Reason is empty");
    }
    // Returns the last address handed to the opener, or an empty string if nothing was opened.
    std::string send() {
        reporter.SendErrorReport("Pictavo 3.0 Build130220");
        return opener.opened.empty() ? "" : opener.opened.back();
    }

    test::TempDir dir;
    // Declared before log on purpose: members are initialized in declaration order, and log reads
    // this flag and clock in its constructor.
    bool createLogFile = true;
    test::FixedClock clock{2026, 12, 14, 9, 5, 7};
    test::FakeUserPrompt prompt;
    jobs::ConversionLog log{dir.path(), createLogFile, clock, prompt};
    test::FakeConverter office;
    test::FakeDesktopOpener opener;
    // The OS line is read from the PRETTY_NAME entry of this os-release file, as the second test's
    // check shows.
    ErrorReporter reporter{office, log, opener, prompt, "help@example.org",
                           {dir.file("os-release", "PRETTY_NAME=\"Sample OS 5\"\n")}};
};

TEST_F(ErrorReporterTest, SendsTheRunsErrorsWithTheRunningOfficesVersion) {
    office.version = "7.4.7.2";
    std::string address = send();
    EXPECT_THAT(address, StartsWith("mailto:help@example.org?Subject=Conversion%20Error%2C%20please%20help%21&Body="));
    EXPECT_THAT(address, HasSubstr("%0D%0AOS%20%3A%20Sample%20OS%205%20"));
    EXPECT_THAT(address, EndsWith("Office%20Version%20%3A%207%0D%0AError%20Logs%20%3A%20%0D%0A"
                                  "Error%2C%20Can%20not%20convert%20%2Fin%2Fa.pptx%21%20Error%20Reason%20is%20broken%0D%0A"
                                  "Error%2C%20Can%20not%20convert%20%2Fin%2Fb.pptx%21%20Error%20Reason%20is%20empty%0D%0A"));
    EXPECT_EQ(office.ensureCalls, 0) << "the report never starts an office";
    EXPECT_TRUE(prompt.boxes.empty());
}

TEST_F(ErrorReporterTest, LeavesTheOfficeLineOutWhenNoOfficeAnswersOrItsVersionIsNoNumber) {
    // Both a missing answer and a non-numeric "unknown" drop the office line, so the error heading
    // follows the OS line directly.
    for (std::optional<std::string> answer : {std::optional<std::string>(), std::optional<std::string>("unknown")}) {
        office.version = answer;
        std::string address = send();
        EXPECT_THAT(address, Not(HasSubstr("Office"))) << answer.value_or("no office");
        EXPECT_THAT(address, HasSubstr("%0D%0AError%20Logs%20%3A%20%0D%0AError%2C"));
    }
}

TEST_F(ErrorReporterTest, TellsTheUserWhenNothingCanOpenTheMail) {
    // The opener still receives the address once. Its failure is what makes the warning box
    // appear, naming the error log path.
    opener.works = false;
    send();
    ASSERT_EQ(opener.opened.size(), 1u);
    ASSERT_EQ(prompt.boxes.size(), 1u);
    EXPECT_EQ(prompt.boxes[0].caption, "Report Conversion Errors");
    EXPECT_EQ(prompt.boxes[0].icon, MessageIcon::Warning);
    EXPECT_EQ(prompt.boxes[0].text, "No mail program could be opened. Please mail the errors listed in " +
                                        log.ErrorLogPath() + " to help@example.org.");
}

}  // namespace
}  // namespace pictavo::shell
