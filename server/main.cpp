// zubrik-score-server: the online score service of the game.
//
// Serves "tallowscores.php", "isuptodate.php" and a root page
// (score_service.h) over HTTP, or HTTPS with --tls-cert/--tls-key
// (http_front.h), from SQLite or PostgreSQL (score_store.h). Writes one JSON
// line per request to standard output (time, method, endpoint, command,
// status, duration; no addresses, names, mail or client paths). SIGTERM and
// SIGINT stop it within two seconds: the listener closes, the replies in
// progress go out, and the database is closed.
#include <fcntl.h>
#include <netdb.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/foundation/parse_number.h"
#include "server/http_front.h"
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
    "  --boards A,B,...        leaderboards accepted, each NAME or NAME=Title\n"
    "                          (default ZubrikEasy=Easy,ZubrikNormal=Normal,ZubrikHard=Hard)\n"
    "  --post-rate N           score posts per client address and minute, 0 = unlimited (default 120)\n"
    "  --list-rate N           lists and pages per client address and minute, 0 = unlimited (default 120)\n"
    "  --threads N             threads serving the connections (default 8)\n"
    "  --request-timeout S     seconds a request may take from the connection's start or the\n"
    "                          previous reply to its answer (default 10)\n"
    "  --connections-per-address N  open connections per client address, 0 = unlimited (default 16;\n"
    "                          the trusted proxy has no cap)\n"
    "  --max-connections N     open connections in all (default 1000)\n"
    "  --tls-cert FILE         serve HTTPS with this certificate chain (PEM) ...\n"
    "  --tls-key FILE          ... and this private key (PEM)\n"
    "  --trusted-proxy ADDR    requests from this address (a reverse proxy) are counted for the rate\n"
    "                          limits under the last address of their X-Forwarded-For header\n"
    "  --port-file FILE        write the port listened on to FILE once ready (for --listen HOST:0)\n"
    "  --count-scores          print the number of stored scores and exit\n"
    "  --help                  this text\n";

struct Options {
    std::string listen = "127.0.0.1:8080";
    std::string db = "sqlite:zubrik-scores.db";
    std::string tls_cert, tls_key;
    std::string port_file;
    bool count_only = false;
    ZubrikServer::FrontOptions front;
    ZubrikServer::ServiceConfig service;
};

void Fail(const std::string& message) { std::fprintf(stderr, "zubrik-score-server: %s\n", message.c_str()); }

// `text` as an unsigned number of at most `max` (KX::ParseUnsigned's rules:
// digits only, no sign, no white space); `out` is unchanged when refused.
bool ParseUnsigned(const char* text, unsigned long max, unsigned& out) {
    unsigned long value = 0;
    if (!KX::ParseUnsigned(text, max, value))
        return false;
    out = static_cast<unsigned>(value);
    return true;
}

// "A,B=Title,...": a board without a title is shown by its name less a
// leading "Zubrik".
std::vector<ZubrikServer::Board> ParseBoards(const std::string& list) {
    std::vector<ZubrikServer::Board> boards;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        const size_t eq = item.find('=');
        ZubrikServer::Board board{item.substr(0, eq), eq == std::string::npos ? "" : item.substr(eq + 1)};
        if (board.id.empty())
            continue;
        if (board.title.empty())
            board.title = board.id.size() > 6 && board.id.compare(0, 6, "Zubrik") == 0 ? board.id.substr(6) : board.id;
        boards.push_back(board);
    }
    return boards;
}

// Reads the command line into `o`. Returns -1 to go on, else the exit
// status (0 after --help, 2 after a mistake, which is reported).
int ParseOptions(int argc, char** argv, Options& o) {
    struct Number {
        const char* name;
        unsigned* target;
        unsigned long min, max;
    };
    const Number numbers[] = {
        {"--latest-version", &o.service.latest_version, 0, 0xFFFFFFFFul},
        {"--post-rate", &o.service.posts_per_minute, 0, 1000000ul},
        {"--list-rate", &o.service.lists_per_minute, 0, 1000000ul},
        {"--threads", &o.front.threads, 1, 256},
        {"--request-timeout", &o.front.request_seconds, 1, 3600},
        {"--connections-per-address", &o.front.connections_per_address, 0, 100000},
        {"--max-connections", &o.front.max_connections, 1, 100000},
    };
    const struct {
        const char* name;
        std::string* target;
    } texts[] = {
        {"--listen", &o.listen},       {"--db", &o.db},           {"--request-key", &o.service.request_key},
        {"--tls-cert", &o.tls_cert},   {"--tls-key", &o.tls_key}, {"--trusted-proxy", &o.front.trusted_proxy},
        {"--port-file", &o.port_file},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool known = false;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--count-scores") {
            o.count_only = true;
            continue;
        }
        for (const Number& n : numbers) {
            if (arg != n.name)
                continue;
            if (!ParseUnsigned(value, n.max, *n.target) || *n.target < n.min) {
                Fail(arg + " needs a number from " + std::to_string(n.min) + " to " + std::to_string(n.max));
                return 2;
            }
            known = true;
        }
        for (const auto& t : texts) {
            if (arg != t.name)
                continue;
            if (!value) {
                Fail(arg + " needs a value");
                return 2;
            }
            *t.target = value;
            known = true;
        }
        if (arg == "--boards") {
            if (!value) {
                Fail("--boards needs a value");
                return 2;
            }
            o.service.boards = ParseBoards(value);
            known = true;
        }
        if (!known) {
            Fail("unknown option " + arg + "\n" + kUsage);
            return 2;
        }
        ++i;
    }
    if (o.tls_cert.empty() != o.tls_key.empty()) {
        Fail("--tls-cert and --tls-key go together");
        return 2;
    }
    if (o.service.boards.empty()) {
        Fail("--boards needs at least one name");
        return 2;
    }
    return -1;
}

// Signals are taken by the main thread with sigwait, so the stop never runs
// inside a signal handler. Blocked before any thread starts, so every
// thread inherits the block.
sigset_t BlockStopSignals() {
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return stop_signals;
}

// Every connection is a descriptor: allow as many as the system lets us.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// A socket bound to HOST:PORT ("[v6]:PORT" too) and listening with the
// system's longest queue ("net.core.somaxconn"): a burst of players must
// not be dropped by the kernel, whose clients would retry only after
// seconds. -1 after reporting a failure; `port` gets the port bound.
int Listen(const std::string& listen, int& port) {
    const size_t colon = listen.rfind(':');
    unsigned wanted = 0;
    if (colon == std::string::npos || !ParseUnsigned(listen.c_str() + colon + 1, 65535ul, wanted)) {
        Fail("--listen needs HOST:PORT");
        return -1;
    }
    std::string host = listen.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(wanted).c_str(), &hints, &found) != 0 || !found) {
        Fail("cannot find the address " + host);
        return -1;
    }
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    const bool ok = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                    bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0;
    freeaddrinfo(found);
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    if (!ok || getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
        Fail("cannot listen on " + listen);
        if (fd >= 0)
            close(fd);
        return -1;
    }
    port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return fd;
}

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return in.good() || in.eof();
}

// Written whole under another name and renamed, so a reader never sees a
// part.
bool WritePortFile(const std::string& path, int port) {
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "w");
    return f && std::fprintf(f, "%d\n", port) >= 0 && std::fclose(f) == 0 &&
           std::rename(temp.c_str(), path.c_str()) == 0;
}

// What each endpoint answers.
ZubrikServer::HttpFront::Handler Route(ZubrikServer::ScoreService& service) {
    return [&service](const ZubrikServer::FrontRequest& request) {
        switch (request.endpoint) {
        case ZubrikServer::Endpoint::TallowScores:
            return service.HandleTallowScores(request.params, request.client,
                                              static_cast<long long>(std::time(nullptr)));
        case ZubrikServer::Endpoint::IsUpToDate:
            return service.HandleIsUpToDate(request.params);
        default:
            return service.HandleIndex();
        }
    };
}

// Serves until SIGTERM or SIGINT; the exit status.
int Serve(Options& o, ZubrikServer::ScoreStore& store, const sigset_t& stop_signals) {
    if (!o.tls_cert.empty() &&
        (!ReadFile(o.tls_cert, o.front.tls_cert_pem) || !ReadFile(o.tls_key, o.front.tls_key_pem) ||
         o.front.tls_cert_pem.empty() || o.front.tls_key_pem.empty())) {
        Fail("cannot read the TLS certificate or key");
        return 1;
    }
    int port = 0;
    o.front.listen_socket = Listen(o.listen, port);
    if (o.front.listen_socket < 0)
        return 1;
    ZubrikServer::ScoreService service(store, o.service);
    ZubrikServer::HttpFront front;
    std::string error;
    if (!front.Start(o.front, Route(service), error)) {
        Fail(error);
        return 1;
    }
    if (!o.port_file.empty() && !WritePortFile(o.port_file, port)) {
        Fail("cannot write " + o.port_file);
        return 1;
    }
    std::fprintf(stderr, "zubrik-score-server: listening on %s, port %d (%s)\n", o.listen.c_str(), port,
                 o.tls_cert.empty() ? "http" : "https");
    int received = 0;
    sigwait(&stop_signals, &received);
    front.Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // 1. The options; --help and mistakes end here.
    Options options;
    const int parsed = ParseOptions(argc, argv, options);
    if (parsed >= 0)
        return parsed;

    // 2. The stop signals, blocked before any thread (the database's, the
    // front's) starts; the descriptors for many connections.
    const sigset_t stop_signals = BlockStopSignals();
    RaiseDescriptorLimit();

    // 3. The database: created, or brought up to date, and refused when it
    // cannot be written (every post would fail).
    std::string error;
    std::unique_ptr<ZubrikServer::ScoreStore> store =
        ZubrikServer::OpenScoreStore(options.db, static_cast<int>(options.front.threads), error);
    if (!store) {
        Fail(error);
        return 1;
    }
    if (options.count_only) {
        const long long n = store->CountScores();
        if (n < 0) {
            Fail("cannot count the scores");
            return 1;
        }
        std::printf("%lld\n", n);
        return 0;
    }

    // 4. Serve until told to stop; the front is stopped before the database
    // closes, so no request meets a closed database.
    const int status = Serve(options, *store, stop_signals);
    store.reset();
    std::fprintf(stderr, "zubrik-score-server: stopped\n");
    return status;
}
