/*
 * Collects the entries of one folder, or of a folder tree, whose names match name patterns and
 * that pass word and attribute filters. Execute builds a Search from the finder's settings. Each
 * folder is read once into a FolderListing, which first yields the sub-folders to visit later and
 * then the entries matched against the patterns. Matched paths are appended to files_, along with
 * a weight in sizeWeights_ that TotalSize later uses to add up file sizes. Each callback receives
 * the abort flag, and setting it stops the search at the next check. FindFilesInFolder wraps one
 * search and returns the paths as text.
 */
#include "discovery/find_file.h"

#include "common/ascii_case.h"
#include "common/mask_match.h"
#include "common/paths.h"
#include "common/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo::discovery {
namespace {

// Lowers ASCII letters only; every other byte is left as it is.
char lowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// Splits at every ";"; an empty text gives no words, otherwise n separators give n + 1 words.
std::vector<std::string> splitWords(const std::string& text) {
    // "a;;b" gives "a", "" and "b"; containsAnyWord later skips the empty words.
    std::vector<std::string> words;
    if (text.empty()) return words;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(';', start);
        words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return words;
}

// Plain substring search: both lowered and the words must already be in lower case, as the Search
// constructor makes them.
bool containsAnyWord(const std::string& lowered, const std::vector<std::string>& words) {
    for (const std::string& word : words)
        if (!word.empty() && lowered.find(word) != std::string::npos) return true;
    return false;
}

/// Case-insensitive order for names and paths; "/" sorts first so a folder's sub-folders
/// follow it directly. Names equal but for case are kept apart by their bytes.
struct PathLess {
    // "/" gets key 0 and every other byte gets 1 to 256, so "/" sorts before any byte. Thus
    // "r/a/x" sorts before "r/a-b", although "-" is a smaller byte than "/".
    static int key(char c) { return c == '/' ? 0 : static_cast<unsigned char>(lowerChar(c)) + 1; }
    bool operator()(const std::string& a, const std::string& b) const {
        std::size_t n = std::min(a.size(), b.size());
        // Equal bytes have equal keys, so the shared folder part needs no key-by-key walk.
        std::size_t i = static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + n, b.begin()).first - a.begin());
        for (; i < n; ++i) {
            int ka = key(a[i]), kb = key(b[i]);
            if (ka != kb) return ka < kb;
        }
        // When one path is a prefix of the other, the shorter one comes first.
        if (a.size() != b.size()) return a.size() < b.size();
        // Only names equal but for case get here: "A.jpg" sorts before "a.jpg" by their bytes.
        return a < b;
    }
};

void addChecked(std::int64_t& total, std::int64_t amount) {
    if (__builtin_add_overflow(total, amount, &total)) throw std::overflow_error("Integer overflow");
}

/// The entries of one open folder, read once and shared by the sub-folder and the pattern passes.
/// What an entry is (folder, writable) is asked of the system only when a rule needs it.
class FolderListing {
public:
    // type is the d_type from readdir. isDir is -1 until asked, then caches 0 or 1.
    struct Entry {
        std::string name;
        unsigned char type;
        signed char isDir = -1;
    };

    explicit FolderListing(const std::string& folder) {
        // The folder is opened as a descriptor so that fstat can give its device and inode for
        // loop detection. If fdopendir fails, owned still closes the descriptor.
        UniqueFd owned(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!owned) return;  // missing or unreadable: no entries
        dir_ = ::fdopendir(owned.get());
        if (!dir_) return;
        // After a successful fdopendir, closedir closes the descriptor, so owned must give it up
        // or it would be closed twice.
        const int fd = owned.release();  // the listing owns it now
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            identity_ = {st.st_dev, st.st_ino};
            haveIdentity_ = true;
        }
        while (dirent* d = ::readdir(dir_)) entries_.push_back(Entry{d->d_name, d->d_type});
    }
    ~FolderListing() {
        if (dir_) ::closedir(dir_);
    }
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    std::vector<Entry>& entries() { return entries_; }
    bool haveIdentity() const { return haveIdentity_; }
    std::pair<dev_t, ino_t> identity() const { return identity_; }

    // Reads name[0] without a check; names from readdir are never empty.
    static bool isDotOrDotDot(const std::string& name) {
        return name[0] == '.' && (name.size() == 1 || (name.size() == 2 && name[1] == '.'));
    }

    bool isDirectory(Entry& e) {
        if (e.isDir < 0) {
            // "." and ".." count as folders whatever their type says. A link or an unknown type is
            // settled by fstatat, which follows links, so a link to a folder counts as a folder.
            if (e.type == DT_DIR || isDotOrDotDot(e.name)) e.isDir = 1;
            else if (e.type == DT_LNK || e.type == DT_UNKNOWN) statEntry(e);
            else e.isDir = 0;
        }
        return e.isDir == 1;
    }

    /// Hidden entries (names beginning with ".") and folders only when the mask asks for them.
    bool returned(Entry& e, unsigned mask) {
        // "." and ".." are not treated as hidden here; as folders they are dropped by the next
        // line unless ffDirectory is set.
        if (!(mask & ffHidden) && e.name[0] == '.' && !isDotOrDotDot(e.name)) return false;
        if (!(mask & ffDirectory) && isDirectory(e)) return false;
        return true;
    }

    bool readOnly(const Entry& e) const {
        if (::faccessat(::dirfd(dir_), e.name.c_str(), W_OK, 0) == 0) return false;
        // Only a refusal counts as read-only; other errors, such as an entry that has vanished,
        // leave the entry writable.
        return errno == EACCES || errno == EROFS || errno == EPERM;
    }

private:
    void statEntry(Entry& e) {
        struct stat st {};
        int fd = ::dirfd(dir_);
        // A dangling link or an entry gone meanwhile counts as a file.
        e.isDir = ::fstatat(fd, e.name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
    }

    DIR* dir_ = nullptr;
    std::vector<Entry> entries_;
    std::pair<dev_t, ino_t> identity_{};
    bool haveIdentity_ = false;
};

}  // namespace

/// The state of one Execute: the split words, the compiled patterns and the folders seen.
class ThhFindFile::Search {
public:
    // Patterns from Filter come first and then those of Patterns; "*.*" is flagged so that it
    // matches without consulting NamePattern.
    explicit Search(ThhFindFile& owner) : f_(owner), mask_(owner.Attributes.bits()) {
        for (std::string& w : includeWords_ = splitWords(owner.IncludeWords)) w = lowerAscii(w);
        for (std::string& w : excludeWords_ = splitWords(owner.ExcludeWords)) w = lowerAscii(w);
        std::vector<std::string> patterns = SplitFilter(owner.Filter);
        patterns.insert(patterns.end(), owner.Patterns.begin(), owner.Patterns.end());
        for (const std::string& pattern : patterns)
            patterns_.push_back(Pattern{pattern == "*.*", NamePattern(pattern)});
    }

    // visit passes the listing it has already read; a search without recursion passes nullptr, and
    // the folder is read here. OnNewPath runs before the folder is opened and may abort it.
    void searchFolder(const std::string& folder, FolderListing* listing) {
        const std::string dir = paths::withTrailingSeparator(folder);
        if (f_.OnNewPath) f_.OnNewPath(f_, dir, f_.abort_);
        if (f_.abort_) return;
        std::optional<FolderListing> own;
        if (!listing) listing = &own.emplace(dir);

        // The read-only test runs only when StrictRO is set and read-only entries are not wanted.
        const bool strictRO = f_.StrictRO && !(mask_ & ffReadOnly);
        std::vector<std::pair<std::string, std::uint32_t>> sorted;  // path, times counted as a file
        // An entry that several patterns match ("*.ppt;*.pptx" and deck.pptx) is found once.
        std::vector<bool> found(listing->entries().size(), false);
        for (const Pattern& pattern : patterns_) {
            for (std::size_t k = 0; k < listing->entries().size(); ++k) {
                FolderListing::Entry& e = listing->entries()[k];
                // AllFinding sees each entry that a pattern names and the mask returns, before the
                // duplicate, word, dot and read-only tests. An entry two patterns match therefore
                // reaches AllFinding twice, while Finding sees it once.
                if (!pattern.everyName && !pattern.mask.matches(e.name)) continue;
                if (!listing->returned(e, mask_)) continue;
                std::string full = dir + e.name;
                if (f_.AllFinding) {
                    f_.AllFinding(f_, full, f_.abort_);
                    if (f_.abort_) break;
                }
                if (found[k]) continue;
                if (!wordsAccept(full)) {
                    // The message pump runs only for entries the words reject.
                    pump();
                    continue;
                }
                if (FolderListing::isDotOrDotDot(e.name)) continue;
                if (strictRO && listing->readOnly(e)) continue;
                found[k] = true;
                if (f_.Finding) f_.Finding(f_, full, f_.abort_);
                const bool isDir = listing->isDirectory(e);
                addChecked(isDir ? f_.dirCount_ : f_.fileCount_, 1);
                if (f_.Sorted) {
                    // Folders get weight 0 so that TotalSize skips them.
                    sorted.emplace_back(std::move(full), isDir ? 0 : 1);
                } else {
                    f_.files_.push_back(std::move(full));
                    f_.sizeWeights_.push_back(isDir ? 0 : 1);
                }
                if (f_.abort_) break;
            }
            if (f_.abort_) break;
        }
        // Sorting is per folder: files_ grows folder by folder, and each folder's matches are
        // sorted among themselves.
        if (f_.Sorted) {
            std::sort(sorted.begin(), sorted.end(),
                      [](const auto& a, const auto& b) { return PathLess{}(a.first, b.first); });
            for (auto& [path, weight] : sorted) {
                f_.files_.push_back(std::move(path));
                f_.sizeWeights_.push_back(weight);
            }
        }
    }

    // Sorted takes the smallest pending path next, so, under PathLess, a folder's sub-folders come
    // before its siblings; a set also drops duplicates. Unsorted takes folders first in, first
    // out.
    void searchTree(const std::string& root) {
        if (f_.Sorted) {
            std::set<std::string, PathLess> pending{paths::withTrailingSeparator(root)};
            while (!pending.empty()) {
                // extract moves the string out of the set node without copying it.
                std::string folder = std::move(pending.extract(pending.begin()).value());
                visit(folder, [&](std::string path) { pending.insert(std::move(path)); });
                if (f_.abort_) break;
            }
        } else {
            std::deque<std::string> pending{paths::withTrailingSeparator(root)};
            while (!pending.empty()) {
                std::string folder = std::move(pending.front());
                pending.pop_front();
                visit(folder, [&](std::string path) { pending.push_back(std::move(path)); });
                if (f_.abort_) break;
            }
        }
    }

private:
    struct Pattern {
        bool everyName;  // "*.*" names every entry, also one without a "." in its name
        NamePattern mask;
    };

    template <class AddPending>
    void visit(const std::string& folder, AddPending addPending) {
        const std::string dir = paths::withTrailingSeparator(folder);
        FolderListing listing(dir);
        // A link back up the tree would otherwise bring the search round again and again.
        if (listing.haveIdentity() && !visited_.insert(listing.identity()).second) return;
        // Sub-folders are queued before the folder's own matches are taken, from the same listing.
        collectSubfolders(dir, listing, addPending);
        searchFolder(dir, &listing);
    }

    template <class AddPending>
    void collectSubfolders(const std::string& dir, FolderListing& listing, AddPending& addPending) {
        for (FolderListing::Entry& e : listing.entries()) {
            // Folders are always considered here whatever the mask holds, but hidden ones still
            // need ffHidden.
            if (!listing.returned(e, mask_ | ffDirectory)) continue;
            if (f_.AllFinding) {
                f_.AllFinding(f_, dir + e.name, f_.abort_);
                if (f_.abort_) return;
            }
            if (listing.isDirectory(e) && !FolderListing::isDotOrDotDot(e.name)) {
                std::string path = dir + e.name;
                // The separators on both sides let a word such as "/temp/" name exactly one folder.
                if (excludeWords_.empty() || !containsAnyWord(lowerAscii("/" + path + "/"), excludeWords_))
                    addPending(std::move(path));
            }
            pump();
        }
    }

    // Accepted when any include word occurs (or there are none) and no exclude word does; the test
    // is case-insensitive.
    bool wordsAccept(const std::string& full) const {
        if (includeWords_.empty() && excludeWords_.empty()) return true;
        const std::string lowered = lowerAscii(full);
        if (!includeWords_.empty() && !containsAnyWord(lowered, includeWords_)) return false;
        return !containsAnyWord(lowered, excludeWords_);
    }

    void pump() {
        if (f_.pump_) f_.pump_->processPendingMessages();
    }

    ThhFindFile& f_;
    const unsigned mask_;
    std::vector<std::string> includeWords_;
    std::vector<std::string> excludeWords_;
    std::vector<Pattern> patterns_;
    std::set<std::pair<dev_t, ino_t>> visited_;
};

ThhFindFile::ThhFindFile(MessagePump* pump) : pump_(pump) {}

void ThhFindFile::Execute() {
    // The Search is built before the results are cleared, from the settings as they are now;
    // BeforeExecute runs after the clearing.
    abort_ = false;
    Search search(*this);
    files_.clear();
    sizeWeights_.clear();
    fileCount_ = dirCount_ = 0;
    // Clearing the cached size makes the next TotalSize read the sizes of the new results.
    totalSize_.reset();
    if (BeforeExecute) BeforeExecute(*this);
    // An empty Directory searches nothing, but AfterExecute still runs.
    if (!Directory.empty()) {
        if (Recurse) search.searchTree(Directory);
        else search.searchFolder(Directory, nullptr);
    }
    if (AfterExecute) AfterExecute(*this);
}

std::int64_t ThhFindFile::TotalSize() const {
    if (!totalSize_) {
        std::int64_t total = 0;
        for (std::size_t i = 0; i < files_.size(); ++i) {
            if (sizeWeights_[i] == 0) continue;
            struct stat st {};
            const char* path = files_[i].c_str();
            std::int64_t size = 0;
            // stat follows a link to its target. A dangling link falls back to lstat, the size of
            // the link itself, and an entry that cannot be read at all adds 0.
            if (::stat(path, &st) == 0 || ::lstat(path, &st) == 0) size = static_cast<std::int64_t>(st.st_size);
            std::int64_t weighted = 0;
            // Each size is multiplied by its weight with an overflow check, then added with one.
            if (__builtin_mul_overflow(size, static_cast<std::int64_t>(sizeWeights_[i]), &weighted))
                throw std::overflow_error("Integer overflow");
            addChecked(total, weighted);
        }
        totalSize_ = total;
    }
    return *totalSize_;
}

std::vector<std::string> SplitFilter(std::string_view filter) {
    std::vector<std::string> patterns;
    if (filter.empty()) return patterns;
    std::size_t start = 0;
    while (true) {
        // "a;b\r\nc" gives "a", "b" and "c"; CR LF counts as one separator, and a lone CR or LF as
        // one.
        std::size_t end = filter.find_first_of(";\r\n", start);
        patterns.emplace_back(filter.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + (filter.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return patterns;
}

bool MatchesExcludeWords(const std::string& text, const std::string& words) {
    // ";" and CR become line breaks, so "a\r\nb" splits into "a", "" and "b", and the empty word
    // is skipped. Both the words and the text are lowered, so matching ignores case.
    std::string list = lowerAscii(words);
    std::replace(list.begin(), list.end(), ';', '\n');
    std::replace(list.begin(), list.end(), '\r', '\n');
    const std::string lowered = lowerAscii(text);
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        std::string word = list.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        // "tmp" becomes "*tmp*", so a word matches anywhere in the text; "*tmp" already has its
        // leading star and gets only the trailing one.
        if (word.front() != '*') word.insert(word.begin(), '*');
        if (word.back() != '*') word.push_back('*');
        if (MatchesMask(lowered, word)) return true;
    }
    return false;
}

std::string FindFilesInFolder(bool browse, std::string& folder, bool recurse, const std::string& filter,
                              const std::string& includeWords, const std::string& excludeWords,
                              const ThhFindFile::TFindingEvent& foundHandler, FolderBrowser* browser,
                              MessagePump* pump) {
    // An empty filter or folder returns an empty result at once, and folder is left unchanged.
    if (filter.empty() || folder.empty()) return {};
    folder = paths::withTrailingSeparator(folder);
    if (browse) {
        if (!browser) throw std::invalid_argument("FindFilesInFolder: no folder browser to browse with");
        // The picked folder gets its separator too, or the single-file answer would glue name to folder.
        folder = paths::withTrailingSeparator(browser->BrowseForFolder(folder));
    }
    // If the folder is empty at this point, nothing is searched and the result is empty.
    if (folder.empty()) return {};
    // Without wildcards and without recursion, the filter is taken as one file name: folder "/d/"
    // and filter "report.txt" give "/d/report.txt", unchecked and without a trailing "\n".
    if (!recurse && filter.find_first_of("*?") == std::string::npos) return folder + filter;

    ThhFindFile finder(pump);
    finder.Filter = filter;
    finder.Directory = folder;
    finder.Recurse = recurse;
    finder.IncludeWords = includeWords;
    finder.ExcludeWords = excludeWords;
    // As AllFinding, the handler also sees entries that are rejected later, and every sub-folder
    // that is enumerated.
    if (foundHandler) finder.AllFinding = foundHandler;
    finder.Execute();
    std::string result;
    for (const std::string& path : finder.Files()) {
        result += path;
        result += '\n';
    }
    return result;
}

}  // namespace pictavo::discovery
