// Test support: HTTP by hand over loopback sockets, for the clients a
// library would not be: slow, idle, malformed, from a chosen loopback
// address. Every blocking call has a time-out.
#pragma once

#include <string>

namespace ZubrikServerTest {

// A connected TCP socket to 127.0.0.1:`port`, from `source` (another
// loopback address such as "127.0.0.2"; empty: any), with send and receive
// time-outs of `seconds`. -1 on failure.
int Connect(int port, const std::string& source = std::string(), int seconds = 10);

// Sends all of `bytes`; false when the connection failed or timed out.
bool SendAll(int fd, const std::string& bytes);

// Reads until the peer closes or the receive time-out ends.
std::string ReadToEnd(int fd);

// The status of an HTTP reply text ("HTTP/1.1 200 OK..." gives 200); 0 when
// it is none.
int StatusOf(const std::string& reply);

// The body of an HTTP reply text (after the blank line).
std::string BodyOf(const std::string& reply);

// One request on a new connection ("Connection: close"): `path` with the
// header lines `headers` (each ending in "\r\n"); the whole reply text.
std::string Get(int port, const std::string& path, const std::string& headers = std::string(),
                const std::string& source = std::string());

}  // namespace ZubrikServerTest
