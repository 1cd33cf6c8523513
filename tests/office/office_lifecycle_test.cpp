// Starting, attaching, releasing, quitting and losing the office. Every case here starts
// offices of its own, so they stay few.

#include "office_test_support.h"
#include "office/pipe_socket.h"
#include "engine/automation_host.h"
#include "engine/conversion_driver.h"
#include "support/fake_image_output.h"
#include "support/child_process.h"
#include "support/fake_ui_host.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <optional>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

extern char** environ;

namespace pictavo::test {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using automation::AutomationError;
using automation::ObjectPtr;
using automation::Variant;

bool running(int pid) { return pid > 0 && ::kill(pid, 0) == 0; }

/// Stops every process of the group and returns once all of them are stopped: a stop signal
/// takes effect only when a thread of the process next runs, and until then the office may
/// still answer a call.
void stopGroup(int pgid) {
    ::kill(-pgid, SIGSTOP);
    for (int attempt = 0; attempt < 500; ++attempt) {
        bool allStopped = true;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line)) continue;
            // pid (comm) state ppid pgrp ...; comm may hold blanks and parentheses.
            std::istringstream rest(line.substr(line.rfind(')') + 1));
            char state = 0;
            int ppid = 0, pgrp = 0;
            rest >> state >> ppid >> pgrp;
            if (pgrp == pgid && state != 'T' && state != 'Z') allStopped = false;
        }
        if (allStopped) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "the office group " << pgid << " did not stop";
}

/// True when pid is no child of ours any more, so it cannot linger as a zombie.
bool reaped(int pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
}

TEST(OfficeLifecycle, OurOfficeIsNeverAttachedToReleaseKeepsItForUsAndQuitEndsAndReapsIt) {
    TempDir dir;
    office::ImpressServer server(privateOfficeSettings(dir.path()));
    EXPECT_THROW(server.attach(), AutomationError) << "nothing listens yet";

    ObjectPtr app = server.create();
    const int pid = server.lastStartedProcess();
    ASSERT_TRUE(running(pid));
    EXPECT_EQ(server.profileFolder(), dir.path() + "office-profiles/1");
    app.reset();  // let go without Quit: an office we merely release keeps running
    ASSERT_TRUE(running(pid));

    // Attaching is for an office the user started on the well-known pipe, never for ours.
    EXPECT_THROW(server.attach(), AutomationError);
    ObjectPtr again = server.create();
    EXPECT_EQ(server.lastStartedProcess(), pid) << "our own office is used again, not started anew";
    EXPECT_FALSE(again->get("Version").toText().empty());

    again->call("Quit");
    EXPECT_TRUE(reaped(pid));
    EXPECT_FALSE(running(pid));
    EXPECT_THROW(again->get("Version"), AutomationError);
}

/// Processes whose command line names the profile folder: the office's launcher and the office.
std::vector<int> officesOfProfile(const std::string& profile) {
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ifstream statFile(entry.path() / "stat");
        std::string stat;
        std::getline(statFile, stat);
        const bool zombie = stat.size() > stat.rfind(')') + 2 && stat[stat.rfind(')') + 2] == 'Z';
        if (!zombie && cmdline.find(profile) != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
}

/// Starts the real executable with its state folder, office profiles, pipe and temporary folder
/// under dir, with arguments after the program name. Everything the child needs is made before the
/// fork: after it, a threaded process may only call what is safe there.
pid_t startProgram(const TempDir& dir, const std::vector<std::string>& arguments) {
    std::filesystem::create_directories(dir.path() + "tmp");
    std::vector<std::string> environment = {"PICTAVO_HOME=" + dir.path() + "state",
                                            "PICTAVO_OFFICE_PROFILE=" + dir.path() + "profiles",
                                            "PICTAVO_OFFICE_PIPE=pictavo-test-run-" + std::to_string(getpid()),
                                            "TMPDIR=" + dir.path() + "tmp"};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("PICTAVO_HOME=") && !entry.starts_with("PICTAVO_OFFICE_") && !entry.starts_with("TMPDIR="))
            environment.push_back(entry);
    }
    const std::string program = runtimeBinary("pictavo");
    std::vector<char*> argv{const_cast<char*>(program.c_str())}, envp;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    return child;
}

/// Waits, boundedly, until the office wrote the first picture of the deck named stem, in the work
/// folder of a run started by startProgram; false if it never did.
bool exportUnderWay(const TempDir& dir, const std::string& stem) {
    auto started = [&] {
        std::error_code error;
        for (const auto& work : std::filesystem::directory_iterator(dir.path() + "tmp", error))
            if (std::filesystem::exists(work.path() / "export" / stem / "Slide1.bmp")) return true;
        return false;
    };
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
         !started() && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return started();
}

TEST(OfficeLifecycle, AKilledProgramLeavesNoOfficeOfItsProfileAndTheNextRunConverts) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    const std::string profiles = dir.folder("profiles");
    dir.folder("state");
    dir.folder("out/long");
    const std::string temp = dir.folder("tmp");
    auto run = [&](const std::string& deck, const std::string& destination, const std::string& format = "/f:19") {
        return startProgram(dir, {format, "/d:" + destination, deck});
    };

    // Killed in the middle of a long export to JPG: the first of its 48 pictures shows it under
    // way, wherever the office writes it.
    const pid_t killed = run(fixturesDir() + "poi-2411-performance-up.pptx", dir.path() + "out/long", "/f:17");
    const std::string exportFolder = dir.path() + "out/long/poi-2411-performance-up/";
    ASSERT_TRUE(exportUnderWay(dir, "poi-2411-performance-up")) << "the export never started";
    ASSERT_FALSE(officesOfProfile(profiles).empty());
    ::kill(killed, SIGKILL);
    int status = 0;
    ::waitpid(killed, &status, 0);
    // The office's own pictures never lie where the JPG pictures go.
    if (std::filesystem::exists(exportFolder)) {
        for (const auto& entry : std::filesystem::directory_iterator(exportFolder))
            EXPECT_NE(entry.path().extension(), ".bmp") << entry.path();
    }

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!officesOfProfile(profiles).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_THAT(officesOfProfile(profiles), ::testing::IsEmpty()) << "an office outlived the program that started it";

    dir.folder("out/next");
    EXPECT_EQ(waitExit(run(fixturesDir() + "poi-sampleshow.ppt", dir.path() + "out/next"), std::chrono::minutes(4)), 0);
    EXPECT_EQ(slidePictures(dir.path() + "out/next/poi-sampleshow").size(), 2u);
    EXPECT_THAT(officesOfProfile(profiles), ::testing::IsEmpty()) << "a run that ends quits the office it started";
    // The killed run's work folder, with the office's pictures, went with the next run.
    for (const auto& entry : std::filesystem::directory_iterator(temp))
        EXPECT_FALSE(entry.path().filename().string().starts_with("pictavo-work-" + std::to_string(killed) + "-"))
            << entry.path();
}

TEST(OfficeLifecycle, SigtermEndsARunWhoseOfficeHangsSoonAndSavesItsLogs) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    const std::string profiles = dir.folder("profiles");
    dir.folder("state");
    dir.folder("out");
    const pid_t run = startProgram(dir, {"/f:19", "/d:" + dir.path() + "out", fixturesDir() + "poi-2411-performance-up.pptx"});
    ASSERT_TRUE(exportUnderWay(dir, "poi-2411-performance-up")) << "the export never started";
    const auto offices = officesOfProfile(profiles);
    ASSERT_FALSE(offices.empty());
    // The office hangs in the middle of its export; then the service manager asks the run to end.
    stopGroup(::getpgid(offices.front()));
    ASSERT_EQ(::kill(run, SIGTERM), 0);
    // Well within the 10-minute call limit and a service manager's patience.
    EXPECT_EQ(waitExit(run, std::chrono::seconds(60)), 2) << "one file failed, and the run was interrupted";
    const std::string errors = readFile(dir.path() + "state/error.log");
    EXPECT_THAT(errors, HasSubstr("The run was stopped and the office did not answer within 10 s; it was stopped"));
    EXPECT_THAT(errors, HasSubstr("the run was interrupted"));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!officesOfProfile(profiles).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_THAT(officesOfProfile(profiles), ::testing::IsEmpty()) << "the hung office was left running";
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

    // Dying in the middle of a long export fails that call, not the program. The first of its 48
    // pictures shows the export under way.
    deck = openDeck(app, fixturesDir() + "poi-2411-performance-up.pptx", true);
    const std::string firstPicture = dir.path() + "three/Slide1.bmp";
    std::atomic<bool> exportReturned{false};
    std::thread killer([&exportReturned, firstPicture, second] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!exportReturned && !std::filesystem::exists(firstPicture) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(-second, SIGKILL);
    });
    EXPECT_THROW(saveAs(deck, dir.path() + "three.bmp"), AutomationError);
    exportReturned = true;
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

TEST(OfficeLifecycle, TheEngineReplacesAKilledOfficeAndQuitsTheOneItStarted) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    auto server = std::make_shared<office::ImpressServer>(privateOfficeSettings(dir.path()));
    automation::ServerRegistry registry;
    registry.add(engine::PresentationProgId, server);
    FakeMessagePump pump;
    FakeUserPrompt prompt;
    FakeImageOutput images;
    engine::DriverParts parts;
    parts.images = &images;
    engine::ConversionDriver engine(registry, pump, prompt, parts);
    const std::string deck = fixturesDir() + "poi-sampleshow.ppt";
    dir.folder("out");

    std::string error;
    ASSERT_TRUE(engine.ConvertDocument(deck, dir.path() + "out/one.bmp", "19", "", error)) << error;
    const int first = server->lastStartedProcess();
    // Killed between two conversions: the next one notices and starts a fresh office.
    ::kill(-first, SIGKILL);
    ASSERT_TRUE(engine.ConvertDocument(deck, dir.path() + "out/two.bmp", "19", "", error)) << error;
    EXPECT_EQ(slidePictures(dir.path() + "out/two").size(), 2u);
    const int second = server->lastStartedProcess();
    EXPECT_NE(second, first);
    EXPECT_TRUE(reaped(first));

    // The engine started it, so letting go of it quits it.
    engine.ReleaseHost();
    EXPECT_TRUE(reaped(second));
    EXPECT_FALSE(running(second));
}

TEST(OfficeLifecycle, TheEngineQuitsItsOfficeAfterItsDocumentsAndGoesOnInAFreshOne) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    auto server = std::make_shared<office::ImpressServer>(privateOfficeSettings(dir.path()));
    automation::ServerRegistry registry;
    registry.add(engine::PresentationProgId, server);
    FakeMessagePump pump;
    FakeUserPrompt prompt;
    FakeImageOutput images;
    engine::DriverParts parts;
    parts.images = &images;
    engine::ConversionDriver engine(registry, pump, prompt, parts);
    engine.host().SetRestartAfterDocuments(2);
    const std::string deck = fixturesDir() + "poi-sampleshow.ppt";
    dir.folder("out");

    std::string error;
    for (const char* name : {"one", "two"})
        ASSERT_TRUE(engine.ConvertDocument(deck, dir.path() + "out/" + name + ".bmp", "19", "", error)) << error;
    const int first = server->lastStartedProcess();
    ASSERT_TRUE(engine.ConvertDocument(deck, dir.path() + "out/three.bmp", "19", "", error)) << error;
    EXPECT_EQ(slidePictures(dir.path() + "out/three").size(), 2u);
    const int second = server->lastStartedProcess();
    EXPECT_NE(second, first);
    // Quit, not abandoned: the first office has ended and is reaped.
    EXPECT_TRUE(reaped(first));
    EXPECT_FALSE(running(first));

    engine.ReleaseHost();
    EXPECT_TRUE(reaped(second));
}

TEST(OfficeLifecycle, AnOfficeThatStopsAnsweringIsStoppedAndReplaced) {
    TempDir dir;
    auto settings = privateOfficeSettings(dir.path());
    settings.callTimeout = std::chrono::seconds(2);
    office::ImpressServer server(settings);
    ObjectPtr app = server.create();
    const int pid = server.lastStartedProcess();
    stopGroup(pid);  // hung: alive, but never answers
    EXPECT_THAT([&] { app->get("Version"); }, ThrowsMessage<AutomationError>(HasSubstr("did not answer")))
        << "a hung office answered";
    EXPECT_TRUE(reaped(pid));
    // The stopped office's pipe and profile are left behind; a new office starts on them. (With
    // the usual limit: a busy machine may take longer than 2 s for a first answer.)
    office::ImpressServer fresh(privateOfficeSettings(dir.path()));
    app = fresh.create();
    EXPECT_FALSE(app->get("Version").toText().empty());
    app->call("Quit");
}

/// A flat presentation of count small pages with a line of text each, as generated decks are.
std::string longDeck(const TempDir& dir, int count) {
    std::ostringstream xml;
    xml << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:automatic-styles><style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="8cm"
 fo:page-height="4.5cm"/></style:page-layout></office:automatic-styles>
<office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
<office:body><office:presentation>)";
    for (int i = 1; i <= count; ++i)
        xml << "<draw:page draw:name=\"p" << i << "\" draw:master-page-name=\"Default\"><draw:frame svg:x=\"1cm\" "
            << "svg:y=\"1cm\" svg:width=\"6cm\" svg:height=\"2cm\"><draw:text-box><text:p>Slide " << i
            << "</text:p></draw:text-box></draw:frame></draw:page>";
    xml << "</office:presentation></office:body></office:document>\n";
    return dir.file("long.fodp", xml.str());
}

TEST(OfficeLifecycle, TheCallLimitBoundsEachSlideSoADeckOfThousandsConvertsAndAHangIsStillCaught) {
    TempDir dir;
    auto settings = privateOfficeSettings(dir.path());
    // Far less than the whole export takes (about 10 ms a slide), far more than one slide does.
    settings.callTimeout = std::chrono::seconds(5);
    office::ImpressServer server(settings);
    ObjectPtr app = server.create();
    const std::string deckFile = longDeck(dir, 2000);
    ObjectPtr deck = openDeck(app, deckFile, true);
    saveAs(deck, dir.path() + "out/long.bmp");
    EXPECT_EQ(slidePictures(dir.path() + "out/long").size(), 2000u);
    deck->call("Close");

    // An office that stops in the middle of the export is caught within the limit of its slide.
    deck = openDeck(app, deckFile, true);
    const int pid = server.lastStartedProcess();
    std::thread hang([&] {
        for (int waited = 0; !std::filesystem::exists(dir.path() + "again/long/Slide100.bmp") && waited < 120000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stopGroup(pid);
    });
    EXPECT_THAT([&] { saveAs(deck, dir.path() + "again/long.bmp"); }, ThrowsMessage<AutomationError>(HasSubstr("did not answer")));
    hang.join();
    EXPECT_TRUE(reaped(pid));
    EXPECT_TRUE(slidePictures(dir.path() + "again/long").empty()) << "a half export leaves nothing";
}

TEST(OfficeLifecycle, AStopRequestAbandonsAHungCallAfterTheGraceNotTheCallLimit) {
    TempDir dir;
    auto settings = privateOfficeSettings(dir.path());
    settings.stopGrace = std::chrono::seconds(1);
    // Unbounded in effect: the test would wait for it only if the stop request were ignored.
    settings.callTimeout = std::chrono::seconds(60);
    office::ImpressServer server(settings);
    FakeMessagePump pump;
    server.watchForStop(pump);
    ObjectPtr app = server.create();
    const int pid = server.lastStartedProcess();
    EXPECT_FALSE(app->get("Version").toText().empty()) << "no stop, no hurry";
    stopGroup(pid);  // hung: alive, but never answers
    pump.shutdown = true;
    EXPECT_THAT([&] { app->get("Version"); },
                ThrowsMessage<AutomationError>(HasSubstr("The run was stopped and the office did not answer within 1 s")));
    EXPECT_TRUE(reaped(pid));
    server.unwatchStop(pump);
}

/// A process of ours that listens on the socket of pipe and never answers, as one planted there
/// would; it ends with the scope.
class PlantedListener {
public:
    explicit PlantedListener(const std::string& pipe) : path_(office::pipeSocketPath(pipe)) {
        ::unlink(path_.c_str());
        int ends[2];
        if (::pipe(ends) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) ::_exit(1);
            [[maybe_unused]] auto n = ::write(ends[1], "x", 1);
            for (;;) ::pause();
        }
        ::close(ends[1]);
        char c;
        listening_ = ::read(ends[0], &c, 1) == 1;
        ::close(ends[0]);
    }
    ~PlantedListener() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::unlink(path_.c_str());
    }
    bool listening() const { return listening_; }

private:
    std::string path_;
    pid_t pid_ = -1;
    bool listening_ = false;
};

TEST(OfficeLifecycle, OurOfficeTakesAnotherPipeWhenSomeoneListensOnItsOwn) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    const auto settings = privateOfficeSettings(dir.path());
    // Planted for the pipe our office is about to take; it accepts and never answers.
    PlantedListener planted(settings.ownPipe);
    ASSERT_TRUE(planted.listening());
    office::ImpressServer server(settings);
    ObjectPtr app = server.create();
    EXPECT_NE(server.ownPipe(), settings.ownPipe);
    EXPECT_THAT(server.ownPipe(), ::testing::StartsWith(settings.ownPipe + "."));
    auto deck = openDeck(app, fixturesDir() + "poi-sampleshow.ppt", true);
    saveAs(deck, dir.path() + "out.bmp");
    deck->call("Close");
    EXPECT_EQ(slidePictures(dir.path() + "out").size(), 2u);
    app->call("Quit");
}

TEST(OfficeLifecycle, AMissingOfficeProgramFailsAtOnce) {
    TempDir dir;
    auto settings = privateOfficeSettings(dir.path());
    settings.soffice = dir.path() + "no-such-office";
    office::ImpressServer server(settings);
    EXPECT_THROW(server.create(), AutomationError);

    // Through the engine, the user is told to install the presentation program.
    automation::ServerRegistry registry;
    registry.add(engine::PresentationProgId, std::make_shared<office::ImpressServer>(settings));
    FakeMessagePump pump;
    FakeUserPrompt prompt;
    engine::ConversionDriver engine(registry, pump, prompt);
    std::string error;
    EXPECT_FALSE(engine.ConvertDocument(dir.file("deck.pptx", "deck"), dir.path() + "deck.jpg", "17", "", error));
    EXPECT_EQ(error, std::string(engine::HostNotInstalledMessage) + " (The office program " + settings.soffice +
                         " was not found)");

    // A program that ends without ever listening fails too, without waiting the full start time.
    settings.soffice = "/bin/false";
    office::ImpressServer quitter(settings);
    EXPECT_THAT([&] { quitter.create(); }, ThrowsMessage<AutomationError>(HasSubstr("ended")));
}

TEST(OfficeLifecycle, AnOfficeThatNeverListensIsStoppedWhenTheStartTimeEnds) {
    TempDir dir;
    auto settings = privateOfficeSettings(dir.path());
    settings.soffice = dir.file("silent-office", "#!/bin/sh\nexec sleep 600\n");
    std::filesystem::permissions(settings.soffice, std::filesystem::perms::owner_all);
    settings.startTimeout = std::chrono::seconds(1);
    office::ImpressServer server(settings);
    EXPECT_THAT([&] { server.create(); }, ThrowsMessage<AutomationError>(HasSubstr("did not answer")));
    EXPECT_TRUE(reaped(server.lastStartedProcess())) << "the silent program must not run on";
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
    ScopedEnv program("PICTAVO_SOFFICE", "/opt/office/soffice");
    auto s = office::officeSettingsFromEnvironment();
    EXPECT_EQ(s.userPipe, "pipe-from-env");
    EXPECT_EQ(s.ownPipe, "pipe-from-env-" + std::to_string(getpid())) << "our own office's pipe is ours alone";
    EXPECT_EQ(s.profileRoot, "/cache-home/pictavo/office");
    EXPECT_EQ(s.soffice, "/opt/office/soffice");
    ::setenv("PICTAVO_OFFICE_PROFILE", "/somewhere/profiles", 1);
    EXPECT_EQ(office::officeSettingsFromEnvironment().profileRoot, "/somewhere/profiles");
}

TEST(OfficeLifecycle, TwoServersTakeTwoProfileFolders) {
    TempDir dir;
    auto settings = privateOfficeSettings(dir.path());
    settings.soffice = "/bin/false";  // the profile folder is taken before the program runs
    office::ImpressServer first(settings), second(settings);
    EXPECT_THROW(first.create(), AutomationError);
    EXPECT_THROW(second.create(), AutomationError);
    EXPECT_EQ(first.profileFolder(), dir.path() + "office-profiles/1");
    EXPECT_EQ(second.profileFolder(), dir.path() + "office-profiles/2");
}

}  // namespace
}  // namespace pictavo::test
