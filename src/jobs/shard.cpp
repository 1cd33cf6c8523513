/*
 * Works out which share of a job's work this process takes, from --shard K/N or, with "auto", from
 * Kubernetes Indexed Job or Slurm job array variables. Every failure returns nullopt with a
 * translated message in error. A Shard holds a zero-based index and the share count.
 */
#include "jobs/shard.h"

#include "common/ascii_case.h"
#include "common/translate.h"

namespace pictavo::jobs {

namespace {

/// Digits only: no sign, no blanks, nothing a shell or a manifest could have left by mistake.
std::optional<long long> wholeNumber(const std::string& text) {
    // At most 9 digits, so every value stays below 1e9 and fits in an int, and a product of two
    // values fits in a long long.
    if (text.empty() || text.size() > 9) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

using common::fillText;
using common::Tr;

// Reads environment variables through the lookup. error is a reference, so the const methods can
// still set it.
struct Reader {
    const common::EnvironmentLookup& environment;
    std::string& error;

    bool has(const char* name) const { return environment && environment(name) != nullptr; }
    /// The variable as a whole number; false with the error set when it is missing or not one.
    bool number(const char* name, long long& value) const {
        const char* text = environment ? environment(name) : nullptr;
        if (!text) {
            error = fillText(Tr("Error, --shard auto: %s is not set"), {name});
            return false;
        }
        auto parsed = wholeNumber(text);
        if (!parsed) {
            error = fillText(Tr("Error, --shard auto: %s \"%s\" is not a whole number"), {name, text});
            return false;
        }
        value = *parsed;
        return true;
    }
    // A missing variable takes the fallback; a variable that is present must be a whole number.
    bool numberOr(const char* name, long long fallback, long long& value) const {
        if (!has(name)) {
            value = fallback;
            return true;
        }
        return number(name, value);
    }
};

Shard make(long long index, long long count) { return Shard{static_cast<int>(index), static_cast<int>(count)}; }

std::optional<Shard> fromKubernetes(const Reader& read) {
    long long index = 0, count = 0;
    if (!read.number("JOB_COMPLETION_INDEX", index)) return std::nullopt;
    // The completion count is required as well.
    if (!read.has("JOB_COMPLETIONS")) {
        // Kubernetes exports the index only; the manifest has to pass the count on.
        read.error = Tr("Error, --shard auto: JOB_COMPLETION_INDEX is set but JOB_COMPLETIONS is not; set it in "
                        "the Job's manifest to the number of completions");
        return std::nullopt;
    }
    if (!read.number("JOB_COMPLETIONS", count)) return std::nullopt;
    // With a count of 3, indices 0 to 2 pass and 3 fails.
    if (count < 1 || index >= count) {
        read.error = fillText(Tr("Error, --shard auto: JOB_COMPLETION_INDEX %d is not below JOB_COMPLETIONS %d"),
                              {std::to_string(index), std::to_string(count)});
        return std::nullopt;
    }
    return make(index, count);
}

std::optional<Shard> fromSlurm(const Reader& read) {
    long long id = 0, count = 0, first = 0, step = 1;
    if (!read.number("SLURM_ARRAY_TASK_ID", id) || !read.number("SLURM_ARRAY_TASK_COUNT", count) ||
        !read.numberOr("SLURM_ARRAY_TASK_MIN", 0, first) || !read.numberOr("SLURM_ARRAY_TASK_STEP", 1, step))
        return std::nullopt;
    // The last id expected if the ids form an even range. MIN 1, STEP 3, COUNT 4 give 10.
    long long last = first + (count - 1) * step;
    if (read.has("SLURM_ARRAY_TASK_MAX") && !read.number("SLURM_ARRAY_TASK_MAX", last)) return std::nullopt;
    // Task ids such as "--array=1,4,9" are no even range: their place in the array cannot be told.
    const bool even = count >= 1 && step >= 1 && last == first + (count - 1) * step;
    // With that array, id 7 passes: (7 − 1) % 3 is 0 and (7 − 1) / 3 is 2, below 4, so the shard
    // index is 2. For "--array=1,4,9" (COUNT 3, MAX 9, STEP unset, so 1), the expected last id is
    // 3, which does not equal 9, so the array is rejected.
    if (!even || id < first || (id - first) % step != 0 || (id - first) / step >= count) {
        read.error = fillText(Tr("Error, --shard auto: SLURM_ARRAY_TASK_ID %d is not one of %d task ids from %d to "
                                 "%d in steps of %d; give the share as --shard K/N"),
                              {std::to_string(id), std::to_string(count), std::to_string(first),
                               std::to_string(last), std::to_string(step)});
        return std::nullopt;
    }
    return make((id - first) / step, count);
}

}  // namespace

std::optional<Shard> ParseShard(const std::string& value, const common::EnvironmentLookup& environment,
                                std::string& error) {
    error.clear();
    if (value.empty()) {
        error = Tr("Error, --shard needs a value: K/N with whole numbers 1 <= K <= N, or auto");
        return std::nullopt;
    }
    // "auto" is matched ignoring ASCII case. Kubernetes is checked first when both sets of
    // variables are present.
    if (lowerAscii(value) == "auto") {
        Reader read{environment, error};
        if (read.has("JOB_COMPLETION_INDEX")) return fromKubernetes(read);
        if (read.has("SLURM_ARRAY_TASK_ID")) return fromSlurm(read);
        error = Tr("Error, --shard auto needs JOB_COMPLETION_INDEX with JOB_COMPLETIONS (a Kubernetes Indexed Job) "
                   "or SLURM_ARRAY_TASK_ID with SLURM_ARRAY_TASK_COUNT (a Slurm job array)");
        return std::nullopt;
    }
    const auto slash = value.find('/');
    if (slash != std::string::npos) {
        auto k = wholeNumber(value.substr(0, slash));
        auto n = wholeNumber(value.substr(slash + 1));
        // K counts from 1 and the index from 0: "3/5" gives index 2 of 5. "0/5", "6/5", "3/" and "
        // 3/5" all fail.
        if (k && n && *k >= 1 && *k <= *n) return make(*k - 1, *n);
    }
    error = fillText(Tr("Error, --shard \"%s\" is not K/N with whole numbers 1 <= K <= N, nor auto"), {value});
    return std::nullopt;
}

}  // namespace pictavo::jobs
