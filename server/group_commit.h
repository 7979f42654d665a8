// Group commit: the writes of many request threads share one transaction.
//
// A request thread hands its write to Submit and waits. When no batch is
// being committed, a waiting thread whose write is still queued becomes the
// committer: it takes the queued writes (at most kMaxBatch, oldest first),
// hands them to the store's batch function, which runs them in one
// transaction and sets every write's outcome, and then wakes the threads of
// that batch. Writes that arrive meanwhile wait for the next batch.
//
// So a request is answered only after its write is committed, while the cost
// of a commit (a flush to disk) is shared by every write that arrived during
// the previous one: the busier the server, the larger the batches. Batches
// never overlap, so the batch function needs no locking of its own against
// other batches.
//
// Thread-safe. The batch function runs on the committing request thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "server/score_store.h"

namespace ZubrikServer {

// One write of a request. Filled by the store before Submit; `outcome` is
// set by the batch function.
struct PendingWrite {
    enum class Kind { Register, Add };
    Kind kind = Kind::Add;
    std::string player_key;
    std::string address_hash;  // Register
    std::string name;          // Register
    std::string board;  // Add
    long long score = 0;
    std::string post_id;
    long long now = 0;
    // Register: Stored or Failed. Add: any.
    AddOutcome outcome = AddOutcome::Failed;
    bool done = false;  // guarded by the GroupCommit's lock
};

class GroupCommit {
public:
    static constexpr size_t kMaxBatch = 128;

    // Runs `writes` (1 to kMaxBatch, in the order they were submitted) in
    // one transaction and sets each one's outcome; when the transaction
    // does not commit, every outcome is AddOutcome::Failed.
    using BatchFunction = std::function<void(const std::vector<PendingWrite*>& writes)>;

    explicit GroupCommit(BatchFunction batch) : run_batch(std::move(batch)) {}
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    // Returns once `write` was committed with its batch (or the batch
    // failed); its outcome is then set.
    void Submit(PendingWrite& write);

    // Batches committed so far, and writes waiting for a batch (for tests
    // and statistics).
    size_t BatchCount() const;
    size_t QueuedCount() const;

private:
    BatchFunction run_batch;
    mutable std::mutex mutex;
    std::condition_variable finished;
    std::deque<PendingWrite*> queued;
    bool committing = false;
    size_t batches = 0;
};

}  // namespace ZubrikServer
