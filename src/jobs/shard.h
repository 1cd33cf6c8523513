#pragma once

// Shares of one run for several machines: every machine lists the same files, sorts them the same
// way and converts only the files whose place in that list falls to its share.

#include "common/translate.h"

#include <optional>
#include <string>

namespace pictavo::jobs {

/// The share of a run: file number i (0-based, in sorted order) belongs to share i mod count.
struct Shard {
    /// 0-based; "--shard K/N" is index K-1.
    int index = 0;
    int count = 1;

    bool whole() const { return count == 1; }
    bool takes(long long position) const { return position % count == index; }
    bool operator==(const Shard&) const = default;
};

/// The value of "--shard": "K/N" with 1 <= K <= N, or "auto" for the share a Kubernetes Indexed Job
/// (JOB_COMPLETION_INDEX, 0-based, with JOB_COMPLETIONS) or a Slurm job array (SLURM_ARRAY_TASK_ID
/// with SLURM_ARRAY_TASK_COUNT, from SLURM_ARRAY_TASK_MIN in steps of SLURM_ARRAY_TASK_STEP)
/// gives this process. On failure error holds the text to log and the result is empty.
std::optional<Shard> ParseShard(const std::string& value, const common::EnvironmentLookup& environment,
                                std::string& error);

}  // namespace pictavo::jobs
