#pragma once

#include "common/ui_host.h"
#include "jobs/batch_runner.h"

namespace pictavo::jobs {

/// The batch's file finder, carried out by the discovery library's ThhFindFile and MatchesExcludeWords.
class DiscoveryFileFinder : public FileFinder {
public:
    explicit DiscoveryFileFinder(MessagePump* pump = nullptr) : pump_(pump) {}
    int Find(const FolderSearch& search, const std::function<void(const std::string& file, bool& stop)>& found) override;
    bool MatchesExcludeWords(const std::string& text, const std::string& words) override;

private:
    MessagePump* pump_;
};

}  // namespace pictavo::jobs
