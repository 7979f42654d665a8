// KX::OnlineRequests — web requests off the main thread, results on it.
//
// Submit queues a request; one worker thread (started with the first
// request) makes them one after the other with WebAccess, in the order they
// were submitted, over one connection that it closes whenever the queue
// runs empty. A finished request waits in the result queue until the
// owner's thread calls ApplyResults (the game does that at the start of every
// frame), which runs the requests' completion functions there, oldest first.
// So no frame waits for the network, and every completion runs on the
// thread that owns the data it changes.
//
// Ownership: the object owns its thread; destroying it cancels the request
// in progress (it ends within about kCancelPollSeconds, whatever its
// time-out), drops the ones not yet started and never runs their
// completions. So a program that quits never waits for the network.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/foundation/tstring.h"
#include "engine/online/http.h"

namespace KX {

// What a finished request brings back. `body` is the body of a successful
// request (status 200, not empty); `status` is the HTTP status of the last
// response, 0 when none arrived (no connection, time-out).
struct OnlineResult {
    bool succeeded = false;
    int status = 0;
    TString body;

    // The server refused the request in a way no repetition changes: a 4xx
    // status other than 408 (time-out) and 429 (too many requests).
    bool Refused() const { return status >= 400 && status < 500 && status != 408 && status != 429; }
};

class OnlineRequests {
public:
    using Completion = std::function<void(const OnlineResult& result)>;

    OnlineRequests() = default;
    ~OnlineRequests();
    OnlineRequests(const OnlineRequests&) = delete;
    OnlineRequests& operator=(const OnlineRequests&) = delete;

    // Queues a GET of `url` made with `options` (their cancel flag is
    // replaced by this object's own); `done` (may be empty) runs in
    // ApplyResults once it finished.
    void Submit(const TString& url, const HttpOptions& options, Completion done);

    // Runs the completions of every finished request, oldest first, on the
    // calling thread. Returns how many ran. Completions may submit again.
    unsigned ApplyResults();

    // Submitted requests whose completion has not run yet.
    unsigned Outstanding() const;

    // Waits until no request is queued or running, at most `seconds`; true
    // when that is so. Completions are not run (call ApplyResults).
    bool WaitIdle(double seconds);

private:
    struct Job {
        std::string url;
        HttpOptions options;
        Completion done;
        OnlineResult result;
    };

    void Run();

    mutable std::mutex mutex;
    std::condition_variable wake;      // work queued or stopping
    std::condition_variable idle;      // a job finished
    std::deque<std::unique_ptr<Job>> queued;
    std::deque<std::unique_ptr<Job>> finished;
    unsigned running = 0;
    bool stopping = false;
    // Set by the destructor: the request in progress ends at once.
    std::atomic<bool> cancelled{false};
    std::thread worker;
};

}  // namespace KX
