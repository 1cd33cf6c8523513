// scripts/install-deps against stand-ins for dpkg-query, apt-get, id and sudo, so every path
// of the set-up script runs without touching the machine's packages.

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace pictavo::app {
namespace {

using test::readFile;
using test::TempDir;

struct Outcome {
    // Stays -1 when the shell did not exit normally, for example when a signal killed it.
    int exitCode = -1;
    std::string out, err, calls;
};

/// The stand-ins log each call; dpkg-query reports every package installed except those in
/// $MISSING; apt-get fails the step named in $APT_FAILS.
class InstallDeps {
public:
    explicit InstallDeps(bool withSudo) {
        // The first loop leaves $pkg at the last argument, which is the package being queried;
        // dpkg-query then exits 1 for a name listed in $MISSING and otherwise prints the installed
        // status.
        script("dpkg-query",
               "for pkg; do :; done\n"
               "for m in $MISSING; do [ \"$m\" = \"$pkg\" ] && exit 1; done\n"
               "printf 'install ok installed'\n");
        script("apt-get", "echo \"apt-get $*\" >> \"$CALLS\"\ncase \" $* \" in *\" $APT_FAILS \"*) exit 100;; esac\n");
        // id prints $UID_IS whatever it is asked, so the script's user check sees the value the
        // case gives, "0" or a user's number.
        script("id", "echo \"$UID_IS\"\n");
        if (withSudo) script("sudo", "echo sudo >> \"$CALLS\"\nexec \"$@\"\n");
        // The script runs with PATH holding only bin_, so bash must be reachable there too; a
        // failed link marks the test failed but lets it go on.
        if (::symlink("/bin/bash", (bin_ + "bash").c_str()) != 0) ADD_FAILURE() << "no bash link";
    }

    Outcome run(const std::string& missing, const std::string& uid, const std::string& aptFails) {
        const std::string calls = dir_.file("calls.log");
        const std::string command = "env -i PATH=" + bin_ + " MISSING='" + missing + "' UID_IS=" + uid +
                                    " APT_FAILS='" + aptFails + "' CALLS=" + calls + " " + PICTAVO_SOURCE_DIR +
                                    "/scripts/install-deps >" + dir_.path() + "out 2>" + dir_.path() + "err";
        Outcome r;
        const int status = std::system(command.c_str());
        // WEXITSTATUS is read only after WIFEXITED confirms a normal exit.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readFile(dir_.path() + "out");
        r.err = readFile(dir_.path() + "err");
        r.calls = readFile(calls);
        return r;
    }

private:
    void script(const std::string& name, const std::string& body) {
        const std::string path = dir_.file("bin/" + name, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
    }

    TempDir dir_;
    // Initialised after dir_ because members are initialised in declaration order; the trailing
    // slash lets names be appended directly.
    std::string bin_ = dir_.folder("bin") + "/";
};

TEST(InstallDeps, SilentWhenAllPresentAndClearWhenAPackageCannotBeHad) {
    struct Case {
        const char* what;
        bool withSudo;
        const char* missing;
        const char* uid;
        const char* aptFails;
        // The check below compares only zero against nonzero, so 1 here stands for any failing
        // code.
        int exitCode;  // 0 or "not 0"
        const char* calls;
        const char* errHas;
    };
    const Case cases[] = {
        {"all present", true, "", "1000", "", 0, "", ""},
        {"root installs directly", false, "libgif-dev", "0", "", 0,
         "apt-get update -qq\napt-get install -y -qq libgif-dev\n", ""},
        {"a user goes through sudo", true, "libgif-dev cmake", "1000", "", 0,
         "sudo\napt-get update -qq\nsudo\napt-get install -y -qq cmake libgif-dev\n", ""},
        {"no root and no sudo", false, "libgif-dev", "1000", "", 1, "", "need root or sudo to install: libgif-dev"},
        {"update fails", false, "libgif-dev", "0", "update", 1, "apt-get update -qq\n",
         "apt-get update failed; cannot install: libgif-dev"},
        {"package cannot be had", false, "libgif-dev", "0", "install", 1,
         "apt-get update -qq\napt-get install -y -qq libgif-dev\n",
         "these packages could not be installed: libgif-dev"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstallDeps deps(c.withSudo);
        const Outcome r = deps.run(c.missing, c.uid, c.aptFails);
        if (c.exitCode == 0) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
        } else {
            EXPECT_NE(r.exitCode, 0);
        }
        // The log is compared exactly, so order matters: in "a user goes through sudo", sudo logs
        // before each apt-get, and the install line lists cmake before libgif-dev even though
        // MISSING names them the other way round.
        EXPECT_EQ(r.calls, c.calls);
        if (*c.errHas) {
            EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        }
        // Only a successful run with nothing missing must be completely silent; runs that install
        // may print progress.
        if (c.exitCode == 0 && !*c.missing) {
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "");
        }
    }
}

}  // namespace
}  // namespace pictavo::app
