/*
 * Minimal blocking HTTP/1.1 client over loopback TCP for the server tests. Connect can bind a
 * chosen loopback source address, so each test client shows up as a different remote address. Get
 * sends one request with "Connection: close" and reads until the peer closes. StatusOf and BodyOf
 * then split the raw reply, and both return 0 or empty for a reply that is missing.
 */
#include "tests/server/raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace ZubrikServerTest {

int Connect(int port, const std::string& source, int seconds) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The limit applies to each read and send, so ReadToEnd cannot hang on a server that never
    // closes.
    timeval limit{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // Any 127.x.y.z address can be bound on loopback, which is how the tests appear as distinct
    // clients.
    if (!source.empty()) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        if (inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1 ||
            bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
            close(fd);
            return -1;
        }
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; partial sends are continued.
bool SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Stops at end of stream, at an error or at the receive timeout, returning whatever arrived.
std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

// For "HTTP/1.1 429 …" the first space is at index 8 and atoi reads 429; an empty or non-HTTP
// reply gives 0.
int StatusOf(const std::string& reply) {
    if (reply.compare(0, 5, "HTTP/") != 0)
        return 0;
    const size_t space = reply.find(' ');
    return space == std::string::npos ? 0 : std::atoi(reply.c_str() + space + 1);
}

// Everything after the first blank line; chunked bodies are returned undecoded.
std::string BodyOf(const std::string& reply) {
    const size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

// Returns an empty string when the connection fails. Each extra header must end in "\r\n"; the
// final "\r\n" closes the header block.
std::string Get(int port, const std::string& path, const std::string& headers, const std::string& source) {
    const int fd = Connect(port, source);
    if (fd < 0)
        return std::string();
    std::string reply;
    if (SendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n"))
        reply = ReadToEnd(fd);
    close(fd);
    return reply;
}

}  // namespace ZubrikServerTest
