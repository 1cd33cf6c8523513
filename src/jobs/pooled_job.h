#pragma once

#include "jobs/conversion_pool.h"
#include "jobs/job_environment.h"

#include <functional>
#include <string>

namespace pictavo::jobs {

/// The offices for the next conversions when more than one is to run at once, else null (one at
/// a time through env.converter, as always). Made, or made anew for a changed count once no job
/// holds the old one; a job holds the pool it got until it ends.
std::shared_ptr<ConversionPool> PoolFor(JobEnvironment& env);

/// PrepareConversion for a pool: the image options taken, the first office running.
bool PreparePool(JobEnvironment& env, ConversionPool& pool);

/// ConvertOneFile through the pool: the conversion starts in a free office (waiting for one), and
/// its source deletion and log line come after those of every file submitted before it. then runs
/// after them with the final success.
void SubmitOneFile(JobEnvironment& env, ConversionPool& pool, const std::string& source, const std::string& destination,
                   const std::string& formatCode, const std::string& options,
                   std::function<void(bool success)> then = {});

/// Shutdown: every office of the pool released and the pool ended.
void ReleasePool(JobEnvironment& env);

}  // namespace pictavo::jobs
