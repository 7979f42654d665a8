// The limits on open connections that keep slow and idle clients from
// taking the server: a per-address cap and a deadline per request.
//
// Every open connection is registered with its socket and peer address.
// Each connection has a deadline: the time its current request (from the
// connection's start, or from the end of its previous reply) must have been
// answered by. ShutDownExpired, called regularly, shuts down (shutdown(2))
// the sockets past their deadline; the HTTP front then sees the end of the
// connection and closes it in its own thread, so a socket is never closed
// under the front's feet. A client that sends a request one byte at a time
// is therefore cut off at the deadline however often it sends.
//
// Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace ZubrikServer {

class ConnectionGuard {
public:
    using Clock = std::chrono::steady_clock;
    struct Connection;

    // `per_address`: open connections one address may hold (0: no cap);
    // `exempt`: an address without a cap (the trusted reverse proxy, whose
    // connections carry many clients; empty: none); `deadline`: time for
    // each request.
    ConnectionGuard(unsigned per_address, std::string exempt, Clock::duration deadline);
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;

    // Whether `address` may open one more connection (a check before the
    // connection is accepted).
    bool MayOpen(const std::string& address) const;
    // Registers the connection of socket `fd` from `address`; null when the
    // address already holds its cap (the caller closes the connection).
    // The result stays valid until Close.
    Connection* Open(int fd, const std::string& address, Clock::time_point now);
    // The connection's reply was sent: its next request's time starts now.
    void ReplySent(Connection* connection, Clock::time_point now);
    // The connection was closed; `connection` is no longer valid.
    void Close(Connection* connection);
    // Shuts down every connection past its deadline; how many.
    size_t ShutDownExpired(Clock::time_point now);
    // Open connections of `address`.
    unsigned OpenCount(const std::string& address) const;

private:
    const unsigned per_address;
    const std::string exempt;
    const Clock::duration deadline;
    mutable std::mutex mutex;
    std::unordered_set<Connection*> open;
    std::unordered_map<std::string, unsigned> per_address_open;
};

}  // namespace ZubrikServer
