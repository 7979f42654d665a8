/*
 * Runs web requests one after another on a single worker thread, started by the first Submit, and
 * hands each result back through ApplyResults on the caller's thread. Submit and Run share the
 * queued deque, and Run and ApplyResults share the finished one; one mutex guards both deques, the
 * running count and the stopping flag. The wake condition signals new work or stopping, and the
 * idle condition signals each finished job. A job goes from queued to running (counted, not
 * stored) to finished and then to its completion, and Outstanding counts it at every stage.
 */
#include "engine/online/online_requests.h"

#include <chrono>

namespace KX {

OnlineRequests::~OnlineRequests() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // With stopping set and the queue cleared, Run returns at its next check instead of
        // starting another job. Jobs still in finished are destroyed with the object, so their
        // completions never run.
        stopping = true;
        queued.clear();
    }
    // This is set outside the lock: the running Open sees it through options.cancel while Run
    // holds no lock, so the join below does not wait out a time-out.
    cancelled = true;
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

void OnlineRequests::Submit(const TString& url, const HttpOptions& options, Completion done) {
    std::unique_ptr<Job> job(new Job);
    job->url.assign(url.c_str(), url.Length());
    job->options = options;
    job->options.cancel = &cancelled;
    job->done = std::move(done);
    {
        std::lock_guard<std::mutex> lock(mutex);
        queued.push_back(std::move(job));
        // Because the thread is started under the lock, two first Submits on different threads
        // cannot both create a worker.
        if (!worker.joinable())
            worker = std::thread(&OnlineRequests::Run, this);
    }
    wake.notify_one();
}

void OnlineRequests::Run() {
    // One transport for every request, so that requests in a row (queued
    // posts sent one after the other) share a connection. It is closed when
    // the queue runs empty, so that the server does not keep a worker
    // waiting on a quiet player.
    WebAccess access;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // The connection is closed with the lock released, so a Submit arriving meanwhile is not
        // held up by network work.
        if (queued.empty() && !stopping) {
            lock.unlock();
            access.CloseConnection();
            lock.lock();
        }
        wake.wait(lock, [this] { return stopping || !queued.empty(); });
        if (stopping)
            return;
        std::unique_ptr<Job> job = std::move(queued.front());
        queued.pop_front();
        // The job popped here is neither queued nor finished until it is pushed below, so running
        // keeps Outstanding and WaitIdle aware of it.
        ++running;
        lock.unlock();
        access.options = job->options;
        job->result.succeeded = access.Open(job->url.c_str());
        // A status of 0 means no response arrived, as after a failed connection or a cancel.
        job->result.status = access.response.IsEmpty() ? 0 : access.GetHttpResultCode();
        access.GetBufferAsString(job->result.body);
        lock.lock();
        --running;
        finished.push_back(std::move(job));
        idle.notify_all();
    }
}

unsigned OnlineRequests::ApplyResults() {
    unsigned applied = 0;
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (finished.empty())
                break;
            job = std::move(finished.front());
            finished.pop_front();
        }
        // The completion runs with the lock released because it may call Submit, which takes the
        // same non-recursive mutex. Jobs that finish while this loop runs are applied in the same
        // call.
        if (job->done)
            job->done(job->result);
        ++applied;
    }
    return applied;
}

unsigned OnlineRequests::Outstanding() const {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<unsigned>(queued.size() + finished.size()) + running;
}

bool OnlineRequests::WaitIdle(double seconds) {
    std::unique_lock<std::mutex> lock(mutex);
    // Finished jobs whose completions have not run do not keep this waiting. On a time-out the
    // result is the predicate's value at that moment.
    return idle.wait_for(lock, std::chrono::duration<double>(seconds),
                         [this] { return queued.empty() && running == 0; });
}

}  // namespace KX
