#pragma once

#include <string>

namespace pictavo::test {

/// A fresh private folder under $TMPDIR, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// The folder with a trailing "/".
    const std::string& path() const { return path_; }
    /// path() + relative; parent folders of the file are created.
    std::string file(const std::string& relative, const std::string& content = "") const;
    std::string folder(const std::string& relative) const;

private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

}  // namespace pictavo::test
