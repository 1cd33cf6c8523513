#pragma once

#include <string>

namespace pictavo::jobs {

/// Follows a batch file by file, for a progress display; every call comes on the batch's thread.
class BatchProgress {
public:
    virtual ~BatchProgress() = default;
    /// The number of files the batch is to convert, known once the finder ran.
    virtual void filesCounted(int total) = 0;
    /// File number (from 1) starts converting.
    virtual void fileStarting(int number, const std::string& file) = 0;
    /// A file started earlier has finished, converted or not.
    virtual void fileFinished() = 0;
};

}  // namespace pictavo::jobs
