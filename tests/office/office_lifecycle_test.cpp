// Starting, attaching, releasing, quitting and losing the office. Every case here starts
// offices of its own, so they stay few.

#include "office_test_support.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <csignal>
#include <sys/wait.h>
#include <thread>

namespace pictavo::test {
namespace {

using automation::AutomationError;
using automation::ObjectPtr;
using automation::Variant;

bool running(int pid) { return pid > 0 && ::kill(pid, 0) == 0; }

/// True when pid is no child of ours any more, so it cannot linger as a zombie.
bool reaped(int pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
}

TEST(OfficeLifecycle, ReleaseKeepsTheOfficeAttachFindsItQuitEndsAndReapsIt) {
    TempDir dir;
    office::ImpressServer server(privateOfficeSettings(dir.path()));
    EXPECT_THROW(server.attach(), AutomationError) << "nothing listens yet";

    ObjectPtr app = server.create();
    const int pid = server.lastStartedProcess();
    ASSERT_TRUE(running(pid));
    app.reset();  // let go without Quit: an office we merely release keeps running
    ASSERT_TRUE(running(pid));

    ObjectPtr attached = server.attach();
    EXPECT_FALSE(attached->get("Version").toText().empty());
    attached.reset();
    EXPECT_TRUE(running(pid));

    attached = server.attach();
    attached->call("Quit");
    EXPECT_TRUE(reaped(pid));
    EXPECT_FALSE(running(pid));
    EXPECT_THROW(attached->get("Version"), AutomationError);
    EXPECT_THROW(server.attach(), AutomationError);
}

TEST(OfficeLifecycle, AKilledOfficeFailsItsCallsAndTheNextStartConvertsAgain) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    office::ImpressServer server(privateOfficeSettings(dir.path()));
    ObjectPtr app = server.create();
    const int first = server.lastStartedProcess();
    auto deck = openDeck(app, fixturesDir() + "poi-sampleshow.ppt", true);
    saveAs(deck, dir.path() + "one.bmp");
    deck->call("Close");

    // The office dies between two conversions; its pipe and profile stay behind.
    ::kill(-first, SIGKILL);
    EXPECT_THROW(openDeck(app, fixturesDir() + "poi-sampleshow.ppt", true), AutomationError);
    EXPECT_THROW(app->get("Version"), AutomationError);
    EXPECT_TRUE(reaped(first)) << "the dead office must not stay a zombie";

    app = server.create();
    const int second = server.lastStartedProcess();
    EXPECT_NE(second, first);
    deck = openDeck(app, fixturesDir() + "poi-sampleshow.ppt", true);
    saveAs(deck, dir.path() + "two.bmp");
    deck->call("Close");
    EXPECT_EQ(slidePictures(dir.path() + "two").size(), 2u);

    // Dying in the middle of a long export fails that call, not the program.
    deck = openDeck(app, fixturesDir() + "poi-2411-performance-up.pptx", true);
    std::thread killer([second] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(-second, SIGKILL);
    });
    EXPECT_THROW(saveAs(deck, dir.path() + "three.bmp"), AutomationError);
    killer.join();
    EXPECT_THROW(deck->call("Close"), AutomationError);
    EXPECT_TRUE(reaped(second));

    app = server.create();
    deck = openDeck(app, fixturesDir() + "poi-sampleshow.ppt", true);
    saveAs(deck, dir.path() + "four.bmp");
    deck->call("Close");
    EXPECT_EQ(slidePictures(dir.path() + "four").size(), 2u);
    app->call("Quit");
}

TEST(OfficeLifecycle, AnOfficeThatStopsAnsweringIsStoppedAndReplaced) {
    TempDir dir;
    auto settings = privateOfficeSettings(dir.path());
    settings.callTimeout = std::chrono::seconds(2);
    office::ImpressServer server(settings);
    ObjectPtr app = server.create();
    const int pid = server.lastStartedProcess();
    ::kill(-pid, SIGSTOP);  // hung: alive, but never answers
    try {
        app->get("Version");
        ADD_FAILURE() << "a hung office answered";
    } catch (const AutomationError& e) {
        EXPECT_NE(std::string(e.what()).find("did not answer"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(reaped(pid));
    // The stopped office's pipe and profile are left behind; a new office starts on them. (With
    // the usual limit: a busy machine may take longer than 2 s for a first answer.)
    office::ImpressServer fresh(privateOfficeSettings(dir.path()));
    app = fresh.create();
    EXPECT_FALSE(app->get("Version").toText().empty());
    app->call("Quit");
}

TEST(OfficeLifecycle, AMissingOfficeProgramFailsAtOnce) {
    TempDir dir;
    auto settings = privateOfficeSettings(dir.path());
    settings.soffice = dir.path() + "no-such-office";
    office::ImpressServer server(settings);
    EXPECT_THROW(server.create(), AutomationError);

    // A program that ends without ever listening fails too, without waiting the full start time.
    settings.soffice = "/bin/false";
    office::ImpressServer quitter(settings);
    try {
        quitter.create();
        ADD_FAILURE() << "started";
    } catch (const AutomationError& e) {
        EXPECT_NE(std::string(e.what()).find("ended"), std::string::npos) << e.what();
    }
}

/// Sets a variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(OfficeLifecycle, SettingsComeFromTheEnvironment) {
    ScopedEnv pipe("PICTAVO_OFFICE_PIPE", "pipe-from-env");
    ScopedEnv cache("XDG_CACHE_HOME", "/cache-home");
    ScopedEnv profile("PICTAVO_OFFICE_PROFILE", nullptr);
    auto s = office::officeSettingsFromEnvironment();
    EXPECT_EQ(s.pipeName, "pipe-from-env");
    EXPECT_EQ(s.profileDir, "/cache-home/pictavo/office/pipe-from-env");
    ::setenv("PICTAVO_OFFICE_PROFILE", "/somewhere/profile", 1);
    EXPECT_EQ(office::officeSettingsFromEnvironment().profileDir, "/somewhere/profile");
}

}  // namespace
}  // namespace pictavo::test
