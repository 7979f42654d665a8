// The per-address cap and the request deadline.
#include "server/connection_guard.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using ZubrikServer::ConnectionGuard;
using Clock = ConnectionGuard::Clock;

// Both ends of a connected socket pair, closed with the object.
struct SocketPair {
    SocketPair() { socketpair(AF_UNIX, SOCK_STREAM, 0, fds); }
    ~SocketPair() {
        close(fds[0]);
        close(fds[1]);
    }
    // Whether the far end saw the end of the connection (a read of 0 bytes).
    bool PeerSawEnd() const {
        timeval limit{1, 0};
        setsockopt(fds[1], SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char byte;
        return read(fds[1], &byte, 1) == 0;
    }
    int fds[2] = {-1, -1};
};

TEST(ConnectionGuard, CapsEachAddressButTheExemptOne) {
    ConnectionGuard guard(2, "127.0.0.1", std::chrono::seconds(10));
    const auto now = Clock::now();
    ConnectionGuard::Connection* a = guard.Open(10, "10.0.0.1", now);
    ConnectionGuard::Connection* b = guard.Open(11, "10.0.0.1", now);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(guard.MayOpen("10.0.0.1"));
    EXPECT_EQ(nullptr, guard.Open(12, "10.0.0.1", now));
    EXPECT_TRUE(guard.MayOpen("10.0.0.2"));
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(nullptr, guard.Open(20 + i, "127.0.0.1", now));
    EXPECT_EQ(2u, guard.OpenCount("10.0.0.1"));
    guard.Close(a);
    EXPECT_TRUE(guard.MayOpen("10.0.0.1"));
    EXPECT_EQ(1u, guard.OpenCount("10.0.0.1"));
}

TEST(ConnectionGuard, ShutsDownConnectionsPastTheirDeadlineOnly) {
    ConnectionGuard guard(0, "", std::chrono::seconds(10));
    SocketPair late, renewed, fresh;
    const auto start = Clock::now();
    guard.Open(late.fds[0], "10.0.0.1", start);
    ConnectionGuard::Connection* r = guard.Open(renewed.fds[0], "10.0.0.1", start);
    guard.Open(fresh.fds[0], "10.0.0.1", start + std::chrono::seconds(5));
    // A reply sent renews the deadline for the connection's next request.
    guard.ReplySent(r, start + std::chrono::seconds(8));
    EXPECT_EQ(0u, guard.ShutDownExpired(start + std::chrono::seconds(9)));
    EXPECT_EQ(1u, guard.ShutDownExpired(start + std::chrono::seconds(10)));
    EXPECT_TRUE(late.PeerSawEnd());
    // Once only.
    EXPECT_EQ(0u, guard.ShutDownExpired(start + std::chrono::seconds(11)));
    EXPECT_EQ(1u, guard.ShutDownExpired(start + std::chrono::seconds(15)));
    EXPECT_TRUE(fresh.PeerSawEnd());
    EXPECT_EQ(1u, guard.ShutDownExpired(start + std::chrono::seconds(18)));
    EXPECT_TRUE(renewed.PeerSawEnd());
}

}  // namespace
