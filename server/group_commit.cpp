#include "server/group_commit.h"

#include <algorithm>

namespace ZubrikServer {

void GroupCommit::Submit(PendingWrite& write) {
    std::unique_lock<std::mutex> lock(mutex);
    write.done = false;
    queued.push_back(&write);
    while (!write.done) {
        if (committing) {
            finished.wait(lock);
            continue;
        }
        // This thread commits the oldest queued writes (its own among them
        // unless the queue holds more than a batch; then it goes round
        // again).
        committing = true;
        const size_t n = std::min(queued.size(), kMaxBatch);
        std::vector<PendingWrite*> batch(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(n));
        queued.erase(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(n));
        lock.unlock();
        try {
            run_batch(batch);
        } catch (...) {
            // Out of memory inside the store: the batch counts as failed,
            // and the next one may still commit.
            for (PendingWrite* w : batch)
                w->outcome = AddOutcome::Failed;
        }
        lock.lock();
        for (PendingWrite* w : batch)
            w->done = true;
        ++batches;
        committing = false;
        finished.notify_all();
    }
}

size_t GroupCommit::BatchCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return batches;
}

size_t GroupCommit::QueuedCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return queued.size();
}

}  // namespace ZubrikServer
