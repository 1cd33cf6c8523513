/*
 * Runs the program without a window. commandLineMain puts a console into RunParts and hands them
 * to runCommandLineProgram: prompts go to standard error, log lines to standard output, and it
 * adds the system clock and a finder over the run's loop. trayOnlyMain does the same for
 * runTrayOnlyProgram. When standard error wants a progress line, one TerminalProgress is shared by
 * the log view, the prompt and the batch runner, and those links are cleared again before it is
 * destroyed. usageText builds the --help text from separately translated pieces.
 */
#include "shell/command_line_main.h"

#include "common/translate.h"
#include "common/console_ui.h"
#include "common/event_loop.h"
#include "common/locks.h"
#include "common/state_folders.h"
#include "jobs/driver_converter.h"
#include "jobs/discovery_file_finder.h"
#include "shell/autostart.h"
#include "shell/command_line_run.h"
#include "shell/desktop_open.h"
#include "shell/terminal_progress.h"
#include "shell/tray_only_run.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace pictavo::shell {

namespace {

/// The log box of a run without a window: standard output, each line whole beside a progress line.
class ConsoleLogView : public jobs::LogView {
public:
    // The flush sends the whole line out before this returns, so with a terminal line attached the
    // write happens entirely inside whilePrinting, and the progress line is not drawn into its
    // middle.
    void appendLogLine(const std::string& line) override {
        auto print = [&] {
            std::fprintf(stdout, "%s\n", line.c_str());
            std::fflush(stdout);
        };
        if (terminalLine) terminalLine->whilePrinting(print);
        else print();
    }
    // Set by commandLineMain only for the length of a run; while null, lines are printed plainly.
    TerminalLine* terminalLine = nullptr;
};

}  // namespace

// Two translated blocks are joined, then the --new-instance lines are placed inside the desktop
// paragraph rather than at the end.
std::string usageText() {
    std::string text = common::Tr(R"(Usage: pictavo [switches] SOURCE
Converts presentations into pictures, one per slide, without a window.

SOURCE is a file, a file mask or a folder:
  /talks/deck.pptx    that file
  /talks/*.pps        the matching files of /talks
  "/talks/*.ppt;*.odp"  the files matching any of the masks
  /talks/             the *.ppt files of /talks
  deck.ppt            deck.ppt in the current folder
A mask whose extension has three letters also finds the longer extensions that begin
with them, as file searches always did: *.ppt finds .ppt, .pptx and .pptm, *.pps finds
.ppsx, *.htm finds .html; each file is converted once.
The pictures of deck.pptx go into a folder named deck beside the destination file.

Switches (names in any letter case; a value is the rest of its argument):
  /f:CODE        picture format: 17 JPG (default), 19 BMP, 16 GIF, 18 PNG, 100 WebP
  /d:FOLDER      destination folder instead of the source's own folder
  /dfn:PATTERN   destination name pattern: * is the source name; yyyy mm dd hh nn ss
                 and the other date and time specifiers expand; \ adds a folder
  /s             search the sub-folders of the source folder too
  /e:WORDS       skip files whose path matches one of these ;-separated words (* and ? allowed)
  /ef:FILE       read the exclude words from a text file
  /p:PASSWORD    document open password
  /plugin        run the macros of plugin.bas before and after each export
  /pluginsave    the same, and save the source after the first macro; the previous file
                 is kept beside it as NAME~ (the office may not write back everything)
  /t:N /sr:N /prf:N /prt:N   text delimiter, sheet, first and last page (carried for converters)
  /j:N           convert N documents at once (1 to 4), each in an office of its own; the
                 default is the number of cores, at most 4 ("Parallel Conversions" in set.ini).
                 Log lines and pictures are the same as one at a time
  /h             accepted; no window is shown anyway
  /?             open the help file's FAQ section (its path is printed without a desktop)
  --shard K/N    convert only share K (1 to N) of N: file number i of the sorted list of
                 found files belongs to share (i mod N) + 1, so N machines running the
                 same command on the same folder convert every file exactly once
  --shard auto   the share of a Kubernetes Indexed Job (JOB_COMPLETION_INDEX, 0-based,
                 with JOB_COMPLETIONS set in the manifest) or of a Slurm job array
                 (SLURM_ARRAY_TASK_ID with SLURM_ARRAY_TASK_COUNT)
  --quiet        no progress line on a terminal (none is shown when standard error is not one)
  --help         this text        --version   the program's version

Without SOURCE, pictavo opens its desktop window (this needs a display).
  /min           only the tray icon, no window; without a display no icon either: the
                 folders of watcher.ini are watched until SIGTERM or SIGINT
  --add FILE...  add the files to the manual list of the desktop window, of the one already
                 running for this user when there is one ("Open with Pictavo" runs this)

Examples:
  pictavo /f:19 /d:/srv/out /talks/deck.pptx
  pictavo /s /e:draft;old /dfn:"*-yyyymmdd" /talks/

Exit code: the number of errors of the run (0 when every file converted), at most 255.
Errors are also written to error.log and the day's log in the state folder
($PICTAVO_HOME, else $XDG_CONFIG_HOME/pictavo, else ~/.config/pictavo).
)") + common::Tr(R"(
The warm office: an office on the per-user pipe (the user unit pictavo-office keeps one) is
used instead of starting one, for one document at a time; a run that finds it busy for more
than 2 s starts an office of its own.
  --office-status  whether it answers, its version and process id (exit code 0 when it does)
  --office-stop    end it cleanly once the run using it has finished (at most 60 s)
)");
    // A text of its own, so the catalogs keep their translation of the rest; it closes the
    // paragraph of the desktop switches, which every translation keeps "--add" in.
    const std::string newInstance =
        common::Tr("  --new-instance open a window of its own even when the desktop program of this user\n"
                   "                 runs already (else that one shows its window and this start ends)\n");
    // The new lines go in just before the blank line that ends the paragraph holding "--add". With
    // "…(\"Open with Pictavo\" runs this)\n\nExamples:", end points at the "\n\n", and inserting
    // at end + 1 adds them after that paragraph's last newline. A translation without "--add" or
    // without a following blank line gets them appended at the end.
    std::size_t add = text.find("--add");
    std::size_t end = add == std::string::npos ? std::string::npos : text.find("\n\n", add);
    if (end == std::string::npos) return text + newInstance;
    return text.insert(end + 1, newInstance);
}

namespace {

/// What the two runs without a window share: the console as prompt and log view, the system
/// clock, the finder over the run's loop, the user's state folder and lock files.
struct Console {
    // The finder is given the address of the run's loop, so both belong to the same run.
    explicit Console(EventLoop& loop) : finder(&loop) {}

    // Reads the state folder, lock paths, autostart entry path and running executable anew on each
    // call. The progress line is not given here; only commandLineMain sets it, after checking
    // standard error.
    RunParts parts(jobs::Converter& converter, EventLoop& loop, jobs::ConverterFactory* offices) {
        return {.converter = converter,
                .finder = finder,
                .prompt = prompt,
                .pump = loop,
                .clock = clock,
                .view = &view,
                .openHelp = openHelpFaq,
                .stateFolder = stateFolder(),
                .commandLineLock = commandLineLockPath(),
                .folderWatchLock = folderWatchLockPath(),
                .autostartEntry = Autostart::defaultEntryPath(),
                .executable = runningExecutable(),
                .converterFactory = offices};
    }

    // Prompts go to standard error so that they stay apart from the log lines on standard output.
    ConsolePrompt prompt{stderr};
    SystemClock clock;
    ConsoleLogView view;
    jobs::DiscoveryFileFinder finder;
};

}  // namespace

int commandLineMain(const std::vector<std::string>& arguments, jobs::Converter& converter, EventLoop& loop,
                    jobs::ConverterFactory* converterFactory) {
    Console console(loop);
    RunParts parts = console.parts(converter, loop, converterFactory);
    // Only a person at a terminal sees the line; what cron, systemd and pipes get stays as it was.
    std::unique_ptr<TerminalProgress> progress;
    // When wanted, the one progress object is given to all three users: the log view and the
    // prompt print around it, and the runner reports to it.
    if (TerminalProgress::wantedOnStandardError()) {
        progress = std::make_unique<TerminalProgress>(stderr);
        console.view.terminalLine = progress.get();
        console.prompt.line = progress.get();
        parts.progress = progress.get();
    }
    // The pointers are cleared before returning because progress, declared after console, is
    // destroyed first on return; without this, the view and prompt would keep pointers to a
    // destroyed object.
    const int exitCode = runCommandLineProgram(arguments, parts, &loop);
    console.view.terminalLine = nullptr;
    console.prompt.line = nullptr;
    return exitCode;
}

int commandLineMain(const std::vector<std::string>& arguments, const automation::ServerRegistry& registry) {
    // The converter asks this loop, too, whether the run is ending.
    EventLoop loop;
    // This prompt serves the converter and the factory. It is not the console prompt that the
    // first overload links to the progress line.
    ConsolePrompt prompt(stderr);
    jobs::DriverConverter converter(registry, loop, prompt);
    // Passed on as converterFactory, so "/j:" runs can have several documents converted at once.
    jobs::DriverConverterFactory offices(registry, prompt);
    return commandLineMain(arguments, converter, loop, &offices);
}

// The converter and factory share the console's prompt. Any std::exception out of the tray-only
// run becomes an "Error: …" line on standard error and exit code 1.
int trayOnlyMain(const automation::ServerRegistry& registry) {
    EventLoop loop;
    Console console(loop);
    jobs::DriverConverter converter(registry, loop, console.prompt);
    jobs::DriverConverterFactory offices(registry, console.prompt);
    RunParts parts = console.parts(converter, loop, &offices);
    try {
        return runTrayOnlyProgram(parts, loop);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", common::fillText(common::Tr("Error: %s"), {e.what()}).c_str());
        return 1;
    }
}

}  // namespace pictavo::shell
