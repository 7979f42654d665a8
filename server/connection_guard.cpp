/*
 * Tracks open connections under one mutex: a set of Connection records, each holding its socket,
 * address and request deadline, plus a count of open connections per address. Open checks the cap
 * and registers a record, ReplySent moves the deadline forward, ShutDownExpired shuts down overdue
 * sockets without closing them, and Close removes the record and lowers the address count. The
 * guard owns the records; the destructor deletes any that were not closed.
 */
#include "server/connection_guard.h"

#include <sys/socket.h>

namespace ZubrikServer {

struct ConnectionGuard::Connection {
    int fd = -1;
    std::string address;
    Clock::time_point deadline;
    bool shut_down = false;
};

ConnectionGuard::ConnectionGuard(unsigned per_address_cap, std::string exempt_address, Clock::duration request_time)
    : per_address(per_address_cap), exempt(std::move(exempt_address)), deadline(request_time) {}

ConnectionGuard::~ConnectionGuard() {
    for (Connection* c : open)
        delete c;
}

bool ConnectionGuard::MayOpen(const std::string& address) const {
    // Only the lookup is locked, so a later Open can still refuse the address; Open repeats the
    // test under the lock.
    if (per_address == 0 || address == exempt)
        return true;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = per_address_open.find(address);
    return it == per_address_open.end() || it->second < per_address;
}

ConnectionGuard::Connection* ConnectionGuard::Open(int fd, const std::string& address, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex);
    // The exempt address is counted too, so OpenCount reports it, but only other addresses are
    // refused at the cap.
    unsigned& count = per_address_open[address];
    if (per_address != 0 && address != exempt && count >= per_address) {
        if (count == 0)
            per_address_open.erase(address);
        return nullptr;
    }
    ++count;
    Connection* c = new Connection;
    c->fd = fd;
    c->address = address;
    c->deadline = now + deadline;
    open.insert(c);
    return c;
}

void ConnectionGuard::ReplySent(Connection* connection, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex);
    if (open.count(connection))
        connection->deadline = now + deadline;
}

void ConnectionGuard::Close(Connection* connection) {
    std::lock_guard<std::mutex> lock(mutex);
    // Closing a record that is not registered, or was already closed, does nothing, so a count is
    // never lowered twice.
    if (!open.erase(connection))
        return;
    auto it = per_address_open.find(connection->address);
    // An address is removed when its count reaches 0, so the map holds only addresses with open
    // connections.
    if (it != per_address_open.end() && --it->second == 0)
        per_address_open.erase(it);
    delete connection;
}

size_t ConnectionGuard::ShutDownExpired(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex);
    size_t count = 0;
    for (Connection* c : open) {
        // shut_down keeps an overdue socket from being shut down again on every later call until
        // Close removes it.
        if (!c->shut_down && now >= c->deadline) {
            // The front closes the socket only after Close, which waits
            // for this lock: the descriptor is still this connection's.
            shutdown(c->fd, SHUT_RDWR);
            c->shut_down = true;
            ++count;
        }
    }
    return count;
}

unsigned ConnectionGuard::OpenCount(const std::string& address) const {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = per_address_open.find(address);
    return it == per_address_open.end() ? 0 : it->second;
}

}  // namespace ZubrikServer
