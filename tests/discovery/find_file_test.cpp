/*
 * Exercises ThhFindFile together with the helpers SplitFilter, MatchesExcludeWords and
 * FindFilesInFolder. ThhFindFile lists the entries of a folder, recursing when asked, whose names
 * match the patterns from Filter and Patterns. Each test sets public fields such as Directory,
 * Filter, Recurse, Sorted, the word lists, Attributes and StrictRO, then calls Execute. Execute
 * fills Files, FileCount, DirCount and TotalSize and calls handlers such as Finding, AllFinding
 * and OnNewPath, any of which may set its abort flag. One object is often reused across Execute
 * calls, and the expected counts require each call to start over. Folders are built under a
 * temporary directory, and permission checks run in a lowered-rights child when the test runs as
 * root.
 */
#include "discovery/find_file.h"

#include "common/mask_match.h"
#include "common/unique_fd.h"
#include "support/fake_folder_browser.h"
#include "support/fake_ui_host.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace pictavo::discovery {
namespace {

using test::TempDir;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

/// The found paths relative to root, easier to read in expectations.
std::vector<std::string> relative(const std::vector<std::string>& paths, const std::string& root) {
    // rfind(root, 0) is a prefix test; a path outside root keeps its full text behind '!' so a
    // wrong result still reads clearly in the failure.
    std::vector<std::string> out;
    for (const std::string& p : paths) out.push_back(p.rfind(root, 0) == 0 ? p.substr(root.size()) : "!" + p);
    return out;
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    // Every item is followed by '|', so an empty list gives "" and a list holding one empty name
    // gives "|".
    for (const std::string& s : items) out += s + "|";
    return out;
}

/// Permission rules do not bind root, so permission checks run in a child that became "nobody".
std::string runUnprivileged(const TempDir& dir, const std::function<std::string()>& body) {
    // A non-root process is already bound by permissions, so body runs in place.
    if (::geteuid() != 0) return body();
    ::chmod(dir.path().c_str(), 0777);
    // The temporary folder has just been opened to everyone so the unprivileged child can reach
    // it; the pipe carries body's result back to the parent.
    PipeFds channel = makePipe();
    pid_t pid = ::fork();
    if (pid == 0) {
        channel.read.reset();
        // Groups are dropped before the user id, because once the user is no longer root the
        // groups can no longer be changed; any failure ends the child with status 3.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(3);
        // The child's result exists only in its own memory, so it goes back through the pipe, and
        // _exit then ends the child without running the exit handlers it inherited from the test
        // process.
        std::string out = body();
        ssize_t ignored = ::write(channel.write.get(), out.data(), out.size());
        (void)ignored;
        ::_exit(0);
    }
    // With the parent's write end closed, read returns 0 once the child's end closes, which ends
    // the loop.
    channel.write.reset();
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(channel.read.get(), buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that did not exit with status 0 yields a fixed text that matches no expectation.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
    return out;
}

TEST(FindFile, MatchesPatternsIgnoringCaseAndSortsEachFolder) {
    TempDir dir;
    dir.file("b.pptx");
    dir.file("a.ppt");
    dir.file("c.txt");
    dir.file("D.PPT");
    dir.file("README");
    ThhFindFile f;
    f.Directory = dir.path();
    f.Filter = "*.pptx;*.ppt";
    f.Execute();
    // Sorting ignores case, so D.PPT comes after b.pptx even though 'D' precedes 'a' in byte
    // order.
    EXPECT_THAT(relative(f.Files(), dir.path()), ElementsAre("a.ppt", "b.pptx", "D.PPT"));
    EXPECT_EQ(f.FileCount(), 3);
    EXPECT_EQ(f.DirCount(), 0);

    f.Sorted = false;
    f.Execute();
    auto unsorted = relative(f.Files(), dir.path());
    ASSERT_EQ(unsorted.size(), 3u);
    EXPECT_EQ(unsorted[0], "b.pptx");  // patterns are taken in their order
    EXPECT_THAT(unsorted, UnorderedElementsAre("a.ppt", "b.pptx", "D.PPT"));

    f.Filter = "*.*";  // every name, with or without a dot
    f.Execute();
    EXPECT_EQ(f.FileCount(), 5);
    // The empty pattern after the trailing ';' matches nothing.
    f.Filter = "*.doc;";
    f.Execute();
    EXPECT_TRUE(f.Files().empty());
}

TEST(FindFile, FilterSplitsAtSemicolonsAndLineBreaks) {
    TempDir dir;
    for (const char* name : {"a.ppt", "b.pptx", "c.pps", "d.pot", "e.txt"}) dir.file(name);
    struct Case {
        const char* filter;
        std::vector<std::string> found;
    };
    // CR LF, a lone CR and LF all separate patterns; the third case's "*.ppt" also widens to
    // b.pptx.
    const Case cases[] = {
        {"*.ppt;*.pptx;*.pps", {"a.ppt", "b.pptx", "c.pps"}},
        // "Add Folders" turns the default filter's ";" into line breaks.
        {"*.ppt\n*.pptx\n*.pps", {"a.ppt", "b.pptx", "c.pps"}},
        {"*.ppt\r\n*.pot\r*.pps", {"a.ppt", "b.pptx", "c.pps", "d.pot"}},
        // Blanks stay part of a pattern.
        {"*.ppt\n *.pps", {"a.ppt", "b.pptx"}},
    };
    for (const auto& c : cases) {
        ThhFindFile f;
        f.Directory = dir.path();
        f.Filter = c.filter;
        f.Execute();
        EXPECT_EQ(relative(f.Files(), dir.path()), c.found) << c.filter;
    }
    // SplitFilter keeps empty pieces: CR LF counts as one break, so two of them leave one empty
    // piece, and a trailing ';' adds another; an empty filter gives no pieces at all.
    EXPECT_EQ(SplitFilter("a\r\n\r\nb;"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_TRUE(SplitFilter("").empty());
}

TEST(FindFile, WholePatternsFindNamesWithSeparatorsAndBrackets) {
    TempDir dir;
    const std::vector<std::string> names{"a;b.pptx", "deck (1).pptx", "deck [1].pptx", "line\nbreak.pptx"};
    for (const auto& name : names) dir.file(name);
    dir.file("a");
    dir.file("deck 1.pptx");
    for (const auto& name : names) {
        ThhFindFile f;
        f.Directory = dir.path();
        f.Filter.clear();
        // A Patterns entry is taken whole and not split, so ';', a line break and brackets in it
        // match literally: "deck [1].pptx" does not find "deck 1.pptx". An empty Filter leaves the
        // entry as the only pattern.
        f.Patterns = {name};
        f.Execute();
        EXPECT_THAT(relative(f.Files(), dir.path()), ElementsAre(name));
    }
    // Beside a filter, after its patterns.
    ThhFindFile f;
    f.Directory = dir.path();
    f.Sorted = false;
    f.Filter = "a";
    f.Patterns = {"a;b.pptx"};
    f.Execute();
    // Unsorted results follow pattern order, so the Filter's match comes before the match from
    // Patterns.
    EXPECT_THAT(relative(f.Files(), dir.path()), ElementsAre("a", "a;b.pptx"));
}

TEST(FindFile, FileMatchedByTwoPatternsIsFoundOnce) {
    TempDir dir;
    dir.file("a.ppt", "abc");
    dir.file("b.ppt", "12345");
    ThhFindFile f;
    f.Directory = dir.path();
    f.Filter = "*.ppt;a.*";
    std::vector<std::string> reported;
    // Finding is called once for each file taken, not once for each pattern that matches it.
    f.Finding = [&](ThhFindFile&, const std::string& name, bool&) { reported.push_back(name); };
    f.Execute();
    EXPECT_THAT(relative(f.Files(), dir.path()), ElementsAre("a.ppt", "b.ppt"));
    EXPECT_EQ(f.FileCount(), 2);
    // TotalSize adds each file's size once: 3 bytes plus 5.
    EXPECT_EQ(f.TotalSize(), 3 + 5);
    EXPECT_EQ(reported.size(), 2u);

    f.Sorted = false;
    f.Execute();
    EXPECT_THAT(relative(f.Files(), dir.path()), UnorderedElementsAre("a.ppt", "b.ppt"));
    EXPECT_EQ(f.FileCount(), 2);
    EXPECT_EQ(f.TotalSize(), 3 + 5);
}

TEST(FindFile, ThreeLetterExtensionsFindTheLongerOnesEachFileOnce) {
    TempDir dir;
    for (const char* name : {"deck.ppt", "deck.pptx", "deck.PPTM", "show.ppsx", "page.html", "deck.ppt.bak", "x.pp"})
        dir.file(name);
    ThhFindFile f;
    f.Directory = dir.path();
    std::vector<std::string> reported;
    f.Finding = [&](ThhFindFile&, const std::string& name, bool&) { reported.push_back(name); };
    for (bool sorted : {true, false}) {
        f.Sorted = sorted;
        // Each three-letter extension pattern also finds that extension with more letters after
        // it, so .pptx, .PPTM, .ppsx and .html are found. deck.pptx, matched by two patterns, is
        // taken once; .ppt.bak and .pp are not found.
        f.Filter = "*.ppt;*.pptx;*.pps;*.htm";
        reported.clear();
        f.Execute();
        EXPECT_THAT(relative(f.Files(), dir.path()),
                    UnorderedElementsAre("deck.ppt", "deck.pptx", "deck.PPTM", "show.ppsx", "page.html"));
        EXPECT_EQ(f.FileCount(), 5);
        EXPECT_EQ(reported.size(), 5u);
    }
    // Four letters or a wildcard in the extension: no widening.
    f.Filter = "*.pptx;*.p?s";
    f.Execute();
    // *.p?s finds nothing here, as no file ends in exactly three such letters.
    EXPECT_THAT(relative(f.Files(), dir.path()), UnorderedElementsAre("deck.pptx"));
}

TEST(FindFile, NamesDifferingOnlyInCaseAreBothKept) {
    TempDir dir;
    dir.file("Deck.ppt");
    dir.file("deck.ppt");
    ThhFindFile f;
    f.Directory = dir.path();
    f.Filter = "*.ppt";
    f.Execute();
    // Both names are kept, the upper-case one first.
    EXPECT_THAT(relative(f.Files(), dir.path()), ElementsAre("Deck.ppt", "deck.ppt"));
}

TEST(FindFile, RecursiveOrderSortedDepthFirstUnsortedByLevel) {
    TempDir dir;
    for (const char* name : {"a.ppt", "sub/x.ppt", "sub/deeper/y.ppt", "b/z.ppt", "Sub2/w.ppt", "sub-x/v.ppt"})
        dir.file(name);
    ThhFindFile f;
    f.Directory = dir.path().substr(0, dir.path().size() - 1);  // the trailing "/" is added
    f.Filter = "*.ppt";
    f.Recurse = true;
    std::vector<std::string> folders;
    f.OnNewPath = [&](ThhFindFile&, const std::string& path, bool&) { folders.push_back(path); };
    f.Execute();
    // Sorted mode walks depth first: each folder's files come before its subfolders, and
    // subfolders go in case-insensitive name order, so sub/deeper comes before sub-x and Sub2.
    EXPECT_THAT(relative(f.Files(), dir.path()),
                ElementsAre("a.ppt", "b/z.ppt", "sub/x.ppt", "sub/deeper/y.ppt", "sub-x/v.ppt", "Sub2/w.ppt"));
    // OnNewPath receives each folder with a trailing '/', and the root first, as the empty
    // relative path.
    EXPECT_THAT(relative(folders, dir.path()), ElementsAre("", "b/", "sub/", "sub/deeper/", "sub-x/", "Sub2/"));
    EXPECT_EQ(f.FileCount(), 6);

    folders.clear();
    f.Sorted = false;
    f.Execute();
    EXPECT_EQ(f.FileCount(), 6);
    // Unsorted, only the first and last folder are fixed: the root first, and the one second-level
    // folder after every first-level one.
    auto visited = relative(folders, dir.path());
    ASSERT_EQ(visited.size(), 6u);
    EXPECT_EQ(visited.front(), "");
    EXPECT_EQ(visited.back(), "sub/deeper/");  // level by level
}

TEST(FindFile, IncludeAndExcludeWords) {
    TempDir dir;
    for (const char* name : {"Report/q1.ppt", "my_REPORT.ppt", "plain.ppt", "deck_old.ppt", "archive_old/x.ppt",
                             "temp/t.ppt", "temporary/u.ppt"})
        dir.file(name);
    ThhFindFile f;
    f.Directory = dir.path();
    f.Filter = "*.ppt";
    f.Recurse = true;
    // An include word matches case-insensitively anywhere in the path, folder names included; only
    // paths holding a word are kept, with the root's files listed before those in Report/.
    f.IncludeWords = "report";
    f.Execute();
    EXPECT_THAT(relative(f.Files(), dir.path()), ElementsAre("my_REPORT.ppt", "Report/q1.ppt"));

    f.IncludeWords.clear();
    // Words here hold "_" or "." so the random part of the temporary folder's name cannot contain them.
    f.ExcludeWords = "_OLD";
    std::vector<std::string> folders;
    f.OnNewPath = [&](ThhFindFile&, const std::string& path, bool&) { folders.push_back(path); };
    // An excluded folder is not entered at all, which is checked through OnNewPath.
    f.Execute();
    EXPECT_THAT(relative(f.Files(), dir.path()),
                ElementsAre("my_REPORT.ppt", "plain.ppt", "Report/q1.ppt", "temp/t.ppt", "temporary/u.ppt"));
    EXPECT_EQ(std::count(folders.begin(), folders.end(), dir.path() + "archive_old/"), 0);

    f.ExcludeWords = "/temp/";  // a word with separators names exactly one folder
    f.Execute();
    // Only temp/ is excluded; temporary/ stays because the slashes bound the folder name.
    EXPECT_EQ(joined(relative(f.Files(), dir.path())),
              "deck_old.ppt|my_REPORT.ppt|plain.ppt|archive_old/x.ppt|Report/q1.ppt|temporary/u.ppt|");

    struct Case {
        const char* include;
        const char* exclude;
        std::int64_t found;
    };
    f.Recurse = false;
    // The root holds deck_old, my_REPORT and plain. An empty word excludes nothing, but an include
    // list of only empty words keeps nothing. " _old" keeps its blank and matches nothing.
    // "plain." includes one file, and ".ppt" includes all three before "deck_;plain." excludes
    // two.
    for (const Case& c : {Case{"", ";", 3}, Case{";", "", 0}, Case{"", " _old", 3}, Case{"plain.;", "", 1},
                          Case{".ppt", "deck_;plain.", 1}}) {
        f.IncludeWords = c.include;
        f.ExcludeWords = c.exclude;
        f.Execute();
        EXPECT_EQ(f.FileCount(), c.found) << "include '" << c.include << "' exclude '" << c.exclude << "'";
    }
}

TEST(FindFile, HiddenEntriesAndFolders) {
    TempDir dir;
    dir.file(".hidden.ppt");
    dir.file("shown.ppt");
    dir.file(".cache/inner.ppt");
    dir.file("sub/deck.ppt");
    ThhFindFile f;
    f.Directory = dir.path();
    f.Filter = "*.ppt";
    f.Recurse = true;
    f.Execute();
    // Dot-named files and folders are found by default; DirCount counts folders listed as results,
    // and there are none here.
    EXPECT_THAT(relative(f.Files(), dir.path()), ElementsAre(".hidden.ppt", "shown.ppt", ".cache/inner.ppt", "sub/deck.ppt"));
    EXPECT_EQ(f.DirCount(), 0);

    // A set without ffHidden leaves out dot-named files and everything under dot-named folders.
    f.Attributes = {ffReadOnly};
    f.Execute();
    EXPECT_THAT(relative(f.Files(), dir.path()), ElementsAre("shown.ppt", "sub/deck.ppt"));

    f.Attributes = {ffDirectory};
    f.Filter = "*.*";
    f.Recurse = false;
    f.Execute();
    // With ffDirectory the subfolder itself is listed, without a trailing '/', and counted in
    // DirCount rather than FileCount; "*.*" also matches names without a dot.
    EXPECT_THAT(relative(f.Files(), dir.path()), ElementsAre("shown.ppt", "sub"));
    EXPECT_EQ(f.DirCount(), 1);
    EXPECT_EQ(f.FileCount(), 1);
}

TEST(FindFile, ReadOnlyEntriesUnderStrictRO) {
    TempDir dir;
    std::string locked = dir.file("locked.ppt");
    std::string open = dir.file("open.ppt");
    ::chmod(locked.c_str(), 0444);
    ::chmod(open.c_str(), 0666);
    // The checks run unprivileged because root may write any file, which would hide the difference
    // between the 0444 and 0666 files.
    std::string result = runUnprivileged(dir, [&] {
        ThhFindFile f;
        f.Directory = dir.path();
        f.Filter = "*.ppt";
        std::string out;
        // Without StrictRO, or with ffReadOnly in the set, the read-only file is kept; StrictRO
        // with a set lacking ffReadOnly drops it.
        for (auto [strict, attributes] : {std::pair{false, TAttrOptions{}}, std::pair{true, TAttrOptions{ffReadOnly}},
                                         std::pair{true, TAttrOptions{ffHidden, ffSysFile}}}) {
            f.StrictRO = strict;
            f.Attributes = attributes;
            f.Execute();
            out += joined(relative(f.Files(), dir.path())) + "\n";
        }
        return out;
    });
    EXPECT_EQ(result, "locked.ppt|open.ppt|\nlocked.ppt|open.ppt|\nopen.ppt|\n");
}

TEST(FindFile, UnreadableFolderIsPassedOver) {
    TempDir dir;
    dir.file("a/one.ppt");
    dir.file("b/secret.ppt");
    dir.file("c/two.ppt");
    ::chmod((dir.path() + "b").c_str(), 0);
    // Folder b now has mode 0 and cannot be listed by the unprivileged child; a and c are set to
    // 0755, so b is the only unreadable folder and Execute must pass over it without throwing.
    for (const char* name : {"a", "c"}) ::chmod((dir.path() + name).c_str(), 0755);
    std::string result = runUnprivileged(dir, [&] {
        ThhFindFile f;
        f.Directory = dir.path();
        f.Filter = "*.ppt";
        f.Recurse = true;
        try {
            f.Execute();
        } catch (const std::exception& e) {
            return std::string("error: ") + e.what();
        }
        return joined(relative(f.Files(), dir.path()));
    });
    EXPECT_EQ(result, "a/one.ppt|c/two.ppt|");
}

TEST(FindFile, AbortFromHandlers) {
    TempDir dir;
    for (const char* name : {"a.ppt", "b.ppt", "c.ppt", "sub/d.ppt"}) dir.file(name);
    ThhFindFile f;
    f.Directory = dir.path();
    f.Filter = "*.ppt";
    f.Recurse = true;
    std::vector<std::string> folders;
    f.OnNewPath = [&](ThhFindFile&, const std::string& path, bool&) { folders.push_back(path); };

    // The entry whose handler aborts is still taken; nothing after it.
    f.Finding = [&](ThhFindFile&, const std::string&, bool& abort) { abort = true; };
    f.Execute();
    EXPECT_EQ(f.FileCount(), 1);
    EXPECT_EQ(f.Files().size(), 1u);  // in sorted mode the aborted folder's list is kept
    // OnNewPath saw only the root, because the abort stopped the walk before any subfolder.
    EXPECT_EQ(folders.size(), 1u);

    f.Finding = nullptr;
    folders.clear();
    f.OnNewPath = [&](ThhFindFile&, const std::string& path, bool& abort) {
        folders.push_back(path);
        abort = true;
    };
    f.Execute();  // each Execute clears the flag first
    // An abort from OnNewPath on the root takes no files at all.
    EXPECT_EQ(f.FileCount(), 0);
    EXPECT_EQ(folders.size(), 1u);

    f.OnNewPath = nullptr;
    int seen = 0;
    // AllFinding aborts on its first call, so no file is taken.
    f.AllFinding = [&](ThhFindFile&, const std::string&, bool& abort) { abort = ++seen == 1; };
    f.Execute();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(f.FileCount(), 0);
}

TEST(FindFile, AllFindingSeesEntriesWhileCollectingAndAgainPerPattern) {
    TempDir dir;
    dir.file("a.ppt");
    dir.file("notes.txt");
    ThhFindFile f;
    f.Directory = dir.path();
    f.Filter = "*.ppt;a*";
    f.Recurse = true;
    std::vector<std::string> seen;
    f.AllFinding = [&](ThhFindFile&, const std::string& name, bool&) { seen.push_back(name); };
    f.Execute();
    // a.ppt is seen three times: once while the folder is read and once for each of the two
    // patterns matching it. notes.txt is seen only in the reading pass.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), dir.path() + "a.ppt"), 3);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), dir.path() + "notes.txt"), 1);
    EXPECT_EQ(f.FileCount(), 1);  // found once, though both patterns return it
}

TEST(FindFile, LinksBackUpTheTreeDoNotLoop) {
    TempDir dir;
    dir.file("a/x.ppt");
    dir.file("b/y.ppt");
    // up and self lead back up the tree and to the folder itself, to_a reaches folder a a second
    // time, and dangling.ppt points at nothing.
    ASSERT_EQ(::symlink("..", (dir.path() + "b/up").c_str()), 0);
    ASSERT_EQ(::symlink(".", (dir.path() + "b/self").c_str()), 0);
    ASSERT_EQ(::symlink("../a", (dir.path() + "b/to_a").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (dir.path() + "b/dangling.ppt").c_str()), 0);
    for (bool sorted : {true, false}) {
        ThhFindFile f;
        f.Directory = dir.path();
        f.Filter = "*.ppt";
        f.Recurse = true;
        f.Sorted = sorted;
        f.Execute();
        auto found = relative(f.Files(), dir.path());
        // x.ppt is found either through a or through b/to_a, never both.
        EXPECT_EQ(std::count(found.begin(), found.end(), "a/x.ppt") + std::count(found.begin(), found.end(), "b/to_a/x.ppt"), 1);
        EXPECT_EQ(f.FileCount(), 3) << joined(found);  // x, y and the dangling link
    }
}

TEST(FindFile, NamesThatAreNotUtf8StayByteForByte) {
    TempDir dir;
    std::string name = "caf\xE9 \xFF.PPT";
    dir.file(name);
    ThhFindFile f;
    f.Directory = dir.path();
    // Each '?' matches one byte, 0xE9 and 0xFF alike, and the name comes back with its bytes
    // unchanged.
    f.Filter = "caf? ?.ppt";
    f.Execute();
    ASSERT_EQ(f.Files().size(), 1u);
    EXPECT_EQ(f.Files()[0], dir.path() + name);
}

TEST(FindFile, SizesAddUpInSixtyFourBits) {
    TempDir dir;
    for (const char* name : {"big1.ppt", "big2.ppt"}) {
        UniqueFd fd(::open((dir.path() + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        ASSERT_TRUE(fd);
        ASSERT_EQ(::ftruncate(fd.get(), 3LL << 30), 0);  // sparse, takes no room
    }
    dir.file("small.ppt", "12345");
    ThhFindFile f;
    f.Directory = dir.path();
    f.Filter = "*.ppt";
    f.Execute();
    EXPECT_EQ(f.FileCount(), 3);
    // Two 3 GiB files sum past 32 bits: 6 GiB plus the 5 bytes of small.ppt.
    EXPECT_EQ(f.TotalSize(), (6LL << 30) + 5);
}

TEST(FindFile, ManyEntriesInOneFolder) {
    TempDir dir;
    constexpr int count = 66000;  // more than a 16-bit count holds
    for (int i = 0; i < count; ++i) {
        UniqueFd fd(::open((dir.path() + "f" + std::to_string(i) + ".ppt").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        ASSERT_TRUE(fd);
    }
    ThhFindFile f;
    f.Directory = dir.path();
    f.Filter = "*.ppt";
    f.Execute();
    EXPECT_EQ(f.FileCount(), count);
    EXPECT_EQ(f.Files().size(), static_cast<std::size_t>(count));
}

TEST(FindFile, EmptyOrMissingDirectory) {
    TempDir dir;
    ThhFindFile f;
    int before = 0, after = 0;
    f.BeforeExecute = [&](ThhFindFile&) { ++before; };
    f.AfterExecute = [&](ThhFindFile&) { ++after; };
    // With no Directory set, Execute still calls BeforeExecute and AfterExecute once each, and
    // finds nothing.
    f.Execute();
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(f.Files().empty());
    f.Directory = dir.path() + "missing";
    f.Recurse = true;
    // A missing folder gives no results and no exception, even when recursing.
    EXPECT_NO_THROW(f.Execute());
    EXPECT_EQ(f.FileCount(), 0);
}

TEST(FindFile, KeepsMessagesFlowingWhereWordsRejectAndWhileCollecting) {
    TempDir dir;
    dir.file("old_1.ppt");
    dir.file("old_2.ppt");
    dir.file("new.ppt");
    test::FakeMessagePump pump;
    // The pump is handed to the constructor; its processed count records how often Execute let it
    // run.
    ThhFindFile f(&pump);
    f.Directory = dir.path();
    f.Filter = "*.ppt";
    f.ExcludeWords = "old_";
    f.Execute();
    // Without recursion the pump runs once for each of the two files that ExcludeWords rejects.
    EXPECT_EQ(pump.processed, 2);
    pump.processed = 0;
    f.Recurse = true;
    f.Execute();
    EXPECT_EQ(pump.processed, 2 + 5);  // plus one per entry collected: ".", "..", three files
}

struct WordsCase {
    const char* text;
    const char* words;
    bool expected;
};

class ExcludeWords : public testing::TestWithParam<WordsCase> {};

// Per the table, the path is matched case-insensitively against each word. A plain word matches as
// a substring, while a word with '*', '?' or brackets is a mask in which '?' takes exactly one
// character. Words keep their blanks, and line breaks separate them like ';'.
TEST_P(ExcludeWords, MatchAnywhereInThePath) {
    const WordsCase& c = GetParam();
    EXPECT_EQ(MatchesExcludeWords(c.text, c.words), c.expected) << c.text << " / " << c.words;
}

INSTANTIATE_TEST_SUITE_P(Table, ExcludeWords, testing::Values(
    WordsCase{"/data/mytest.ppt", "this;test", true},
    WordsCase{"/data/a.ppt", "this;test", false},
    WordsCase{"/x/test_2_sdsd.xls", "*_?_*.xls", true},
    WordsCase{"/x/test_22_sdsd.xls", "*_?_*.xls", false},
    WordsCase{"/data/MyTest.ppt", "TEST", true},
    WordsCase{"/data/a.ppt", "", false},
    WordsCase{"/data/a.ppt", ";;", false},
    WordsCase{"/data/tmp.ppt", " tmp", false},  // words keep their blanks
    WordsCase{"/data/a.ppt", "zzz\r\na.p", true},
    WordsCase{"/data/draft7.ppt", "draft[0-9]", true}));

TEST(ExcludeWordsErrors, InvalidWordRaisesMaskError) {
    // An unclosed '[' in any word throws MaskError instead of being taken literally.
    EXPECT_THROW(MatchesExcludeWords("/data/a.ppt", "ok;[abc"), MaskError);
}

TEST(FindFilesInFolder, ListsMatchesOnePerLine) {
    TempDir dir;
    dir.file("Slide2.BMP");
    dir.file("Slide1.bmp");
    dir.file("result.txt");
    dir.file("sub/Slide9.bmp");
    std::string folder = dir.path().substr(0, dir.path().size() - 1);
    // Results are full paths, each followed by LF, in case-insensitive name order, and the folder
    // argument gains its trailing '/', as the next line checks.
    EXPECT_EQ(FindFilesInFolder(false, folder, false, "*.bmp", "", ""),
              dir.path() + "Slide1.bmp\n" + dir.path() + "Slide2.BMP\n");
    EXPECT_EQ(folder, dir.path());
    // With recursion on, "sub" as the last word argument keeps sub/Slide9.bmp out of the result.
    EXPECT_EQ(FindFilesInFolder(false, folder, true, "*.bmp", "", "sub"),
              dir.path() + "Slide1.bmp\n" + dir.path() + "Slide2.BMP\n");
    EXPECT_EQ(FindFilesInFolder(false, folder, false, "*.gif", "", ""), "");

    int reported = 0;
    // The optional handler is called once per file found.
    FindFilesInFolder(false, folder, false, "*.bmp", "", "", [&](ThhFindFile&, const std::string&, bool&) { ++reported; });
    EXPECT_EQ(reported, 2);
}

TEST(FindFilesInFolder, PlainNameIsNotLookedFor) {
    std::string folder = "/no/such/folder";
    // A mask without wildcards is not searched for: folder and name are joined without an LF, even
    // though neither exists.
    EXPECT_EQ(FindFilesInFolder(false, folder, false, "a.bmp", "", ""), "/no/such/folder/a.bmp");
    std::string empty;
    // An empty folder or an empty mask gives an empty result.
    EXPECT_EQ(FindFilesInFolder(false, empty, false, "*.bmp", "", ""), "");
    EXPECT_EQ(FindFilesInFolder(false, folder, false, "", "", ""), "");
}

TEST(FindFilesInFolder, BrowsesForTheFolder) {
    TempDir dir;
    dir.file("deck.ppt");
    std::string chosen = dir.path().substr(0, dir.path().size() - 1);
    test::FakeFolderBrowser browser(chosen);
    std::string folder = "/start";
    // With browsing on, the browser starts at the folder plus '/', and its answer replaces the
    // folder before the search.
    EXPECT_EQ(FindFilesInFolder(true, folder, false, "*.ppt", "", "", {}, &browser), dir.path() + "deck.ppt\n");
    EXPECT_THAT(browser.startFolders, ElementsAre("/start/"));
    EXPECT_EQ(folder, dir.path());
    // A plain name again comes back joined to the chosen folder, without a search.
    EXPECT_EQ(FindFilesInFolder(true, folder, false, "deck.ppt", "", "", {}, &browser), dir.path() + "deck.ppt");

    browser.answer.clear();  // cancelled
    folder = "/start";
    // An empty answer counts as cancelled, so both the result and the folder end up empty.
    EXPECT_EQ(FindFilesInFolder(true, folder, false, "*.ppt", "", "", {}, &browser), "");
    EXPECT_EQ(folder, "");
}

}  // namespace
}  // namespace pictavo::discovery
