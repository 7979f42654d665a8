// Test support: nginx from the system in front of a score server, with the
// project's proxy set-up (server/nginx/zubrik-scores.conf).
//
// The set-up file is used as shipped except for its two addresses: its
// "listen 80;" becomes a free loopback port and its upstream
// "server 127.0.0.1:8080;" the score server's port. nginx runs in the
// foreground from a temporary folder (its configuration, logs and
// temporary files), as "nobody" when the tests run as root, and is stopped
// with the object. When nginx is not installed, Available() is false and
// Why() says so; tests then skip. Any other failure is a failure.
#pragma once

#include <sys/types.h>

#include <string>

namespace ZubrikServerTest {

class NginxInstance {
public:
    // `setup`: the set-up file; `upstream_port`: the score server's port.
    NginxInstance(const std::string& setup, int upstream_port);
    ~NginxInstance();
    NginxInstance(const NginxInstance&) = delete;
    NginxInstance& operator=(const NginxInstance&) = delete;

    bool Available() const { return !program.empty(); }
    // Why nginx is not available.
    const std::string& Why() const { return why; }
    // Starts nginx; true once it accepts connections (at most 10 s). False
    // with the reason in `error` (the set-up not as expected, nginx
    // refusing it: its log is included).
    bool Start(std::string& error);
    int Port() const { return port; }

private:
    std::string program;
    std::string why;
    std::string setup;
    int upstream_port;
    std::string folder;
    pid_t pid = -1;
    int port = 0;
};

}  // namespace ZubrikServerTest
