/*
 * Tests window matching, the TMUMacro macro player and the TThreadSendKey watchdog against a fake
 * window system and process table, then the real ProcProcessTable and HeadlessWindowSystem.
 * FindMatchingWindow returns the first window meeting every non-empty criterion among window
 * process, window text, owner process and owner text. TMUMacro plays lines that press buttons,
 * type into edits and wait, recording each line it plays. The watchdog looks for a matching window
 * on each pass until its time limit and plays its macro on the first one found; Step(elapsed) runs
 * a single pass so most tests drive it without its thread, and the fake records each message as
 * focus, down, up or char with the window id.
 */
#include "engine/mu_macro.h"
#include "engine/process_finder.h"
#include "engine/send_key_thread.h"
#include "engine/window_system.h"
#include "common/console_ui.h"
#include "support/fake_window_system.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>
#include <unistd.h>

namespace pictavo::engine {
namespace {

using namespace std::chrono_literals;
using test::FakeProcessTable;
using test::FakeWindowSystem;

// Bounds on waits for something that should happen at once; reaching one is a failure.
constexpr auto Plenty = 10s;

// Process ids the fake process table maps to program names; soffice.bin owns the office window.
constexpr int OfficePid = 100, OtherPid = 200;

// Two top-level windows without owners, in order: the Impress frame of process 100, then the
// editor's Notes window of process 200.
struct Desktop {
    FakeWindowSystem windows;
    FakeProcessTable processes{{{OfficePid, "soffice.bin"}, {OtherPid, "editor"}}};
    WindowId office = windows.addTopLevel("deck.pptx - LibreOffice Impress", "SALFRAME", NoWindow, OfficePid);
    WindowId other = windows.addTopLevel("Notes", "EditorFrame", NoWindow, OtherPid);
};

// ---- FindMatchingWindow ---------------------------------------------------------------

TEST(FindMatchingWindow, EveryNonEmptyCriterionMustHold) {
    Desktop d;
    // Added in this order, otherDialog comes before officeDialog, so a criterion both meet returns
    // otherDialog.
    const WindowId otherDialog = d.windows.addTopLevel("Save changes?", "#32770", d.other, OtherPid);
    const WindowId officeDialog = d.windows.addTopLevel("Repair", "#32770", d.office, OfficePid);
    auto find = [&](const char* wp, const char* wt, const char* op, const char* ot) {
        return FindMatchingWindow(d.windows, d.processes, wp, wt, op, ot);
    };
    // The first window in order wins; the class counts when the text does not hold the criterion.
    EXPECT_EQ(find("", "32770", "", ""), otherDialog);
    // The owner process criterion SOFFICE matches soffice.bin regardless of case and as part of
    // the name.
    EXPECT_EQ(find("", "32770", "SOFFICE", ""), officeDialog);
    EXPECT_EQ(find("", "32770", "", "impress"), officeDialog);
    EXPECT_EQ(find("", "32770", "", "editorframe"), otherDialog);
    EXPECT_EQ(find("soffice.bin", "REPAIR", "soffice", "pptx"), officeDialog);
    EXPECT_EQ(find("editor", "", "", ""), d.other);
    // With every criterion empty the very first window wins.
    EXPECT_EQ(find("", "", "", ""), d.office);
    // A window without an owner never meets an owner criterion.
    EXPECT_EQ(find("", "Impress", "soffice", ""), NoWindow);
    EXPECT_EQ(find("", "32770", "powerpnt.exe", ""), NoWindow);
}

// The text is 251 x followed by tail, 255 characters; only 254 are read, so xxt still matches at
// index 251 but tail, ending at index 254, does not.
TEST(FindMatchingWindow, ReadsOnlyTheFirst254CharactersOfAText) {
    FakeWindowSystem windows;
    FakeProcessTable processes;
    windows.addTopLevel(std::string(251, 'x') + "tail", "Frame");
    EXPECT_EQ(FindMatchingWindow(windows, processes, "", "xxt", "", ""), engine::WindowId{1});
    EXPECT_EQ(FindMatchingWindow(windows, processes, "", "tail", "", ""), NoWindow);
}

// ---- TMUMacro ---------------------------------------------------------------------------

struct DialogWindows {
    // OK and Cancel sit directly in the dialog, then a Static panel holds an Edit, the &Help
    // button and a second edit; class names differ in case, and all still count as buttons or
    // edits.
    FakeWindowSystem windows;
    WindowId dialog = windows.addTopLevel("Options", "#32770");
    WindowId ok = windows.addChild(dialog, "OK", "Button");
    WindowId cancel = windows.addChild(dialog, "Cancel", "BUTTON");
    WindowId panel = windows.addChild(dialog, "", "Static");
    WindowId name = windows.addChild(panel, "", "Edit");
    WindowId help = windows.addChild(panel, "&Help", "Button");
    WindowId password = windows.addChild(panel, "", "edit");
};

// The text Play returns for a line it cannot carry out; lines count from 1.
std::string failure(int line, const std::string& text) {
    return "Can not process No." + std::to_string(line) + " line macro:" + text + ", the window found is not right!";
}

TEST(MacroPlayer, ButtonNumberBeyondTheButtonsIsReportedWithTheLine) {
    FakeWindowSystem windows;
    const WindowId dialog = windows.addTopLevel("Question", "#32770");
    windows.addChild(dialog, "Yes", "Button");
    windows.addChild(dialog, "No", "Button");
    TMUMacro macro(windows);
    EXPECT_EQ(macro.Play(dialog, "button#3"),
              "Can not process No.1 line macro:button#3, the window found is not right!");
    EXPECT_TRUE(windows.messages().empty());
}

TEST(MacroPlayer, CarriesOutEachKindOfLine) {
    struct Case {
        const char* macro;
        std::string pressed;  // caption of the pressed button, "" for none
    };
    const Case cases[] = {
        {"button#2", "Cancel"},
        {"BUTTON#1", "OK"},
        // Numbering restarts below a child: the panel holds the third button as its first one.
        {"button#3", "&Help"},
        {"button(cancel)", "Cancel"},
        {"button(&help)", "&Help"},
        {"[answer the options dialog]\r\ndelay(1)\nbutton#+2\n", "Cancel"},
        {"", ""},
    };
    // Each case gets fresh windows; pressed is the button whose focus message came first, so a
    // macro without a press leaves it empty; in the bracket case, the heading line is skipped,
    // delay(1) waits and button#+2 is read as 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.macro);
        DialogWindows d;
        EXPECT_EQ(TMUMacro(d.windows).Play(d.dialog, c.macro), "");
        std::string pressed;
        for (WindowId b : {d.ok, d.cancel, d.help})
            if (!d.windows.messages().empty() && d.windows.messages()[0] == "focus " + std::to_string(b))
                pressed = d.windows.text(b);
        EXPECT_EQ(pressed, c.pressed);
    }
}

TEST(MacroPlayer, PressSendsFocusDownUpAndTypingSendsOneCharacterEach) {
    DialogWindows d;
    TMUMacro macro(d.windows);
    // Only the first = separates edit#1 from its text, so a=bé is typed whole.
    EXPECT_EQ(macro.Play(d.dialog, "edit#1=a=b\u00e9\nedit#2=pw\nbutton(OK)"), "");
    EXPECT_EQ(d.windows.typed(d.name), "a=b\u00e9");
    EXPECT_EQ(d.windows.typed(d.password), "pw");
    const std::string e = std::to_string(d.name), ok = std::to_string(d.ok);
    // One char message per character with its code point: 97, 61, 98 for a, =, b and 233 for é;
    // the press is focus, down and up on OK.
    const std::vector<std::string> expected = {"char " + e + " 97", "char " + e + " 61", "char " + e + " 98",
                                               "char " + e + " 233", "char " + std::to_string(d.password) + " 112",
                                               "char " + std::to_string(d.password) + " 119",
                                               "focus " + ok, "down " + ok, "up " + ok};
    EXPECT_EQ(d.windows.messages(), expected);
    // Commands keeps each played line as written.
    EXPECT_EQ(macro.Commands, (std::vector<std::string>{"edit#1=a=b\u00e9", "edit#2=pw", "button(OK)"}));
}

TEST(MacroPlayer, StopsAtTheFirstLineThatCannotBeCarriedOut) {
    const char* bad[] = {"click", "button#two", "button#", "button#0", "button(Retry)", "button",
                         "edit#1", "edit#x=1", "edit#3=a", "delay(soon)", "delay"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        DialogWindows d;
        EXPECT_EQ(TMUMacro(d.windows).Play(d.dialog, std::string("[first]\n") + line + "\nbutton#1"),
                  failure(2, line));
        EXPECT_TRUE(d.windows.messages().empty());
    }
    DialogWindows d;
    EXPECT_EQ(TMUMacro(d.windows).Play(d.dialog, "button#1\n\nbutton#2"), failure(2, ""));
    EXPECT_EQ(d.windows.messages().size(), 3u);
    // The window went away before the macro played.
    d.windows.remove(d.dialog);
    // The dialog is gone, so even a valid line fails with the window-not-right text.
    EXPECT_EQ(TMUMacro(d.windows).Play(d.dialog, "button#1"), failure(1, "button#1"));
}

// ---- TThreadSendKey -----------------------------------------------------------------------

TEST(Watchdog, StartsSuspendedActiveWithTwoSecondsAndRejectsANegativeLimit) {
    // A fresh watchdog is Active, has a 2000 ms limit and has not ended.
    Desktop d;
    TThreadSendKey watchdog(d.windows, d.processes);
    EXPECT_TRUE(watchdog.Active());
    EXPECT_EQ(watchdog.TimeLimit(), 2000u);
    EXPECT_FALSE(watchdog.Ended());
    // A limit of -1 throws out_of_range and leaves the watchdog not ended.
    EXPECT_THROW(watchdog.Arm("", "32770", "", "", "button#2", -1), std::out_of_range);
    EXPECT_FALSE(watchdog.Ended());
}

TEST(Watchdog, AnswersTheOfficeDialogThatBlocksTheGuardedCall) {
    Desktop d;
    TThreadSendKey watchdog(d.windows, d.processes);
    // Arm starts the passes with a 60 s limit; the dialog appears only once showDialog runs below.
    watchdog.Arm("", "32770", "SOFFICE.BIN", "", "button#2", 60000);
    // The guarded call: a modal dialog that returns only once a button is pressed.
    EXPECT_EQ(d.windows.showDialog(d.office, {"Repair", "Cancel"}, Plenty), "Cancel");
    // Passes are 50 ms apart; acting on the first pass that lists the dialog answers it in time.
    EXPECT_EQ(d.windows.dialogSightings(), 1);
    // Disarm after the answer lets the thread end, with no macro error and exactly the three
    // messages of one press.
    watchdog.Disarm();
    ASSERT_TRUE(watchdog.WaitEnded(Plenty));
    EXPECT_EQ(watchdog.LastMacroError(), "");
    EXPECT_EQ(d.windows.messages().size(), 3u);
}

TEST(Watchdog, ActsOnceEvenWhenMoreDialogsAreWaiting) {
    Desktop d;
    WindowId buttons[2][2];
    for (auto& dialog : buttons) {
        const WindowId window = d.windows.addTopLevel("Damaged file", "#32770", d.office, OfficePid);
        dialog[0] = d.windows.addChild(window, "Repair", "Button");
        dialog[1] = d.windows.addChild(window, "Cancel", "Button");
    }
    TThreadSendKey watchdog(d.windows, d.processes);
    // Configure sets the criteria and macro, and the passes are then run by hand through Step.
    watchdog.Configure("", "32770", "soffice", "", "button#2", 60000);
    EXPECT_FALSE(watchdog.Step(0ms)) << "a dialog found ends the watch";
    EXPECT_TRUE(watchdog.Ended());
    // A further pass after the end does nothing: only the first dialog's Cancel was pressed.
    EXPECT_FALSE(watchdog.Step(50ms));
    const std::string first = std::to_string(buttons[0][1]);
    EXPECT_EQ(d.windows.messages(), (std::vector<std::string>{"focus " + first, "down " + first, "up " + first}));
}

TEST(Watchdog, LeavesOtherProgramsDialogsAloneAndEndsSilentlyAtItsLimit) {
    Desktop d;
    const WindowId otherDialog = d.windows.addTopLevel("Save changes?", "#32770", d.other, OtherPid);
    d.windows.addChild(otherDialog, "Save", "Button");
    d.windows.addChild(otherDialog, "Don't save", "Button");
    TThreadSendKey watchdog(d.windows, d.processes);
    // Limit 120 ms: a pass at 119 ms goes on, one at 120 ms ends the watch, and the other
    // program's dialog is never touched.
    watchdog.Configure("", "32770", "soffice.bin", "", "button#2", 120);
    EXPECT_TRUE(watchdog.Step(0ms));
    EXPECT_TRUE(watchdog.Step(119ms));
    EXPECT_TRUE(watchdog.Active());
    EXPECT_FALSE(watchdog.Step(120ms));
    EXPECT_TRUE(watchdog.Ended());
    EXPECT_FALSE(watchdog.Active());
    EXPECT_TRUE(d.windows.messages().empty());
    EXPECT_EQ(watchdog.LastMacroError(), "");
    watchdog.Disarm();  // after the end: harmless
    EXPECT_FALSE(watchdog.Active());
}

TEST(Watchdog, KeepsTheMacroErrorWhenTheDialogIsNotTheExpectedOne) {
    Desktop d;
    // This dialog has no buttons, so button#3 fails and its error is kept after the watch ends.
    d.windows.addTopLevel("Damaged file", "#32770", d.office, OfficePid);
    TThreadSendKey watchdog(d.windows, d.processes);
    watchdog.Configure("", "32770", "soffice", "", "button#3", 60000);
    EXPECT_FALSE(watchdog.Step(0ms));
    EXPECT_EQ(watchdog.LastMacroError(), failure(1, "button#3"));
}

TEST(Watchdog, ADisarmedWatchEndsAtItsNextPassWithoutActing) {
    Desktop d;
    TThreadSendKey watchdog(d.windows, d.processes);
    watchdog.Configure("", "32770", "soffice", "", "button#1", 600000);
    EXPECT_TRUE(watchdog.Step(0ms));
    // The dialog appears after the first pass, but Disarm comes before the next one, so that pass
    // ends without pressing.
    d.windows.addTopLevel("Damaged file", "#32770", d.office, OfficePid);
    watchdog.Disarm();
    EXPECT_FALSE(watchdog.Step(50ms));
    EXPECT_TRUE(watchdog.Ended());
    EXPECT_FALSE(watchdog.Active());
    EXPECT_TRUE(d.windows.messages().empty());
}

TEST(Watchdog, ADisarmBeforeThePassesBeginStillHolds) {
    Desktop d;
    d.windows.addTopLevel("Damaged file", "#32770", d.office, OfficePid);
    TThreadSendKey watchdog(d.windows, d.processes);
    watchdog.Disarm();
    // A Disarm made before Configure still applies to the first pass.
    watchdog.Configure("", "32770", "soffice", "", "button#1", 60000);
    EXPECT_FALSE(watchdog.Step(0ms));
    EXPECT_TRUE(d.windows.messages().empty());
}

TEST(Watchdog, StopsLookingWhenTheProgramShutsDown) {
    Desktop d;
    d.windows.addTopLevel("Damaged file", "#32770", d.office, OfficePid);
    ConsolePump pump;
    TThreadSendKey watchdog(d.windows, d.processes, &pump);
    watchdog.Configure("", "32770", "soffice", "", "button#1", 600000);
    // With shutdown requested the first pass ends at once even though a matching dialog is there.
    pump.requestShutdown();
    EXPECT_FALSE(watchdog.Step(0ms));
    EXPECT_FALSE(watchdog.Active());
    EXPECT_TRUE(d.windows.messages().empty());
}

// The thread itself: its passes run the steps above, a disarm wakes it, and it ends with its owner.

TEST(Watchdog, DisarmEndsTheThreadLongBeforeItsLimit) {
    Desktop d;
    TThreadSendKey watchdog(d.windows, d.processes);
    // A 600 s limit; WaitEnded returning well before it shows that Disarm wakes the thread.
    watchdog.Arm("", "32770", "soffice", "", "button#2", 600000);
    watchdog.Disarm();
    EXPECT_TRUE(watchdog.WaitEnded(Plenty));
    EXPECT_FALSE(watchdog.Active());
}

TEST(Watchdog, DestroyingAnArmedWatchdogEndsItsThread) {
    // Owned by the destroying thread, so that a destructor that never returns cannot outlive them.
    auto d = std::make_shared<Desktop>();
    // The Desktop and the watchdog are shared with the detached thread, so if the destructor hangs
    // they stay alive with it instead of being destroyed under it.
    auto watchdog = std::make_shared<std::unique_ptr<TThreadSendKey>>(
        std::make_unique<TThreadSendKey>(d->windows, d->processes));
    (*watchdog)->Arm("", "32770", "soffice", "", "button#1", 600000);
    std::promise<void> destroyed;
    std::future<void> done = destroyed.get_future();
    std::thread([d, watchdog, destroyed = std::move(destroyed)]() mutable {
        watchdog->reset();
        destroyed.set_value();
    }).detach();
    // Waiting on the future rather than joining keeps the test able to fail if reset never
    // returns.
    EXPECT_EQ(done.wait_for(Plenty), std::future_status::ready) << "the destructor did not end the thread";
}

// ---- the real process table and window system ------------------------------------------------

TEST(ProcProcessTable, NamesProcessesByTheirProgramFile) {
    ProcProcessTable table;
    // The name is the executable's file name; processesNamed matches it regardless of case, and
    // pids 0 and -5 give an empty name.
    const std::string self = table.programFileName(getpid());
    EXPECT_EQ(self, "engine_watchdog_test");
    const auto found = table.processesNamed("ENGINE_WATCHDOG_TEST");
    EXPECT_NE(std::find(found.begin(), found.end(), getpid()), found.end());
    EXPECT_EQ(table.programFileName(0), "");
    EXPECT_EQ(table.programFileName(-5), "");
}

TEST(HeadlessWindowSystem, ShowsNoWindowsSoTheWatchdogNeverActs) {
    HeadlessWindowSystem windows;
    ProcProcessTable processes;
    EXPECT_EQ(FindMatchingWindow(windows, processes, "", "", "", ""), NoWindow);
    TThreadSendKey watchdog(windows, processes);
    // Limit 0 ends the watch on its first pass, since no window is ever shown.
    watchdog.Arm("", "32770", "soffice", "", "button#2", 0);
    ASSERT_TRUE(watchdog.WaitEnded(Plenty));
    EXPECT_FALSE(watchdog.Active());
}

}  // namespace
}  // namespace pictavo::engine
