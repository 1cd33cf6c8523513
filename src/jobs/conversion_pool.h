#pragma once

#include "common/ui_host.h"
#include "engine/image_output.h"
#include "jobs/converter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pictavo::jobs {

/// The most conversions that run at once, and the most the default gives.
inline constexpr int MaxParallelConversions = 4;

/// The default number of offices for this many usable cores: one per core, at least one, at most
/// MaxParallelConversions. Two offices held to one core are slower than one (README, "Several
/// offices at once").
int DefaultParallelConversions(int cores);

/// The cores this process may run on (0 when the system cannot tell).
int UsableCores();

/// How many conversions run at once for a setting: 1 to MaxParallelConversions as set, anything
/// else (0: not set) DefaultParallelConversions of the usable cores.
int ParallelConversions(int setting);

/// Makes the converter of each office of a pool.
class ConverterFactory {
public:
    virtual ~ConverterFactory() = default;
    /// slot counts from 0; the converter calls pump on its own threads, where it only tells
    /// whether the run is ending.
    virtual std::unique_ptr<Converter> makeConverter(int slot, MessagePump& pump) = 0;
};

/// One conversion handed to the pool.
struct PoolTask {
    std::string source;
    std::string destination;
    std::string formatCode;
    std::string options;
    engine::ImageSettings image;
    /// Each office is started afresh after this many documents (Converter::SetRestartAfterDocuments).
    int restartAfterDocuments = 0;
};

/// How a conversion ended; the error text is empty exactly on success.
struct PoolOutcome {
    bool success = false;
    std::string errorText;
};

/// Converts up to size() documents at once, each in a slot with a converter (an office) of its
/// own on a thread of its own; writing a document's pictures runs on a second thread of the slot,
/// so its office can take the next document meanwhile. Results come back on the owner's thread in
/// the order they were submitted, whatever order they finish in. Only the owner's thread calls it.
class ConversionPool {
public:
    /// How long the owner waits between two rounds of message processing.
    static constexpr std::chrono::milliseconds PumpInterval{10};

    ConversionPool(ConverterFactory& factory, int size, MessagePump& pump);
    /// Lets the conversions under way finish; their results are not delivered.
    ~ConversionPool();
    ConversionPool(const ConversionPool&) = delete;
    ConversionPool& operator=(const ConversionPool&) = delete;

    int size() const { return static_cast<int>(slots_.size()); }

    /// Waits, processing messages and delivering results, until a slot can take a document.
    void waitForFreeSlot();
    /// Starts the task in a free slot (waiting for one first); finished runs on this thread after
    /// every earlier entry's.
    void submit(PoolTask task, std::function<void(const PoolOutcome&)> finished);
    /// Runs action after every earlier entry's, at once when nothing waits.
    void inOrder(std::function<void()> action);
    /// Delivers the results that are due, in order; never waits.
    void deliverFinished();
    /// Waits, processing messages, until every entry is delivered.
    void drain();
    /// True while a submitted conversion has not been delivered.
    bool busy() const;

    /// Makes sure the first slot's program runs; false with the error text when it cannot.
    bool EnsureHost(std::string& errorText);
    /// Starts the first slot's program without waiting for it (Converter::StartHost); a batch's
    /// EnsureHost then waits for that start. started runs on the slot's thread.
    void startHost(std::function<void()> started);
    /// Releases every slot's program (as Converter::ReleaseHost does), once nothing runs.
    void ReleaseHosts();

    /// Called on a slot's thread each time a conversion has finished there; it may only post work
    /// to the owner's thread (which then calls deliverFinished).
    void setFinishedNotice(std::function<void()> notice);

private:
    struct Entry {
        std::function<void(const PoolOutcome&)> finished;
        std::function<void()> action;
        bool done = false;
        PoolOutcome outcome;
    };
    struct Slot;
    class SlotPump;

    int freeSlotLocked() const;
    /// Runs work on the slot's office thread once it is idle and waits for it, processing messages.
    void runOnSlot(Slot& slot, std::function<void(Converter&)> work);
    void officeLoop(Slot& slot);
    void encoderLoop(Slot& slot);
    void finish(const std::shared_ptr<Entry>& entry, PoolOutcome outcome);
    /// One round of waiting: messages processed, then a short wait for a slot's news.
    void pumpAndWait(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready);

    MessagePump& pump_;
    std::atomic<bool> ending_{false};
    std::unique_ptr<SlotPump> slotPump_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Entry>> entries_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::function<void()> notice_;
    bool delivering_ = false;
};

}  // namespace pictavo::jobs
