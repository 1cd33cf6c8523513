/*
 * Manages env.pool, the set of offices used when several documents convert at once, and sends
 * single-file conversions through it. PoolFor decides whether to hand out, rebuild or drop the
 * pool. PreparePool starts the first office before anything is submitted. SubmitOneFile queues a
 * task whose outcome goes through FinishOneFile and then the caller's continuation. ReleasePool
 * shuts all of it down.
 */
#include "jobs/pooled_job.h"

#include "jobs/single_file_job.h"

namespace pictavo::jobs {

std::shared_ptr<ConversionPool> PoolFor(JobEnvironment& env) {
    const int size = ParallelConversions(env.options.parallelConversions);
    // env itself holds one reference, so a use count above 1 means a job still holds the pool.
    const bool inUse = env.pool && (env.pool.use_count() > 1 || env.pool->busy());
    // A job under way keeps its offices; the new count applies to the next job.
    if (inUse) return env.pool;
    // The pool is dropped when the count has fallen to one or has changed.
    if (env.pool && (size <= 1 || env.pool->size() != size)) ReleasePool(env);
    // Null tells the caller to convert one document at a time.
    if (!env.converterFactory || size <= 1) return nullptr;
    if (!env.pool) env.pool = std::make_shared<ConversionPool>(*env.converterFactory, size, env.pump);
    return env.pool;
}

bool PreparePool(JobEnvironment& env, ConversionPool& pool) {
    env.pump.processPendingMessages();
    std::string errorText;
    if (!pool.EnsureHost(errorText)) {
        env.log.LogError(errorText);
        return false;
    }
    env.status.watchPanel.clear();
    env.status.notify();
    return true;
}

void SubmitOneFile(JobEnvironment& env, ConversionPool& pool, const std::string& source, const std::string& destination,
                   const std::string& formatCode, const std::string& options, std::function<void(bool success)> then) {
    // The image settings and the restart count are taken when the task is submitted, so later
    // option changes do not affect it.
    PoolTask task{source, destination, formatCode, options, imageSettingsFor(env.options.image),
                  env.options.restartOfficeAfterDocuments};
    // env is captured by reference and must outlive every callback; source and destination are
    // copied.
    pool.submit(std::move(task), [&env, source, destination, then = std::move(then)](const PoolOutcome& outcome) {
        const bool success = FinishOneFile(env, source, destination, outcome.success, outcome.errorText);
        if (then) then(success);
    });
}

void ReleasePool(JobEnvironment& env) {
    if (!env.pool) return;
    env.pool->ReleaseHosts();
    env.pool.reset();
}

}  // namespace pictavo::jobs
