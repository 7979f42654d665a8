// Group commit: every write lands in exactly one batch, batches never overlap,
// writes that wait during a batch share the next one, and a failing batch
// fails only its own writes.
#include "server/group_commit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

namespace {

using ZubrikServer::AddOutcome;
using ZubrikServer::GroupCommit;
using ZubrikServer::PendingWrite;

// Waits (bounded) until `done` holds.
template <typename Condition>
bool WaitFor(Condition done) {
    // Polls once a millisecond, at most 10000 times, about ten seconds, so a hang fails the test
    // instead of blocking it.
    for (int i = 0; i < 10000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Checks once more, so a condition that turns true on the last sleep still counts.
    return done();
}

TEST(GroupCommit, EveryWriteIsCommittedOnceAndBatchesNeverOverlap) {
    std::mutex seen_mutex;
    std::multiset<long long> seen;
    // Counts callbacks running at once; any value other than 1 on entry means two batches ran
    // together.
    std::atomic<int> inside(0);
    std::atomic<bool> overlapped(false);
    // The callback gets pointers to the writes of the waiting submitters and sets each outcome
    // itself.
    GroupCommit commits([&](const std::vector<PendingWrite*>& batch) {
        if (++inside != 1)
            overlapped = true;
        EXPECT_GE(batch.size(), 1u);
        EXPECT_LE(batch.size(), GroupCommit::kMaxBatch);
        for (PendingWrite* w : batch) {
            // The lock keeps `seen` intact even if batches did overlap, so that fault shows up as
            // `overlapped` and not as a crash.
            std::lock_guard<std::mutex> lock(seen_mutex);
            seen.insert(w->score);
            w->outcome = AddOutcome::Stored;
        }
        --inside;
    });
    constexpr int kThreads = 8, kEach = 200;
    std::vector<std::thread> threads;
    std::atomic<int> stored(0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // The write lives on the submitting thread's stack, and its outcome is read as
                // soon as Submit returns, so the test relies on Submit returning only after the
                // write's batch has run.
                PendingWrite w;
                // Scores 0 .. 1599 are unique across threads, so counting each one in `seen`
                // proves exactly one commit per write.
                w.score = t * kEach + i;
                commits.Submit(w);
                if (w.outcome == AddOutcome::Stored)
                    ++stored;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(kThreads * kEach, stored.load());
    ASSERT_EQ(static_cast<size_t>(kThreads * kEach), seen.size());
    for (long long v = 0; v < kThreads * kEach; ++v)
        EXPECT_EQ(1u, seen.count(v)) << v;
    // At most one batch per write; equality is allowed, since with little contention every write
    // may get its own batch.
    EXPECT_LE(commits.BatchCount(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(0u, commits.QueuedCount());
}

TEST(GroupCommit, WritesArrivingDuringABatchShareTheNextOnesInOrder) {
    std::mutex gate_mutex;
    std::condition_variable gate_open;
    bool open = false;
    std::vector<std::vector<long long>> batches;
    // Atomic because the main thread polls it while the callback sets it.
    std::atomic<bool> first_started(false);
    GroupCommit commits([&](const std::vector<PendingWrite*>& batch) {
        std::vector<long long> scores;
        for (PendingWrite* w : batch) {
            scores.push_back(w->score);
            w->outcome = AddOutcome::Stored;
        }
        // Written without a lock; this holds only because batches do not overlap and `batches` is
        // read after every thread has joined.
        batches.push_back(scores);  // batches never overlap
        // Only the first batch waits at the gate, so the writes after it can pile up.
        if (batches.size() == 1) {
            first_started = true;
            // The first batch is held until the others have queued up.
            std::unique_lock<std::mutex> lock(gate_mutex);
            gate_open.wait(lock, [&] { return open; });
        }
    });
    std::thread first([&] {
        PendingWrite w;
        w.score = -1;
        commits.Submit(w);
    });
    // Waiting until the first batch is inside the callback makes the later writes queue behind it
    // instead of joining it.
    ASSERT_TRUE(WaitFor([&] { return first_started.load(); }));
    // 150 writes queue one after the other while the first batch runs.
    constexpr int kWaiting = 150;
    std::vector<std::thread> waiting;
    for (int i = 0; i < kWaiting; ++i) {
        waiting.emplace_back([&, i] {
            PendingWrite w;
            w.score = i;
            commits.Submit(w);
            EXPECT_EQ(AddOutcome::Stored, w.outcome);
        });
        // Each thread's write must be queued before the next thread starts, so the queue order is
        // 0, 1, 2 … and the order check below can rely on it.
        ASSERT_TRUE(WaitFor([&] { return commits.QueuedCount() == static_cast<size_t>(i + 1); }));
    }
    {
        std::lock_guard<std::mutex> lock(gate_mutex);
        open = true;
    }
    // Notifying after the lock is released still wakes the waiter, since it re-checks `open` under
    // the lock.
    gate_open.notify_all();
    first.join();
    for (std::thread& t : waiting)
        t.join();
    // One full batch and the rest, oldest first.
    ASSERT_EQ(3u, batches.size());
    // The 150 queued writes split into one batch of kMaxBatch and a second batch of the rest,
    // which expects kMaxBatch below 150.
    ASSERT_EQ(GroupCommit::kMaxBatch, batches[1].size());
    ASSERT_EQ(kWaiting - GroupCommit::kMaxBatch, batches[2].size());
    // Joining the two batches must give 0 .. 149 in order, so writes are committed oldest first.
    std::vector<long long> order(batches[1]);
    order.insert(order.end(), batches[2].begin(), batches[2].end());
    for (int i = 0; i < kWaiting; ++i)
        EXPECT_EQ(i, order[static_cast<size_t>(i)]);
}

TEST(GroupCommit, AFailingBatchFailsOnlyItsOwnWrites) {
    int calls = 0;
    GroupCommit commits([&](const std::vector<PendingWrite*>& batch) {
        ++calls;
        // Only the first batch throws; Submit has to turn that into Failed for its write and keep
        // serving later batches.
        if (calls == 1)
            throw std::bad_alloc();
        for (PendingWrite* w : batch)
            w->outcome = w->score < 0 ? AddOutcome::UnknownPlayer : AddOutcome::Stored;
    });
    PendingWrite a, b, c;
    a.outcome = AddOutcome::Stored;  // whatever it held before: the failure is reported
    commits.Submit(a);
    EXPECT_EQ(AddOutcome::Failed, a.outcome);
    b.score = 5;
    commits.Submit(b);
    EXPECT_EQ(AddOutcome::Stored, b.outcome);
    c.score = -1;
    commits.Submit(c);
    EXPECT_EQ(AddOutcome::UnknownPlayer, c.outcome);
    // One thread submits each write only after the previous one has returned, so every write gets
    // its own batch; the batch that threw still counts.
    EXPECT_EQ(3u, commits.BatchCount());
}

}  // namespace
