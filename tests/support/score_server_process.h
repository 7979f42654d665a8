// Test support: runs zubrik-score-server as a child process on a loopback
// port for the length of a test.
//
// The server is started from an argument vector (no shell) with
// "--listen 127.0.0.1:PORT" (PORT 0 = any free port) and "--port-file";
// Start waits until the port file appears. Stop sends SIGTERM and waits for
// the exit status; the destructor stops a running server, so no test leaves
// one behind.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace KXTest {

class ScoreServerProcess {
public:
    // `program`: path of zubrik-score-server; `folder`: a private folder for
    // the port file and the server's log.
    ScoreServerProcess(std::string program, std::string folder);
    ~ScoreServerProcess();
    ScoreServerProcess(const ScoreServerProcess&) = delete;
    ScoreServerProcess& operator=(const ScoreServerProcess&) = delete;

    // Starts the server with `args` added; true once it listens (at most
    // 10 s). `port` 0 picks a free port.
    bool Start(const std::vector<std::string>& args, int port = 0);
    // SIGTERM and wait; the server's exit status (-1 when it was not running
    // or did not exit normally).
    int Stop();
    int Port() const { return port; }
    // The server's process id; -1 when it is not running.
    pid_t Pid() const { return pid; }
    // "http://127.0.0.1:PORT/".
    std::string Endpoint() const;
    // Everything the server wrote to its standard output (the access log).
    std::string Log() const;

private:
    std::string program;
    std::string folder;
    pid_t pid = -1;
    int port = 0;
};

// Runs `argv` to its end (no shell) and returns its standard output; `status`
// gets the exit status (-1 when it could not run).
std::string RunAndCapture(const std::vector<std::string>& argv, int& status);

}  // namespace KXTest
