// The shipped converter program against real dBASE and Lotus files. It starts the office, so
// these cases share one test binary and run one after another.

#include "engine/text_converter.h"
#include "office/impress_server.h"
#include "support/fixtures.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace pictavo::engine {
namespace {

namespace fs = std::filesystem;

class ShippedConverter : public ::testing::Test {
protected:
    void SetUp() override {
        // The setup names no program, so the converter is found beside this test executable
        // as it is found beside pictavo.
        if (!fs::exists(LocateConverterProgram())) GTEST_SKIP() << "converter not built";
    }
    std::string convert(const std::string& source) {
        html_ = dir_.path() + fs::path(source).stem().string() + ".htm";
        return ConvertTextSource(source, html_, setup_);
    }
    test::TempDir dir_;
    TextConverterSetup setup_;
    std::string html_;
};

using test::ScopedEnv;

std::string script(const test::TempDir& dir, const std::string& name, const std::string& marker) {
    const std::string path = dir.file(name, "#!/bin/sh\necho " + fs::path(name).filename().string() + " >> '" + marker + "'\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

TEST_F(ShippedConverter, TurnsADbaseFileIntoAnHtmlTable) {
    PICTAVO_REQUIRE_FIXTURES();
    ASSERT_EQ(convert(test::fixturesDir() + "tika-testdbf-gb18030.dbf"), "");
    const std::string html = test::readFile(html_);
    EXPECT_NE(html.find("<table"), std::string::npos);
    EXPECT_NE(html.find("It was the best of times"), std::string::npos);
    EXPECT_NE(html.find("it was the worst of times"), std::string::npos);
}

TEST_F(ShippedConverter, TurnsALotusFileIntoAnHtmlTable) {
    PICTAVO_REQUIRE_FIXTURES();
    // A copy under a name no command line could take as written.
    const std::string source = dir_.file("-lotus \"$(sheet)\".wk1", test::readFile(test::fixturesDir() + "tika-testlotus123.wk1"));
    ASSERT_EQ(convert(source), "");
    const std::string html = test::readFile(html_);
    EXPECT_NE(html.find("<table"), std::string::npos);
    EXPECT_NE(html.find("OBSERV"), std::string::npos);
}

TEST_F(ShippedConverter, AWarmOfficeOfTheUsersDoesTheWork) {
    PICTAVO_REQUIRE_FIXTURES();
    // An office listening on the well-known pipe, as one the user started.
    office::OfficeSettings settings = office::officeSettingsFromEnvironment();
    settings.ownPipe = "pictavo-test-users-office-" + std::to_string(::getpid());
    settings.profileRoot = dir_.path() + "profiles";
    office::ImpressServer users(settings);
    automation::ObjectPtr app = users.create();
    ScopedEnv usersPipe("PICTAVO_OFFICE_PIPE", settings.ownPipe);
    const std::string marker = dir_.path() + "ran";
    ScopedEnv cold("PICTAVO_SOFFICE", script(dir_, "cold-office", marker));

    EXPECT_EQ(convert(test::fixturesDir() + "tika-testdbf-gb18030.dbf"), "");
    EXPECT_NE(test::readFile(html_).find("It was the best of times"), std::string::npos);
    EXPECT_FALSE(fs::exists(marker)) << "an office was started although one was running";
    EXPECT_FALSE(app->get("Version").toText().empty()) << "the user's office runs on";
    app->call("Quit");
}

TEST_F(ShippedConverter, RunsTheConfiguredOfficeProgram) {
    const std::string marker = dir_.path() + "ran";
    script(dir_, "path/soffice", marker);
    const char* path = std::getenv("PATH");
    ScopedEnv decoyFirst("PATH", dir_.path() + "path:" + (path ? path : "/usr/bin:/bin"));
    ScopedEnv chosen("PICTAVO_SOFFICE", script(dir_, "chosen-office", marker));
    const std::string error = convert(dir_.file("sheet.wk1", "not a sheet"));
    EXPECT_NE(error.find("error"), std::string::npos) << error;
    EXPECT_EQ(test::readFile(marker), "chosen-office\n") << "not whichever soffice comes first on PATH";
}

TEST_F(ShippedConverter, SaysErrorForAFileItCannotRead) {
    // Without a configured program the installed office runs, even with another soffice first on PATH.
    const std::string marker = dir_.path() + "ran";
    script(dir_, "path/soffice", marker);
    const char* path = std::getenv("PATH");
    ScopedEnv decoyFirst("PATH", dir_.path() + "path:" + (path ? path : "/usr/bin:/bin"));
    const std::string garbage = dir_.file("broken.wk1", std::string("\x00\x01garbage\xff\xfe", 11));
    const std::string error = convert(garbage);
    EXPECT_NE(error.find("error"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(html_));
    EXPECT_NE(convert(dir_.path() + "missing.dbf").find("error"), std::string::npos);
    if (fs::exists("/usr/lib/libreoffice/program/soffice")) {
        EXPECT_FALSE(fs::exists(marker));
    }
}

}  // namespace
}  // namespace pictavo::engine
