// zubrik-score-load: many simulated players posting scores to a score server
// on this machine at once, through the game's own client code (command
// packing and HTTP transport).
//
// Each player is a thread: it registers, then posts scores one after the
// other until the run has made --posts posts or lasted --seconds. Prints the
// throughput, the number of errors, the latency percentiles and how many
// posts the server accepted (compare with the server's --count-scores).
//
// While the players post, --listers threads may ask for the top list one
// request after the other (their latencies are printed apart), and
// --drippers connections may send an endless request one byte every two
// seconds, opened again whenever the server ends them (slow clients: the
// posts show what the server still serves).
// Only loopback addresses are accepted as the endpoint.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    "                         [--listers N] [--list-range R] [--drippers N] [--key WORD]\n"
    "  --players N   simulated players posting at once (default 32)\n"
    "  --posts N     posts in all (default 100000)\n"
    "  --seconds S   longest run (default 300)\n"
    "  --listers N   clients asking for the top list meanwhile (default 0)\n"
    "  --list-range R  their time range: 1 all time, 2 week, 3 day (default 1)\n"
    "  --drippers N  slow connections sending a byte every 2 s meanwhile (default 0)\n"
    "  --key WORD    the request key (default pinecushion)\n";

// How often a dripping connection sends its next byte.
constexpr std::chrono::seconds kDripInterval{2};

struct Run {
    std::string endpoint;
    std::string key = "pinecushion";
    long players = 32, posts = 100000, listers = 0, list_range = 1, drippers = 0;
    double seconds = 300.0;
};

bool LoopbackPort(const std::string& endpoint, unsigned& port) {
    KX::TString host, name;
    if (!KX::DecomposeURL(endpoint.c_str(), &host, nullptr, nullptr) || !KX::SplitHostPort(host, name, port, 80))
        return false;
    return name == "127.0.0.1" || name == "localhost" || name == "::1";
}

std::string Url(const Run& run, const std::string& command) {
    KX::TString package;
    KX::EncodeTallowPackage(command.c_str(), run.key.c_str(), package);
    return run.endpoint + "tallowscores.php?package=" + package.c_str();
}

// Reads the command line; false after a mistake (reported).
bool ParseRun(int argc, char** argv, Run& run) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const char* value = argv[i + 1];
        if (arg == "--endpoint")
            run.endpoint = value;
        else if (arg == "--players")
            run.players = std::atol(value);
        else if (arg == "--posts")
            run.posts = std::atol(value);
        else if (arg == "--seconds")
            run.seconds = std::atof(value);
        else if (arg == "--listers")
            run.listers = std::atol(value);
        else if (arg == "--list-range")
            run.list_range = std::atol(value);
        else if (arg == "--drippers")
            run.drippers = std::atol(value);
        else if (arg == "--key")
            run.key = value;
        else
            return false;
    }
    unsigned port = 0;
    if (argc % 2 == 0 || run.endpoint.empty() || !LoopbackPort(run.endpoint, port) || run.players < 1 ||
        run.players > 1024 || run.posts < 1 || run.posts > 10000000 || run.seconds <= 0.0 || run.seconds > 3600.0 ||
        run.listers < 0 || run.listers > 256 || run.list_range < 1 || run.list_range > 3 || run.drippers < 0 ||
        run.drippers > 10000) {
        std::fprintf(stderr, "zubrik-score-load: needs a loopback --endpoint and sane bounds\n%s", kUsage);
        return false;
    }
    if (run.endpoint.back() != '/')
        run.endpoint += '/';
    return true;
}

struct Tally {
    std::atomic<long> next_post{0}, accepted{0}, errors{0}, lists{0}, list_errors{0};
};

// One player: registers, then posts until the run's posts are made or its
// time is up. `latencies` gets each post's time in ms.
void Play(const Run& run, long p, std::chrono::steady_clock::time_point deadline, Tally& tally,
          std::vector<double>& latencies) {
    const std::string mail = "player" + std::to_string(p) + "@load.test";
    KX::WebAccess access;
    if (!access.Open(Url(run, "cmd=register&mail=" + mail + "&name=Player%20" + std::to_string(p) + "&os=Linux&salt=1")
                         .c_str())) {
        ++tally.errors;
        return;
    }
    for (;;) {
        const long n = tally.next_post++;
        if (n >= run.posts || std::chrono::steady_clock::now() >= deadline)
            return;
        char post_id[24];
        std::snprintf(post_id, sizeof post_id, "%016lx", static_cast<unsigned long>(n));
        const std::string command = "cmd=add&leaderboard=ZubrikNormal&score=" + std::to_string(1 + n % 99991) +
                                    "&mail=" + mail + "&post=" + post_id + "&os=Linux&salt=" + std::to_string(n);
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = access.Open(Url(run, command).c_str());
        latencies.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        ++(ok ? tally.accepted : tally.errors);
    }
}

// One list client: asks for the top 25 until `done`.
void List(const Run& run, const std::atomic<bool>& done, Tally& tally, std::vector<double>& latencies) {
    KX::WebAccess access;
    const std::string url = Url(run, "cmd=xml&leaderboard=ZubrikNormal&start=1&count=25&timerange=" +
                                         std::to_string(run.list_range) + "&mail=");
    while (!done) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = access.Open(url.c_str());
        latencies.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        ++(ok ? tally.lists : tally.list_errors);
    }
}

int ConnectLoopback(unsigned port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Slow clients until `done`: `count` connections, each sending the next
// byte of a request that never ends every kDripInterval; one the server
// ends is opened again. Returns how many times that was needed.
long Drip(unsigned port, long count, const std::atomic<bool>& done) {
    const std::string request = "GET /tallowscores.php?cmd=show&leaderboard=ZubrikNormal HTTP/1.1\r\nX-Slow: ";
    std::vector<int> fds;
    std::vector<size_t> sent;
    for (long i = 0; i < count; ++i) {
        fds.push_back(ConnectLoopback(port));
        sent.push_back(0);
    }
    long reopened = 0;
    while (!done) {
        for (size_t i = 0; i < fds.size(); ++i) {
            const char* byte = &request[std::min(sent[i], request.size() - 1)];
            if (fds[i] >= 0 && send(fds[i], byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) {
                ++sent[i];
                continue;
            }
            if (fds[i] >= 0)
                close(fds[i]);
            fds[i] = ConnectLoopback(port);
            sent[i] = 0;
            ++reopened;
        }
        for (auto slept = std::chrono::milliseconds(0); !done && slept < kDripInterval;
             slept += std::chrono::milliseconds(50))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (int fd : fds)
        if (fd >= 0)
            close(fd);
    return reopened;
}

std::vector<double> Sorted(const std::vector<std::vector<double>>& parts) {
    std::vector<double> all;
    for (const auto& v : parts)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    return all;
}

double Percentile(const std::vector<double>& sorted, double q) {
    return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * sorted.size()))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Run run;
    if (!ParseRun(argc, argv, run))
        return 2;
    unsigned port = 0;
    LoopbackPort(run.endpoint, port);
    KX::InitInternet();

    Tally tally;
    std::atomic<bool> done(false);
    std::atomic<long> reopened(0);
    std::thread drippers([&] { reopened = Drip(port, run.drippers, done); });
    std::vector<std::vector<double>> list_latencies(static_cast<size_t>(run.listers));
    std::vector<std::thread> listers;
    for (long l = 0; l < run.listers; ++l)
        listers.emplace_back([&, l] { List(run, done, tally, list_latencies[static_cast<size_t>(l)]); });

    std::vector<std::vector<double>> latencies(static_cast<size_t>(run.players));
    const auto start = std::chrono::steady_clock::now();
    const auto deadline =
        start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(run.seconds));
    std::vector<std::thread> players;
    for (long p = 0; p < run.players; ++p)
        players.emplace_back([&, p] { Play(run, p, deadline, tally, latencies[static_cast<size_t>(p)]); });
    for (std::thread& t : players)
        t.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    for (std::thread& t : listers)
        t.join();
    drippers.join();

    const std::vector<double> posts = Sorted(latencies), lists = Sorted(list_latencies);
    std::printf("players %ld\nposts %zu\naccepted %ld\nerrors %ld\nseconds %.2f\nrequests_per_second %.1f\n"
                "latency_p50_ms %.2f\nlatency_p99_ms %.2f\n",
                run.players, posts.size(), tally.accepted.load(), tally.errors.load(), elapsed,
                posts.size() / elapsed, Percentile(posts, 0.50), Percentile(posts, 0.99));
    if (run.listers > 0)
        std::printf("listers %ld\nlists %ld\nlist_errors %ld\nlist_p50_ms %.2f\nlist_p99_ms %.2f\n", run.listers,
                    tally.lists.load(), tally.list_errors.load(), Percentile(lists, 0.50), Percentile(lists, 0.99));
    if (run.drippers > 0)
        std::printf("drippers %ld\ndrip_connections_reopened %ld\n", run.drippers, reopened.load());
    return tally.errors.load() == 0 ? 0 : 1;
}
