#pragma once

#include <cstdio>
#include <string>

namespace pictavo::engine {

/// A picture file being written: the bytes go to a new file beside the target, which replaces
/// the target only on commit(), so a failed write leaves an earlier picture of that name intact.
class ReplacingFile {
public:
    /// Raises ImageError when the file cannot be created.
    explicit ReplacingFile(const std::string& target);
    /// Removes the unfinished file unless committed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    std::FILE* stream() const { return stream_; }
    /// Flushes, closes and renames onto the target; raises ImageError on any failure.
    void commit();

private:
    [[noreturn]] void fail(const std::string& what, int error);

    std::string target_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
};

}  // namespace pictavo::engine
