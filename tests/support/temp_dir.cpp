/*
 * Creates a uniquely named private folder with mkdtemp and removes it with all its content on
 * destruction, ignoring every removal error. file and folder build their paths by plain
 * concatenation onto the path, which ends in a slash. readFile and writeFile do binary whole-file
 * I/O and throw std::runtime_error when a file cannot be opened.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace pictavo::test {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X characters in place,
    // which is why it gets the writable data() buffer.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pictavo-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so removal succeeds.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links to folders are skipped, so no permissions are changed outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    // Removal errors land in ec and are ignored, so the destructor never throws.
    fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& relative, const std::string& content) const {
    std::string full = path_ + relative;
    fs::create_directories(fs::path(full).parent_path());
    writeFile(full, content);
    return full;
}

std::string TempDir::folder(const std::string& relative) const {
    std::string full = path_ + relative;
    fs::create_directories(full);
    // The relative path may or may not end in "/"; the result always does.
    if (full.back() != '/') full += '/';
    return full;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << content;
}

}  // namespace pictavo::test
