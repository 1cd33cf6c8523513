#pragma once

#include <string>
#include <vector>

namespace pictavo::engine {

/// Process enumeration by program file name.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    /// The program file name (no folder) of a running process; empty when there is none.
    virtual std::string programFileName(int pid) = 0;
    /// Running processes whose program file name equals name, ignoring case.
    virtual std::vector<int> processesNamed(const std::string& name) = 0;
};

/// Reads /proc: the target of <pid>/exe, or <pid>/comm when that link is not ours to read.
class ProcProcessTable final : public ProcessTable {
public:
    std::string programFileName(int pid) override;
    std::vector<int> processesNamed(const std::string& name) override;
};

}  // namespace pictavo::engine
