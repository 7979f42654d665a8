// The score server's HTTP(S) front over libmicrohttpd.
//
// Design: a few threads (`threads`) each wait on epoll for their share of
// the open connections and run the handler for a request once its headers
// are complete. A connection that is idle, slow or dripping costs a socket
// and a little memory, never a thread, so such clients cannot keep others
// from being served. On top of that (connection_guard.h): every request
// must be answered within `request_seconds` of the connection's start or
// the previous reply, or its connection is shut down; one address holds at
// most `connections_per_address` connections (the trusted proxy has no
// cap); at most `max_connections` are open at all.
//
// Requests: GET and HEAD only (others get 405); headers at most
// kMaxHeaderBytes in all (431) and kMaxHeaderLines lines (431); no request
// body; no ranges (a "Range" header is ignored and the whole reply sent).
// Every request the handler answered is written to the access log as one
// JSON line (request_rules.h).
//
// Stop: the listening socket closes at once, requests after that are
// answered 503 with the connection closed, the replies in progress get up
// to kStopGrace to go out, then every connection is closed.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "server/request_rules.h"
#include "server/score_service.h"

namespace ZubrikServer {

struct FrontOptions {
    int listen_socket = -1;  // bound and listening; owned by the front from Start on
    unsigned threads = 8;
    unsigned request_seconds = 10;
    unsigned connections_per_address = 16;  // 0: no cap
    unsigned max_connections = 1000;
    std::string trusted_proxy;  // see ClientAddressOf
    std::string tls_cert_pem;   // both empty: plain HTTP
    std::string tls_key_pem;
    FILE* access_log = stdout;
};

// A request as the handler sees it.
struct FrontRequest {
    Endpoint endpoint = Endpoint::Unknown;
    QueryParams params;
    std::string client;  // the address the request counts under
};

class HttpFront {
public:
    static constexpr size_t kMaxHeaderBytes = 32 * 1024;
    static constexpr size_t kMaxHeaderLines = 64;
    static constexpr std::chrono::milliseconds kStopGrace{1500};

    // Runs on the front's threads, several at once.
    using Handler = std::function<Reply(const FrontRequest& request)>;

    HttpFront();
    ~HttpFront();  // stops a running front
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Starts serving; false with a message in `error` (the listening socket
    // is closed then too).
    bool Start(const FrontOptions& options, Handler handler, std::string& error);
    // Stops as described above; returns within kStopGrace and a moment.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace ZubrikServer
