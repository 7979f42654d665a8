// zubrik-score-server: the online score service of the game.
//
// Serves "tallowscores.php" and "isuptodate.php" (score_service.h) over HTTP,
// or HTTPS with --tls-cert/--tls-key, from SQLite or PostgreSQL
// (score_store.h). Writes one JSON line per request to standard output
// (time, command, status, duration; no addresses, names or mail). SIGTERM
// and SIGINT stop it cleanly: the listener closes, requests in progress
// finish, and the database is closed.
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "server/score_service.h"
#include "server/score_store.h"

namespace {

const char* const kUsage =
    "Usage: zubrik-score-server [options]\n"
    "  --listen HOST:PORT      address to listen on (default 127.0.0.1:8080)\n"
    "  --db sqlite:PATH        SQLite database file, created on first start (default sqlite:zubrik-scores.db)\n"
    "  --db postgresql://...   PostgreSQL connection URI\n"
    "  --request-key KEY       key of the game's packed commands (default pinecushion)\n"
    "  --latest-version N      newest program version; older ones are told to update (default 0: none)\n"
    "  --boards A,B,...        leaderboard names accepted (default ZubrikEasy,ZubrikNormal,ZubrikHard)\n"
    "  --post-rate N           score posts per client address and minute, 0 = unlimited (default 120)\n"
    "  --threads N             worker threads, each serving one open connection at a time (default 8)\n"
    "  --tls-cert FILE         serve HTTPS with this certificate chain (PEM) ...\n"
    "  --tls-key FILE          ... and this private key (PEM)\n"
    "  --trusted-proxy ADDR    requests from this address (a reverse proxy) are counted for the post\n"
    "                          rate under the last address of their X-Forwarded-For header\n"
    "  --port-file FILE        write the port listened on to FILE once ready (for --listen HOST:0)\n"
    "  --count-scores          print the number of stored scores and exit\n"
    "  --help                  this text\n";

bool ParseUnsigned(const char* text, unsigned long max, unsigned long& out) {
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno || *end || value > max || text[0] == '-')
        return false;
    out = value;
    return true;
}

std::string NowText() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char full[48];
    std::snprintf(full, sizeof full, "%s.%03ldZ", text, ms);
    return full;
}

// The address a request's posts are counted under. Behind a reverse proxy
// every peer is the proxy; it appends the address it saw to
// "X-Forwarded-For", so the last entry is the player's. Earlier entries come
// from the player and may be forged, and the header counts only from the
// trusted proxy.
std::string ClientAddress(const httplib::Request& req, const std::string& trusted_proxy) {
    if (trusted_proxy.empty() || req.remote_addr != trusted_proxy)
        return req.remote_addr;
    const std::string forwarded = req.get_header_value("X-Forwarded-For");
    const size_t comma = forwarded.rfind(',');
    std::string last = forwarded.substr(comma == std::string::npos ? 0 : comma + 1);
    const size_t first = last.find_first_not_of(' ');
    last = first == std::string::npos ? std::string() : last.substr(first, last.find_last_not_of(' ') - first + 1);
    return last.empty() || last.size() > 64 ? req.remote_addr : last;
}

thread_local std::string t_command;
thread_local std::chrono::steady_clock::time_point t_start;

}  // namespace

int main(int argc, char** argv) {
    std::string listen = "127.0.0.1:8080";
    std::string db = "sqlite:zubrik-scores.db";
    std::string tls_cert, tls_key;
    unsigned long threads = 8;
    bool count_only = false;
    std::string port_file;
    std::string trusted_proxy;
    ZubrikServer::ServiceConfig config;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long number = 0;
        auto need = [&](const char* what) {
            if (!value) {
                std::fprintf(stderr, "zubrik-score-server: %s needs a value\n", what);
                std::exit(2);
            }
            ++i;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--listen") {
            need("--listen");
            listen = value;
        } else if (arg == "--db") {
            need("--db");
            db = value;
        } else if (arg == "--request-key") {
            need("--request-key");
            config.request_key = value;
        } else if (arg == "--latest-version") {
            need("--latest-version");
            if (!ParseUnsigned(value, 0xFFFFFFFFul, number)) {
                std::fprintf(stderr, "zubrik-score-server: --latest-version needs a number\n");
                return 2;
            }
            config.latest_version = static_cast<unsigned>(number);
        } else if (arg == "--boards") {
            need("--boards");
            config.boards.clear();
            std::stringstream list(value);
            std::string board;
            while (std::getline(list, board, ','))
                if (!board.empty())
                    config.boards.push_back(board);
        } else if (arg == "--post-rate") {
            need("--post-rate");
            if (!ParseUnsigned(value, 1000000ul, number)) {
                std::fprintf(stderr, "zubrik-score-server: --post-rate needs a number\n");
                return 2;
            }
            config.posts_per_minute = static_cast<unsigned>(number);
        } else if (arg == "--threads") {
            need("--threads");
            if (!ParseUnsigned(value, 256ul, threads) || threads == 0) {
                std::fprintf(stderr, "zubrik-score-server: --threads needs a number from 1 to 256\n");
                return 2;
            }
        } else if (arg == "--tls-cert") {
            need("--tls-cert");
            tls_cert = value;
        } else if (arg == "--tls-key") {
            need("--tls-key");
            tls_key = value;
        } else if (arg == "--trusted-proxy") {
            need("--trusted-proxy");
            trusted_proxy = value;
        } else if (arg == "--port-file") {
            need("--port-file");
            port_file = value;
        } else if (arg == "--count-scores") {
            count_only = true;
        } else {
            std::fprintf(stderr, "zubrik-score-server: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    if (tls_cert.empty() != tls_key.empty()) {
        std::fprintf(stderr, "zubrik-score-server: --tls-cert and --tls-key go together\n");
        return 2;
    }
    std::string host;
    unsigned long port = 0;
    {
        const size_t colon = listen.rfind(':');
        if (colon == std::string::npos || !ParseUnsigned(listen.c_str() + colon + 1, 65535ul, port)) {
            std::fprintf(stderr, "zubrik-score-server: --listen needs HOST:PORT\n");
            return 2;
        }
        host = listen.substr(0, colon);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
    }

    // Signals are taken by one thread with sigwait, so the handlers below
    // never run inside a signal handler. Blocked before any thread starts.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::string error;
    std::unique_ptr<ZubrikServer::ScoreStore> store =
        ZubrikServer::OpenScoreStore(db, static_cast<int>(threads), error);
    if (!store) {
        std::fprintf(stderr, "zubrik-score-server: %s\n", error.c_str());
        return 1;
    }
    if (count_only) {
        const long long n = store->CountScores();
        if (n < 0) {
            std::fprintf(stderr, "zubrik-score-server: cannot count the scores\n");
            return 1;
        }
        std::printf("%lld\n", n);
        return 0;
    }
    ZubrikServer::ScoreService service(*store, config);

    std::unique_ptr<httplib::Server> server;
    if (tls_cert.empty())
        server.reset(new httplib::Server);
    else
        server.reset(new httplib::SSLServer(tls_cert.c_str(), tls_key.c_str()));
    if (!server->is_valid()) {
        std::fprintf(stderr, "zubrik-score-server: cannot use the TLS certificate or key\n");
        return 1;
    }
    server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server->set_read_timeout(5, 0);
    server->set_write_timeout(5, 0);
    server->set_payload_max_length(64 * 1024);
    // A reply goes out in two writes (head, then body). Without this the
    // body waits for the client's acknowledgement of the head, which a
    // kept-alive connection delays by up to 40 ms.
    server->set_tcp_nodelay(true);
    // A worker serves one connection until it closes: a client that keeps
    // its connection open but quiet (a browser on the score page) holds
    // the worker only this long before it serves queued connections again.
    server->set_keep_alive_timeout(1);
    // The listening socket, kept to widen its queue once it is bound (below).
    int listen_socket = -1;
    server->set_socket_options([&listen_socket](int sock) {
        httplib::default_socket_options(sock);
        listen_socket = sock;
    });

    std::mutex log_mutex;
    server->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        t_start = std::chrono::steady_clock::now();
        t_command = "-";
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server->set_logger([&log_mutex](const httplib::Request& req, const httplib::Response& res) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t_start).count();
        // Only the path: the query carries the player's package.
        std::string path;
        for (char c : req.path)
            path += (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '?' : c;
        char line[512];
        std::snprintf(line, sizeof line,
                      "{\"time\":\"%s\",\"method\":\"%s\",\"path\":\"%.200s\",\"cmd\":\"%s\",\"status\":%d,"
                      "\"ms\":%.2f}\n",
                      NowText().c_str(), req.method == "GET" ? "GET" : "other", path.c_str(), t_command.c_str(),
                      res.status, ms);
        std::lock_guard<std::mutex> lock(log_mutex);
        std::fputs(line, stdout);
        std::fflush(stdout);
    });

    auto send = [](httplib::Response& res, const ZubrikServer::Reply& reply) {
        t_command = reply.command;
        res.status = reply.status;
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        if (reply.content_type.compare(0, 9, "text/html") == 0)
            res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        res.set_content(reply.body, reply.content_type.c_str());
    };
    auto params_of = [](const httplib::Request& req) {
        ZubrikServer::QueryParams params;
        for (const auto& p : req.params)
            params.emplace(p.first, p.second);
        return params;
    };
    server->Get(R"((/.*)?/tallowscores\.php)", [&](const httplib::Request& req, httplib::Response& res) {
        send(res, service.HandleTallowScores(params_of(req), ClientAddress(req, trusted_proxy),
                                             static_cast<long long>(std::time(nullptr))));
    });
    server->Get(R"((/.*)?/isuptodate\.php)", [&](const httplib::Request& req, httplib::Response& res) {
        send(res, service.HandleIsUpToDate(params_of(req)));
    });

    int bound = port == 0 ? server->bind_to_any_port(host.c_str())
                          : (server->bind_to_port(host.c_str(), static_cast<int>(port)) ? static_cast<int>(port) : -1);
    if (bound <= 0) {
        std::fprintf(stderr, "zubrik-score-server: cannot listen on %s\n", listen.c_str());
        return 1;
    }
    // cpp-httplib listens with room for only five connections that wait to
    // be accepted. When a burst of players connects while the accepting
    // thread is not scheduled, the kernel drops the connections beyond that,
    // and their clients try again only after 1, 3 and 7 s: past the game's
    // request time-out. Listening again on the bound socket widens the queue
    // to the system's limit ("net.core.somaxconn").
    if (listen_socket < 0 || ::listen(listen_socket, SOMAXCONN) != 0) {
        std::fprintf(stderr, "zubrik-score-server: cannot widen the queue of %s\n", listen.c_str());
        return 1;
    }
    if (!port_file.empty()) {
        // Written whole under another name and renamed, so a reader never
        // sees a part.
        const std::string temp = port_file + ".tmp";
        FILE* f = std::fopen(temp.c_str(), "w");
        if (!f || std::fprintf(f, "%d\n", bound) < 0 || std::fclose(f) != 0 ||
            std::rename(temp.c_str(), port_file.c_str()) != 0) {
            std::fprintf(stderr, "zubrik-score-server: cannot write %s\n", port_file.c_str());
            return 1;
        }
    }
    // stop() only acts on a running listener: a signal that comes before
    // the loop runs is repeated until the loop has ended.
    std::atomic<bool> signalled(false), finished(false);
    std::thread stopper([&] {
        int received = 0;
        sigwait(&stop_signals, &received);
        signalled = true;
        while (!finished) {
            server->stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    std::fprintf(stderr, "zubrik-score-server: listening on %s port %d (%s)\n", host.c_str(), bound,
                 tls_cert.empty() ? "http" : "https");
    const bool ok = server->listen_after_bind() || signalled;
    finished = true;
    // A listener that failed on its own leaves the stopper waiting: wake it.
    if (!signalled)
        pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    server.reset();
    store.reset();
    std::fprintf(stderr, "zubrik-score-server: stopped\n");
    return ok ? 0 : 1;
}
