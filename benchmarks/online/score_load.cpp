// zubrik-score-load: many simulated players posting scores to a score server
// on this machine at once, through the game's own client code (command
// packing and HTTP transport).
//
// Each player is a thread: it registers, then posts scores one after the
// other until the run has made --posts posts or lasted --seconds. Prints the
// throughput, the number of errors, the latency percentiles and how many
// posts the server accepted (compare with the server's --count-scores).
// Only loopback addresses are accepted as the endpoint.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/online/http.h"
#include "engine/online/tallow_package.h"
#include "engine/online/url.h"

namespace {

const char* const kUsage =
    "Usage: zubrik-score-load --endpoint http://127.0.0.1:PORT/ [--players N] [--posts N] [--seconds S]\n"
    "                         [--key WORD]\n"
    "  --players N   simulated players posting at once (default 32)\n"
    "  --posts N     posts in all (default 100000)\n"
    "  --seconds S   longest run (default 300)\n"
    "  --key WORD    the request key (default pinecushion)\n";

bool IsLoopback(const std::string& endpoint) {
    KX::TString host, name;
    unsigned port = 0;
    if (!KX::DecomposeURL(endpoint.c_str(), &host, nullptr, nullptr) || !KX::SplitHostPort(host, name, port, 80))
        return false;
    return name == "127.0.0.1" || name == "localhost" || name == "::1";
}

std::string Url(const std::string& endpoint, const std::string& command, const std::string& key) {
    KX::TString package;
    KX::EncodeTallowPackage(command.c_str(), key.c_str(), package);
    return endpoint + "tallowscores.php?package=" + package.c_str();
}

}  // namespace

int main(int argc, char** argv) {
    std::string endpoint, key = "pinecushion";
    long players = 32, posts = 100000;
    double seconds = 300.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!value) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        ++i;
        if (arg == "--endpoint")
            endpoint = value;
        else if (arg == "--players")
            players = std::atol(value);
        else if (arg == "--posts")
            posts = std::atol(value);
        else if (arg == "--seconds")
            seconds = std::atof(value);
        else if (arg == "--key")
            key = value;
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (endpoint.empty() || !IsLoopback(endpoint) || players < 1 || players > 1024 || posts < 1 ||
        posts > 10000000 || seconds <= 0.0 || seconds > 3600.0) {
        std::fprintf(stderr, "zubrik-score-load: needs a loopback --endpoint and sane bounds\n%s", kUsage);
        return 2;
    }
    if (endpoint.back() != '/')
        endpoint += '/';
    KX::InitInternet();

    std::atomic<long> next_post(0), accepted(0), errors(0);
    std::vector<std::vector<double>> latencies(static_cast<size_t>(players));
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (long p = 0; p < players; ++p) {
        threads.emplace_back([&, p] {
            const std::string mail = "player" + std::to_string(p) + "@load.test";
            KX::WebAccess access;
            if (!access.Open(Url(endpoint, "cmd=register&mail=" + mail + "&name=Player%20" + std::to_string(p) +
                                                "&os=Linux&salt=1",
                                 key)
                                 .c_str())) {
                ++errors;
                return;
            }
            std::vector<double>& mine = latencies[static_cast<size_t>(p)];
            for (;;) {
                const long n = next_post++;
                if (n >= posts || std::chrono::steady_clock::now() >= deadline)
                    return;
                char post_id[24];
                std::snprintf(post_id, sizeof post_id, "%016lx", static_cast<unsigned long>(n));
                const std::string command = "cmd=add&leaderboard=ZubrikNormal&score=" + std::to_string(1 + n % 99991) +
                                            "&mail=" + mail + "&post=" + post_id + "&os=Linux&salt=" +
                                            std::to_string(n);
                const auto t0 = std::chrono::steady_clock::now();
                const bool ok = access.Open(Url(endpoint, command, key).c_str());
                mine.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                if (ok)
                    ++accepted;
                else
                    ++errors;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> all;
    for (const auto& v : latencies)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    auto percentile = [&](double q) {
        return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<size_t>(q * all.size()))];
    };
    std::printf("players %ld\nposts %zu\naccepted %ld\nerrors %ld\nseconds %.2f\nrequests_per_second %.1f\n"
                "latency_p50_ms %.2f\nlatency_p99_ms %.2f\n",
                players, all.size(), accepted.load(), errors.load(), elapsed, all.size() / elapsed, percentile(0.50),
                percentile(0.99));
    return errors.load() == 0 ? 0 : 1;
}
