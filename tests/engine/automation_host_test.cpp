/*
 * Tests AutomationHost against a fake presentation program registered in a ServerRegistry of its
 * own. Each test drives the fake (the user starts or closes it, it is installed or removed) and
 * then checks what EnsureHost, ReleaseHost, RunningVersion and the document counter do. The fake
 * logs each automation call as text, so tests clear the log before the step they examine and then
 * compare the log whole. EnsureHost writes its failure text into the fixture's error string, which
 * the assertions print.
 */
#include "engine/automation_host.h"

#include "support/fake_presentation_program.h"
#include "support/fixtures.h"
#include "support/language_guard.h"

#include <gtest/gtest.h>

namespace pictavo::engine {
namespace {

using test::FakePresentationProgram;

class AutomationHostTest : public ::testing::Test {
protected:
    // Registration happens before any test body runs, so the very first EnsureHost already finds
    // the program's server.
    AutomationHostTest() { program->registerIn(registry); }

    // Every fixture test reaches EnsureHost through here, with the same false first argument and
    // the shared error string.
    bool ensure() { return host.EnsureHost(false, error); }

    std::shared_ptr<FakePresentationProgram> program = FakePresentationProgram::make();
    automation::ServerRegistry registry;
    // Declared after registry because members are built in declaration order and the host is
    // constructed from registry.
    AutomationHost host{registry};
    std::string error;
};

// Attaching to a program the user started makes no automation start, and the host neither owns it
// nor quits it.
TEST_F(AutomationHostTest, AttachesToRunningProgramAndOnlyShowsItAtRelease) {
    program->startByUser();
    program->setDialogHandler(nullptr);
    ASSERT_TRUE(ensure()) << error;
    EXPECT_EQ(error, "");
    EXPECT_FALSE(host.createdByUs());
    EXPECT_FALSE(host.quitAtEnd());
    EXPECT_EQ(program->automationStarts(), 0);

    // The log is cleared so that only what ReleaseHost itself does is compared: a single
    // Visible=True, with no Quit.
    program->clearCalls();
    host.ReleaseHost();
    EXPECT_TRUE(program->running());
    EXPECT_EQ(program->calls(), std::vector<std::string>{"Application.Visible=True"});
    EXPECT_TRUE(host.host()) << "an attached host stays referenced";
}

TEST_F(AutomationHostTest, StartsProgramWhenNoneRunsAndQuitsItAtRelease) {
    // With nothing running, the logged order shows an attach attempt first and a create only after
    // it fails.
    ASSERT_TRUE(ensure()) << error;
    EXPECT_TRUE(host.createdByUs());
    EXPECT_TRUE(host.quitAtEnd());
    EXPECT_FALSE(host.firstStart());
    EXPECT_EQ(program->calls(), (std::vector<std::string>{"Server.attach", "Server.create"}));

    host.ReleaseHost();
    EXPECT_FALSE(program->running());
    EXPECT_EQ(program->countCalls("Application.Quit"), 1);
    // After quitting, the host drops its reference, so the next EnsureHost must start a second
    // instance.
    EXPECT_FALSE(host.host());

    ASSERT_TRUE(ensure()) << error;
    EXPECT_EQ(program->automationStarts(), 2) << "released host is started anew";
}

TEST_F(AutomationHostTest, LiveHostIsReusedWithOneVersionRead) {
    ASSERT_TRUE(ensure());
    program->clearCalls();
    // The second call only probes the live host by reading its version once; it makes no server
    // call and no start.
    ASSERT_TRUE(ensure());
    EXPECT_EQ(program->calls(), std::vector<std::string>{"Application.Version"});
    EXPECT_EQ(program->automationStarts(), 1);
}

TEST_F(AutomationHostTest, ProgramClosedByUserIsStartedAgainAndQuitDecisionStays) {
    ASSERT_TRUE(ensure());
    program->closeByUser();
    // The host notices that the held program has gone and starts a new one, keeping quitAtEnd from
    // the first start.
    ASSERT_TRUE(ensure()) << error;
    EXPECT_EQ(program->automationStarts(), 2);
    EXPECT_TRUE(host.quitAtEnd());

    // The user's own instance, started after ours was closed, is still quit: the decision was made once.
    program->closeByUser();
    program->startByUser();
    ASSERT_TRUE(ensure());
    // This time it attached rather than created, yet quitAtEnd stays true because it was fixed by
    // the first successful EnsureHost.
    EXPECT_FALSE(host.createdByUs());
    EXPECT_TRUE(host.quitAtEnd());
}

TEST_F(AutomationHostTest, AttachedFirstNeverQuitsEvenAnInstanceItStartsLater) {
    program->startByUser();
    ASSERT_TRUE(ensure());
    program->closeByUser();
    // The first EnsureHost attached, so quitAtEnd is false; the later replacement counts as
    // created by us but is still left running and visible.
    ASSERT_TRUE(ensure()) << error;
    EXPECT_TRUE(host.createdByUs());
    EXPECT_FALSE(host.quitAtEnd());
    host.ReleaseHost();
    EXPECT_TRUE(program->running());
    EXPECT_TRUE(program->visible());
}

TEST_F(AutomationHostTest, NoProgramInstalledGivesTheFixedTextAndItsCause) {
    program->setInstalled(false);
    EXPECT_FALSE(ensure());
    // The error is the fixed text followed by the start's own cause in parentheses.
    EXPECT_EQ(error, "Can not load Microsoft PowerPoint, you must install Microsoft PowerPoint first, please try again! (" +
                         std::string(test::FakeNotInstalledMessage) + ")");
    EXPECT_FALSE(host.host());
    EXPECT_TRUE(host.firstStart()) << "a failed start decides nothing";
    EXPECT_FALSE(host.quitAtEnd());
    host.ReleaseHost();  // nothing to let go: must not fail

    // The first start that works is ours, so the program we started is quit at the end.
    program->setInstalled(true);
    ASSERT_TRUE(ensure());
    EXPECT_TRUE(host.quitAtEnd());
    EXPECT_FALSE(host.firstStart());
    host.ReleaseHost();
    EXPECT_FALSE(program->running());
}

TEST_F(AutomationHostTest, ReleaseIgnoresAHostThatIsAlreadyGone) {
    ASSERT_TRUE(ensure());
    program->closeByUser();
    // The held program was closed by the user: release must not throw and still clears the
    // reference.
    host.ReleaseHost();
    EXPECT_FALSE(host.host());

    AutomationHost attached{registry};
    program->startByUser();
    ASSERT_TRUE(attached.EnsureHost(false, error));
    program->closeByUser();
    attached.ReleaseHost();  // Visible fails and is ignored
    EXPECT_FALSE(program->running());
}

TEST_F(AutomationHostTest, RunningVersionAsksOnlyTheProgramThisRunHolds) {
    // The user's program runs, but this run holds none: nothing is attached or started to ask it.
    program->startByUser();
    // RunningVersion only asks a program the host already holds; it never looks one up or starts
    // one.
    EXPECT_EQ(host.RunningVersion(), std::nullopt);
    EXPECT_TRUE(program->calls().empty());

    ASSERT_TRUE(ensure());
    program->setVersion("7.4.7.2");
    program->clearCalls();
    EXPECT_EQ(host.RunningVersion(), "7.4.7.2");
    EXPECT_EQ(program->calls(), std::vector<std::string>{"Application.Version"});

    // Closed since: no answer, and no new instance either.
    program->closeByUser();
    program->clearCalls();
    EXPECT_EQ(host.RunningVersion(), std::nullopt);
    EXPECT_EQ(program->countCalls("Server."), 0);
    EXPECT_EQ(program->automationStarts(), 0);
}

/// Documents handed to the host, each after the EnsureHost that every conversion makes.
void convertDocuments(AutomationHost& host, int documents) {
    std::string error;
    for (int i = 0; i < documents; ++i) {
        // ASSERT_TRUE in a void helper returns from the helper only, so the calling test goes on
        // to its own checks.
        ASSERT_TRUE(host.EnsureHost(false, error)) << error;
        host.DocumentOpened();
    }
}

// Each EnsureHost checks how many documents the current office has opened; when that reaches
// restartAfter, an office we started is quit and a new one started. Tracing {2, false, 5}:
// documents 1-2 open in the first office, the third EnsureHost quits it and starts a second, and
// the fifth does the same again, giving 3 starts and 2 quits.
TEST_F(AutomationHostTest, AnOfficeWeStartedIsQuitAndStartedAfreshAfterItsDocuments) {
    struct Case {
        int restartAfter;
        bool startedByUser;
        int documents;
        int automationStarts;
        int quits;
    };
    const Case cases[] = {
        {2, false, 5, 3, 2},   // documents 1-2, 3-4 and 5 each in an office of their own
        {1, false, 3, 3, 2},
        {2, false, 4, 2, 1},   // the second office has done its two but nothing asks for a third
        {0, false, 7, 1, 0},   // never
        {1, true, 3, 0, 0},    // the user's office is never quit
    };
    for (const Case& c : cases) {
        // Each case gets its own fake and registry so start and quit counts begin at zero; the
        // fixture's program is not used here.
        auto fresh = FakePresentationProgram::make();
        automation::ServerRegistry own;
        fresh->registerIn(own);
        if (c.startedByUser) fresh->startByUser();
        AutomationHost counted{own};
        counted.SetRestartAfterDocuments(c.restartAfter);
        convertDocuments(counted, c.documents);
        EXPECT_EQ(fresh->automationStarts(), c.automationStarts) << c.restartAfter << "/" << c.documents;
        EXPECT_EQ(fresh->countCalls("Application.Quit"), c.quits) << c.restartAfter << "/" << c.documents;
        EXPECT_TRUE(fresh->running());
        EXPECT_EQ(counted.quitAtEnd(), !c.startedByUser) << "a restart does not change what happens at the end";
    }
}

// The limit is 3. Two documents open, the user closes that office, and three more fit in its
// replacement without a quit; only the fourth EnsureHost after that quits and starts a third
// office.
TEST_F(AutomationHostTest, AReplacedOfficeCountsItsDocumentsFromNought) {
    host.SetRestartAfterDocuments(3);
    convertDocuments(host, 2);
    program->closeByUser();
    // The office started in place of the closed one has opened nothing yet.
    convertDocuments(host, 3);
    EXPECT_EQ(program->automationStarts(), 2);
    EXPECT_EQ(program->countCalls("Application.Quit"), 0);
    convertDocuments(host, 1);
    EXPECT_EQ(program->automationStarts(), 3);
    EXPECT_EQ(program->countCalls("Application.Quit"), 1);
}

TEST_F(AutomationHostTest, TranslatesTheStartFailure) {
    program->setInstalled(false);
    test::LanguageGuard guard;
    // With German selected from the test locale folder, the fixed part of the start failure comes
    // out translated.
    common::UseLanguage("de", test::testLocaleFolder());
    EXPECT_FALSE(ensure());
    EXPECT_TRUE(error.starts_with("Microsoft PowerPoint kann nicht geladen werden")) << error;
}

}  // namespace
}  // namespace pictavo::engine
