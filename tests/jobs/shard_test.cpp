/*
 * Tests the shard that splits a batch's sorted files among several runs. ParseShard reads either
 * K/N, with K counted from 1, or "auto", which takes the index and count from a Kubernetes Indexed
 * Job or a Slurm job array through an environment lookup; on a bad value it returns no shard and
 * an error text. A shard with index k of n takes every n-th position from k, and the default shard
 * takes all.
 */
#include "jobs/shard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace pictavo::jobs {
namespace {

using ::testing::HasSubstr;

/// The lookup owns its variables, so the texts it hands out live as long as it does.
common::EnvironmentLookup environmentOf(std::map<std::string, std::string> variables) {
    // Shared and captured by value, so every copy of the lookup keeps the map and the c_str
    // pointers it returns stay valid; an unset name gives nullptr.
    auto owned = std::make_shared<const std::map<std::string, std::string>>(std::move(variables));
    return [owned](const char* name) -> const char* {
        auto it = owned->find(name);
        return it == owned->end() ? nullptr : it->second.c_str();
    };
}

TEST(Shard, SharesTheSortedFilesInTurn) {
    // Index 1 of 3 takes positions 1, 4 and 7 of 0 to 7.
    const Shard second{1, 3};
    std::vector<long long> taken;
    for (long long position = 0; position < 8; ++position)
        if (second.takes(position)) taken.push_back(position);
    EXPECT_EQ(taken, (std::vector<long long>{1, 4, 7}));
    // A default shard is whole and takes any position.
    EXPECT_TRUE(Shard{}.whole());
    EXPECT_TRUE(Shard{}.takes(5));
}

TEST(Shard, KOfNCountsFromOne) {
    struct Case {
        const char* value;
        std::optional<Shard> shard;
    };
    // K/N is kept as index K-1 of N, so "1/3" is {0, 3} and "07/12" reads its leading zero. Zero,
    // K above N, a sign, any space, a third part, another separator, letters, a missing side or an
    // N too large are refused.
    const Case cases[] = {
        {"1/3", Shard{0, 3}}, {"3/3", Shard{2, 3}}, {"1/1", Shard{0, 1}}, {"07/12", Shard{6, 12}},
        {"0/3", {}},          {"4/3", {}},          {"1/0", {}},          {"-1/3", {}},
        {"+1/3", {}},         {" 1/3", {}},         {"1/3 ", {}},         {"1/3/3", {}},
        {"1:3", {}},          {"13", {}},           {"a/b", {}},          {"1/9999999999", {}},
        {"/3", {}},           {"1/", {}},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(ParseShard(c.value, environmentOf({}), error), c.shard) << c.value;
        // Each refused value is quoted back in the same error text.
        const std::string expected =
            c.shard ? "" : std::string("Error, --shard \"") + c.value + "\" is not K/N with whole numbers 1 <= K <= N, nor auto";
        EXPECT_EQ(error, expected) << c.value;
    }
    std::string error;
    // An empty value has its own message.
    EXPECT_EQ(ParseShard("", environmentOf({}), error), std::nullopt);
    EXPECT_EQ(error, "Error, --shard needs a value: K/N with whole numbers 1 <= K <= N, or auto");
}

TEST(Shard, AutoReadsTheIndexOfAKubernetesIndexedJobOrASlurmArray) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::optional<Shard> shard;
        /// Part of the error text when there is no shard.
        const char* error = "";
    };
    // Kubernetes gives a zero-based index that must be below JOB_COMPLETIONS. For Slurm the index
    // is the id's place among MIN, MIN+STEP, ... up to MAX, with MIN 0 and STEP 1 when unset: id 5
    // in 4-6 is place 1, id 4 in 0-4:2 is place 2. With 1,4,9 three ids from 1 by 1 end at 3, not
    // 9, so an explicit share is asked for. A missing count, a non-number, an id out of range or a
    // step of 0 is an error.
    const Case cases[] = {
        {{{"JOB_COMPLETION_INDEX", "0"}, {"JOB_COMPLETIONS", "3"}}, Shard{0, 3}},
        {{{"JOB_COMPLETION_INDEX", "2"}, {"JOB_COMPLETIONS", "3"}}, Shard{2, 3}},
        {{{"JOB_COMPLETION_INDEX", "3"}, {"JOB_COMPLETIONS", "3"}}, {}, "JOB_COMPLETION_INDEX 3 is not below JOB_COMPLETIONS 3"},
        {{{"JOB_COMPLETION_INDEX", "0"}, {"JOB_COMPLETIONS", "0"}}, {}, "is not below JOB_COMPLETIONS 0"},
        {{{"JOB_COMPLETION_INDEX", "1"}}, {}, "JOB_COMPLETIONS is not"},
        {{{"JOB_COMPLETION_INDEX", "one"}, {"JOB_COMPLETIONS", "3"}}, {}, "JOB_COMPLETION_INDEX \"one\" is not a whole number"},
        {{{"JOB_COMPLETION_INDEX", "1"}, {"JOB_COMPLETIONS", ""}}, {}, "JOB_COMPLETIONS \"\" is not a whole number"},
        // The Kubernetes index wins over a Slurm one.
        {{{"JOB_COMPLETION_INDEX", "1"}, {"JOB_COMPLETIONS", "2"}, {"SLURM_ARRAY_TASK_ID", "0"},
          {"SLURM_ARRAY_TASK_COUNT", "2"}}, Shard{1, 2}},
        {{{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "3"}, {"SLURM_ARRAY_TASK_MIN", "0"},
          {"SLURM_ARRAY_TASK_MAX", "2"}}, Shard{0, 3}},
        // "--array=4-6": the ids need not start at 0.
        {{{"SLURM_ARRAY_TASK_ID", "5"}, {"SLURM_ARRAY_TASK_COUNT", "3"}, {"SLURM_ARRAY_TASK_MIN", "4"},
          {"SLURM_ARRAY_TASK_MAX", "6"}}, Shard{1, 3}},
        // "--array=0-4:2"
        {{{"SLURM_ARRAY_TASK_ID", "4"}, {"SLURM_ARRAY_TASK_COUNT", "3"}, {"SLURM_ARRAY_TASK_MIN", "0"},
          {"SLURM_ARRAY_TASK_MAX", "4"}, {"SLURM_ARRAY_TASK_STEP", "2"}}, Shard{2, 3}},
        {{{"SLURM_ARRAY_TASK_ID", "1"}, {"SLURM_ARRAY_TASK_COUNT", "2"}}, Shard{1, 2}},
        // "--array=1,4,9" has no even place for its ids.
        {{{"SLURM_ARRAY_TASK_ID", "4"}, {"SLURM_ARRAY_TASK_COUNT", "3"}, {"SLURM_ARRAY_TASK_MIN", "1"},
          {"SLURM_ARRAY_TASK_MAX", "9"}, {"SLURM_ARRAY_TASK_STEP", "1"}}, {}, "give the share as --shard K/N"},
        {{{"SLURM_ARRAY_TASK_ID", "7"}, {"SLURM_ARRAY_TASK_COUNT", "3"}, {"SLURM_ARRAY_TASK_MIN", "4"},
          {"SLURM_ARRAY_TASK_MAX", "6"}}, {}, "SLURM_ARRAY_TASK_ID 7 is not one of 3 task ids from 4"},
        {{{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_COUNT", "3"}, {"SLURM_ARRAY_TASK_MIN", "4"}}, {},
         "SLURM_ARRAY_TASK_ID 3 is not one of"},
        {{{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_COUNT", "3"}, {"SLURM_ARRAY_TASK_STEP", "0"}}, {},
         "is not one of"},
        {{{"SLURM_ARRAY_TASK_ID", "1"}}, {}, "SLURM_ARRAY_TASK_COUNT is not set"},
        {{}, {}, "--shard auto needs JOB_COMPLETION_INDEX with JOB_COMPLETIONS (a Kubernetes Indexed Job) or "
                 "SLURM_ARRAY_TASK_ID with SLURM_ARRAY_TASK_COUNT (a Slurm job array)"},
    };
    for (const Case& c : cases) {
        std::string error;
        std::string described;
        // Lists the environment in the failure message, since cases have no names.
        for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
        EXPECT_EQ(ParseShard("auto", environmentOf(c.environment), error), c.shard) << described;
        if (c.shard) {
            EXPECT_EQ(error, "") << described;
        } else {
            EXPECT_THAT(error, HasSubstr(c.error)) << described;
            // Every auto error starts with "Error, --shard"; rfind at position 0 tests that
            // prefix.
            EXPECT_EQ(error.rfind("Error, --shard", 0), 0u) << error;
        }
    }
}

}  // namespace
}  // namespace pictavo::jobs
