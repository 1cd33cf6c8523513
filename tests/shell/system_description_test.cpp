/*
 * Tests the description of the operating system from os-release files. DistributionName picks a
 * name from the keys of the given files. DescribeOperatingSystem adds a kernel line built from
 * uname, using only the first file that can be read.
 */
#include "shell/system_description.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

namespace pictavo::shell {
namespace {

// One os-release file: what becomes the test's name, content is the file's text, and name is the
// expected result.
struct OsReleaseCase {
    const char* what;
    const char* content;
    const char* name;
};

class DistributionNameTest : public ::testing::TestWithParam<OsReleaseCase> {};

TEST_P(DistributionNameTest, ComesFromOsRelease) {
    test::TempDir dir;
    EXPECT_EQ(DistributionName({dir.file("os-release", GetParam().content)}), GetParam().name);
}

// The cases show the order of choice. PRETTY_NAME comes first; otherwise NAME and VERSION are
// joined by a space; NAME stands alone when VERSION is empty. CRLF endings, comment lines, single
// quotes and backslash escapes are all read, and no NAME gives an empty string. Each what must be
// unique, since the generator below uses it as the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, DistributionNameTest,
    ::testing::Values(
        OsReleaseCase{"PrettyNameFirst",
                      "NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
                      "Debian GNU/Linux 12 (bookworm)"},
        OsReleaseCase{"NameAndVersionWithoutPrettyName", "# made by hand\r\nNAME='Tiny OS'\r\nVERSION=3.1\r\n", "Tiny OS 3.1"},
        OsReleaseCase{"NameAlone", "NAME=Rolling\nVERSION=\n", "Rolling"},
        OsReleaseCase{"EscapesInQuotes", "PRETTY_NAME=\"Say \\\"Hi\\\" \\\\ \\$5\"\n", "Say \"Hi\" \\ $5"},
        OsReleaseCase{"NoNameAtAll", "ID=thing\nVERSION=1\n", ""}),
    [](const auto& item) { return std::string(item.param.what); });

TEST(DescribeOperatingSystemTest, TheFirstReadableFileOnlyThenTheKernel) {
    test::TempDir dir;
    std::string etc = dir.path() + "etc-os-release";
    std::string lib = dir.file("lib-os-release", "PRETTY_NAME=\"Fallback Linux 1\"\n");
    struct utsname system {};
    ASSERT_EQ(uname(&system), 0);
    // The kernel line is sysname, release and machine from uname, separated by spaces.
    std::string kernel = std::string(system.sysname) + " " + system.release + " " + system.machine;

    // The one in /etc missing: the one in /usr/lib speaks.
    EXPECT_EQ(DescribeOperatingSystem({etc, lib}), "Fallback Linux 1\n" + kernel);
    // The one in /etc present: used alone, even when it names nothing.
    test::writeFile(etc, "ID=bare\n");
    EXPECT_EQ(DescribeOperatingSystem({etc, lib}), kernel);
    // Neither: the kernel line alone.
    EXPECT_EQ(DescribeOperatingSystem({dir.path() + "none"}), kernel);
}

}  // namespace
}  // namespace pictavo::shell
