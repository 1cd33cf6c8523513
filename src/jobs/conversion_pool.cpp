/*
 * Runs document conversions on a fixed set of slots, each pairing an office thread that exports a
 * document with an encoder thread that writes its pictures afterwards. The owner's thread submits
 * tasks, and each one becomes an entry in entries_. Entries are handed back strictly from the
 * front of that queue, so results arrive in submission order. All slot fields and the queue are
 * shared under mutex_, and changed_ wakes whichever side waits. While the owner waits, pumpAndWait
 * keeps its messages flowing and latches ending_, which SlotPump reports to the converters.
 */
#include "jobs/conversion_pool.h"

#include <algorithm>
#include <exception>
#include <sched.h>
#include <thread>

namespace pictavo::jobs {

// Examples: 0 cores give 1, 3 give 3, and 8 give 4.
int DefaultParallelConversions(int cores) { return std::clamp(cores, 1, MaxParallelConversions); }

int UsableCores() {
    // taskset and a container's cpuset narrow this set; the machine's core count does not see them.
    cpu_set_t set;
    CPU_ZERO(&set);
    // An empty or failed affinity query falls back to hardware_concurrency, which may be 0; the
    // clamp in DefaultParallelConversions then still yields 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

int ParallelConversions(int setting) {
    // A setting of 2 gives 2; 0, -1 or 7 fall through to the core-based default.
    if (setting >= 1 && setting <= MaxParallelConversions) return setting;
    return DefaultParallelConversions(UsableCores());
}

/// What a slot's converter calls: its threads must not run the owner's messages.
class ConversionPool::SlotPump : public MessagePump {
public:
    explicit SlotPump(const std::atomic<bool>& ending) : ending_(ending) {}
    // Deliberately empty, so converter threads never run the owner's messages.
    void processPendingMessages() override {}
    bool shuttingDown() const override { return ending_.load(); }

private:
    const std::atomic<bool>& ending_;
};

struct ConversionPool::Slot {
    std::unique_ptr<Converter> converter;
    /// The office thread's next piece of work; empty while it has none.
    std::function<void(Converter&)> work;
    bool working = false;
    /// Pictures still to be written, queued or under way; a slot takes no document while two wait,
    /// so a slow disk cannot pile up exported pictures.
    std::deque<std::function<void()>> encoding;
    // Raised in submit before the export starts and lowered only after the encoder's step ends, so
    // it covers a document from hand-over to written pictures.
    int encodingPending = 0;
    bool stop = false;
    std::thread office;
    std::thread encoder;
};

ConversionPool::ConversionPool(ConverterFactory& factory, int size, MessagePump& pump)
    : pump_(pump), slotPump_(std::make_unique<SlotPump>(ending_)) {
    // A size of 0 or below still yields one slot.
    for (int i = 0; i < std::max(size, 1); ++i) {
        auto slot = std::make_unique<Slot>();
        slot->converter = factory.makeConverter(i, *slotPump_);
        slots_.push_back(std::move(slot));
    }
    // Threads start only after every slot exists; they keep raw Slot pointers, which stay valid
    // because each Slot is held by unique_ptr.
    for (auto& slot : slots_) {
        Slot* s = slot.get();
        s->office = std::thread([this, s] { officeLoop(*s); });
        s->encoder = std::thread([this, s] { encoderLoop(*s); });
    }
}

ConversionPool::~ConversionPool() {
    {
        // Stop is set under the lock so no thread misses it between its predicate check and its
        // wait.
        std::lock_guard lock(mutex_);
        for (auto& slot : slots_) slot->stop = true;
    }
    changed_.notify_all();
    for (auto& slot : slots_) {
        slot->office.join();
        slot->encoder.join();
    }
}

void ConversionPool::setFinishedNotice(std::function<void()> notice) {
    std::lock_guard lock(mutex_);
    notice_ = std::move(notice);
}

void ConversionPool::officeLoop(Slot& slot) {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return slot.stop || slot.work; });
        // Work already handed over is still run when stop arrives; only an idle office returns.
        if (!slot.work) return;
        auto work = std::move(slot.work);
        slot.work = nullptr;
        lock.unlock();
        work(*slot.converter);
        lock.lock();
        // For a submitted task, the work has queued its encoding step before this point, so the
        // encoder never sees stop with nothing queued while a document is unfinished.
        slot.working = false;
        changed_.notify_all();
    }
}

void ConversionPool::encoderLoop(Slot& slot) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Pictures already exported are written even when the pool ends, so no deck is left half done.
        changed_.wait(lock, [&] { return !slot.encoding.empty() || (slot.stop && !slot.working); });
        if (slot.encoding.empty()) return;
        auto step = std::move(slot.encoding.front());
        slot.encoding.pop_front();
        lock.unlock();
        step();
        lock.lock();
        --slot.encodingPending;
        changed_.notify_all();
    }
}

void ConversionPool::finish(const std::shared_ptr<Entry>& entry, PoolOutcome outcome) {
    std::function<void()> notice;
    {
        std::lock_guard lock(mutex_);
        entry->outcome = std::move(outcome);
        entry->done = true;
        // The notice is copied under the lock but called outside it, on the encoder thread.
        notice = notice_;
    }
    changed_.notify_all();
    if (notice) notice();
}

int ConversionPool::freeSlotLocked() const {
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot& slot = *slots_[i];
        // Example: an idle office with one document still being written (pending 1) is free; with
        // two pending it is not.
        if (!slot.working && slot.encodingPending < 2) return static_cast<int>(i);
    }
    return -1;
}

void ConversionPool::pumpAndWait(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready) {
    // The lock is released while messages run, so slot threads can keep progressing.
    lock.unlock();
    pump_.processPendingMessages();
    if (pump_.shuttingDown()) ending_ = true;
    lock.lock();
    // Waits at most PumpInterval (10 ms) before the next round of messages.
    changed_.wait_for(lock, PumpInterval, ready);
}

void ConversionPool::waitForFreeSlot() {
    for (;;) {
        deliverFinished();
        std::unique_lock lock(mutex_);
        if (freeSlotLocked() >= 0) return;
        pumpAndWait(lock, [this] {
            // Also wakes when the front entry is done, so the next loop delivers it.
            return freeSlotLocked() >= 0 || (!entries_.empty() && entries_.front()->done);
        });
    }
}

void ConversionPool::submit(PoolTask task, std::function<void(const PoolOutcome&)> finished) {
    waitForFreeSlot();
    auto entry = std::make_shared<Entry>();
    entry->finished = std::move(finished);
    {
        std::lock_guard lock(mutex_);
        // Cannot be -1: only the owner's thread claims slots, and slot threads only free them
        // meanwhile.
        Slot& slot = *slots_[static_cast<size_t>(freeSlotLocked())];
        entries_.push_back(entry);
        slot.working = true;
        ++slot.encodingPending;
        slot.work = [this, &slot, entry, task = std::move(task)](Converter& converter) {
            Converter::FinishStep step;
            try {
                converter.SetImageSettings(task.image);
                converter.SetRestartAfterDocuments(task.restartAfterDocuments);
                step = converter.ExportDocument(task.source, task.destination, task.formatCode, task.options);
            } catch (const std::exception& e) {
                // A failed export becomes a step that reports the exception text as failure, so
                // the entry still finishes and the order is kept.
                step = [text = std::string(e.what())](std::string& error) {
                    error = text;
                    return false;
                };
            }
            std::lock_guard queued(mutex_);
            slot.encoding.push_back([this, entry, step = std::move(step)] {
                PoolOutcome outcome;
                try {
                    outcome.success = step(outcome.errorText);
                } catch (const std::exception& e) {
                    outcome.success = false;
                    outcome.errorText = e.what();
                }
                finish(entry, std::move(outcome));
            });
        };
    }
    changed_.notify_all();
}

void ConversionPool::inOrder(std::function<void()> action) {
    auto entry = std::make_shared<Entry>();
    entry->action = std::move(action);
    // Marked done at once: it runs as soon as every earlier entry has been delivered.
    entry->done = true;
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    deliverFinished();
}

void ConversionPool::deliverFinished() {
    // A result's own handling may process messages that land here again; the outer round goes on.
    if (delivering_) return;
    delivering_ = true;
    struct Reset {
        bool& flag;
        // Clears the flag on every exit, including an exception thrown by a result handler.
        ~Reset() { flag = false; }
    } reset{delivering_};
    for (;;) {
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard lock(mutex_);
            // Stops at the first unfinished entry even if later ones are done; this keeps
            // submission order.
            if (entries_.empty() || !entries_.front()->done) return;
            entry = std::move(entries_.front());
            entries_.pop_front();
        }
        // Handlers run without the lock, so they may submit further tasks or call drain.
        if (entry->action)
            entry->action();
        else if (entry->finished)
            entry->finished(entry->outcome);
    }
}

void ConversionPool::drain() {
    for (;;) {
        deliverFinished();
        std::unique_lock lock(mutex_);
        if (entries_.empty()) return;
        // Inside a delivery (reached again through messages) the outer round delivers the rest.
        if (delivering_ && entries_.front()->done) return;
        pumpAndWait(lock, [this] { return entries_.empty() || entries_.front()->done; });
    }
}

bool ConversionPool::busy() const {
    std::lock_guard lock(mutex_);
    return !entries_.empty();
}

void ConversionPool::runOnSlot(Slot& slot, std::function<void(Converter&)> work) {
    std::unique_lock lock(mutex_);
    while (slot.working) pumpAndWait(lock, [&] { return !slot.working; });
    bool done = false;
    std::exception_ptr error;
    slot.working = true;
    // done and error are captured by reference; they stay valid because this method does not
    // return before done is set and the slot is idle.
    slot.work = [&, work = std::move(work)](Converter& converter) {
        try {
            work(converter);
        } catch (...) {
            error = std::current_exception();
        }
        // done is set under the mutex so the owner's wait predicate sees it.
        std::lock_guard inner(mutex_);
        done = true;
    };
    changed_.notify_all();
    while (!done || slot.working) pumpAndWait(lock, [&] { return done && !slot.working; });
    lock.unlock();
    // An exception from work resurfaces on the owner's thread.
    if (error) std::rethrow_exception(error);
}

bool ConversionPool::EnsureHost(std::string& errorText) {
    bool ok = false;
    runOnSlot(*slots_.front(), [&](Converter& converter) { ok = converter.EnsureHost(errorText); });
    return ok;
}

void ConversionPool::startHost(std::function<void()> started) {
    {
        std::lock_guard lock(mutex_);
        Slot& slot = *slots_.front();
        // If the slot is busy, nothing is queued; started is then called here, on the calling
        // thread.
        if (!slot.working) {
            slot.working = true;
            slot.work = [started](Converter& converter) { converter.StartHost(started); };
            changed_.notify_all();
            return;
        }
    }
    // Already converting: its program runs.
    if (started) started();
}

void ConversionPool::ReleaseHosts() {
    // Draining first means no conversion is under way when each slot's program is released, one
    // slot after another.
    drain();
    for (auto& slot : slots_) runOnSlot(*slot, [](Converter& converter) { converter.ReleaseHost(); });
}

}  // namespace pictavo::jobs
