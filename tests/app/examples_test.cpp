// The cluster examples run here as a scheduler would run them, three machines' worth on this
// one, with the program's stand-in office: together they must convert every deck exactly once.

#include "common/text_file.h"
#include "common/unique_fd.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace pictavo::app {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::runtimeBinary;
using test::TempDir;

using Environment = std::map<std::string, std::string>;

const std::string Examples = std::string(PICTAVO_SOURCE_DIR) + "/examples/";

/// Decks below one folder every machine sees; notes.txt is no deck.
struct SharedFolder {
    TempDir root;
    const std::vector<std::string> decks = {"talks/a.ppt",      "talks/b.pptx",           "talks/c.ppt",
                                            "talks/team/d.ppt", "talks/team/deep/e.pptm", "talks/team/f.ppt",
                                            "talks/z.ppt"};
    SharedFolder() {
        for (const auto& deck : decks) root.file(deck, "slides=1\nsize=8x6\n");
        root.file("talks/notes.txt", "slides=1\n");
    }
};

struct Machine {
    pid_t pid = -1;
    std::string out;
};

/// Starts one machine's command with the scheduler's variables; output goes to outFile.
Machine start(const std::vector<std::string>& argv, const Environment& environment, const std::string& outFile) {
    Machine run{-1, outFile};
    run.pid = fork();
    if (run.pid == 0) {
        // Nothing of a real scheduler around the test may leak into the machines it plays.
        for (const char* name : {"JOB_COMPLETION_INDEX", "JOB_COMPLETIONS", "SLURM_ARRAY_TASK_ID",
                                 "SLURM_ARRAY_TASK_COUNT", "SLURM_ARRAY_TASK_MIN", "SLURM_ARRAY_TASK_MAX",
                                 "SLURM_ARRAY_TASK_STEP", "SLURM_JOB_ID", "DISPLAY", "WAYLAND_DISPLAY"})
            unsetenv(name);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        UniqueFd out(open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        dup2(out.get(), 1);
        dup2(out.get(), 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return run;
}

int finish(const Machine& run) {
    int status = 0;
    waitpid(run.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// The sources of the success lines a run printed.
std::vector<std::string> converted(const std::string& output) {
    std::vector<std::string> sources;
    const std::regex success("successfully convert (.*) to .*");
    for (const std::string& line : splitLines(output))
        if (std::smatch m; std::regex_search(line, m, success)) sources.push_back(m[1]);
    return sources;
}

/// Every deck once over all machines, and every machine with its share of them.
void expectEachDeckOnce(const SharedFolder& shared, const std::vector<std::vector<std::string>>& shares) {
    std::vector<std::string> all;
    for (const auto& share : shares) {
        EXPECT_GE(share.size(), shared.decks.size() / shares.size());
        EXPECT_LE(share.size(), shared.decks.size() / shares.size() + 1);
        all.insert(all.end(), share.begin(), share.end());
    }
    std::sort(all.begin(), all.end());
    std::vector<std::string> expected;
    for (const auto& deck : shared.decks) expected.push_back(shared.root.path() + deck);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

TEST(Examples, TheSlurmArrayScriptConvertsEveryDeckOnceOverThreeTasks) {
    SharedFolder shared;
    const std::string dest = shared.root.path() + "pictures";
    std::vector<Machine> runs;
    for (int task = 0; task < 3; ++task) {
        // What Slurm sets for "--array=4-6", whose ids do not start at 0.
        const Environment slurm{{"SLURM_ARRAY_TASK_ID", std::to_string(4 + task)},
                                {"SLURM_ARRAY_TASK_COUNT", "3"},
                                {"SLURM_ARRAY_TASK_MIN", "4"},
                                {"SLURM_ARRAY_TASK_MAX", "6"},
                                {"SLURM_JOB_ID", "77"},
                                {"SOURCE", shared.root.path() + "talks/"},
                                {"DEST", dest},
                                {"TMPDIR", shared.root.path()},
                                {"PICTAVO", runtimeBinary("pictavo_fake_office")}};
        runs.push_back(start({"/bin/bash", Examples + "slurm-array.sh"}, slurm,
                             shared.root.path() + "task" + std::to_string(task) + ".out"));
    }
    std::vector<std::vector<std::string>> shares;
    for (const Machine& run : runs) {
        EXPECT_EQ(finish(run), 0) << readFile(run.out);
        shares.push_back(converted(readFile(run.out)));
    }
    expectEachDeckOnce(shared, shares);
    EXPECT_TRUE(fs::exists(dest + "/team/deep/e/Slide1.jpg"));
    // Each task keeps its own logs.
    EXPECT_TRUE(fs::exists(dest + "/.pictavo/task-6/set.ini"));
}

/// The manifest's completions, its container's command and its environment, read with the
/// few patterns the example is written in.
struct Manifest {
    int completions = 0;
    std::vector<std::string> command;
    Environment environment;
};

Manifest readManifest(const std::string& path) {
    Manifest manifest;
    const std::string text = readFile(path);
    std::smatch m;
    if (std::regex_search(text, m, std::regex(R"(\n  completions: (\d+))"))) manifest.completions = std::stoi(m[1]);
    if (std::regex_search(text, m, std::regex(R"(command: \[(.*)\])"))) {
        const std::string list = m[1];
        const std::regex item(R"re("([^"]*)")re");
        for (auto it = std::sregex_iterator(list.begin(), list.end(), item); it != std::sregex_iterator(); ++it)
            manifest.command.push_back((*it)[1]);
    }
    const std::regex variable(R"re(- \{name: (\w+), value: "([^"]*)"\})re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), variable); it != std::sregex_iterator(); ++it)
        manifest.environment[(*it)[1]] = (*it)[2];
    return manifest;
}

TEST(Examples, TheKubernetesIndexedJobConvertsEveryDeckOnceOverItsPods) {
    const Manifest manifest = readManifest(Examples + "kubernetes-indexed-job.yaml");
    ASSERT_EQ(manifest.completions, 3);
    ASSERT_FALSE(manifest.command.empty());
    ASSERT_EQ(manifest.command[0], "pictavo");
    // Kubernetes exports the index alone; the count comes from the manifest and must agree.
    EXPECT_EQ(manifest.environment.at("JOB_COMPLETIONS"), std::to_string(manifest.completions));

    SharedFolder shared;
    std::vector<Machine> runs;
    for (int index = 0; index < manifest.completions; ++index) {
        // The volume "data" is the shared folder; "state" is each pod's own.
        const std::string state = shared.root.folder("pod" + std::to_string(index));
        auto mounted = [&](std::string text) {
            for (const auto& [mount, local] : {std::pair<std::string, std::string>{"/data/", shared.root.path()},
                                              {"/state", state}})
                if (auto at = text.find(mount); at != std::string::npos) text.replace(at, mount.size(), local);
            return text;
        };
        std::vector<std::string> argv{runtimeBinary("pictavo_fake_office")};
        for (size_t i = 1; i < manifest.command.size(); ++i) argv.push_back(mounted(manifest.command[i]));
        Environment pod{{"JOB_COMPLETION_INDEX", std::to_string(index)}};
        for (const auto& [name, value] : manifest.environment) pod[name] = mounted(value);
        runs.push_back(start(argv, pod, state + "/pod.out"));
    }
    std::vector<std::vector<std::string>> shares;
    for (const Machine& run : runs) {
        EXPECT_EQ(finish(run), 0) << readFile(run.out);
        shares.push_back(converted(readFile(run.out)));
    }
    expectEachDeckOnce(shared, shares);
    EXPECT_TRUE(fs::exists(shared.root.path() + "pictures/team/deep/e/Slide1.jpg"));
}

}  // namespace
}  // namespace pictavo::app
