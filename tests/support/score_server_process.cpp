/*
 * Runs the score server as a child process whose output goes to files in `folder`. Start waits for
 * the server to write its port to a port file, and Stop ends it with SIGTERM. RunAndCapture spawns
 * any command and collects its standard output through a pipe. `pid` and `port` are shared by
 * Start, Stop, Pid and Endpoint, and Start calls Stop first, so a second Start replaces a running
 * server.
 */
#include "tests/support/score_server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace KXTest {

namespace {

// The returned pointers point into the buffers of `args`, so `args` must outlive `argv` and stay
// unchanged while it is used. The vector ends with the null that posix_spawn expects.
std::vector<char*> ArgvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

ScoreServerProcess::ScoreServerProcess(std::string p, std::string f) : program(std::move(p)), folder(std::move(f)) {}

ScoreServerProcess::~ScoreServerProcess() { Stop(); }

bool ScoreServerProcess::Start(const std::vector<std::string>& extra, int wanted_port) {
    Stop();
    const std::string port_file = folder + "/server.port";
    // Removes a stale port file, so a port written by an earlier run is not read as this one's.
    unlink(port_file.c_str());
    std::vector<std::string> args = {program, "--listen", "127.0.0.1:" + std::to_string(wanted_port), "--port-file",
                                     port_file};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv = ArgvOf(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr go to server.log and server.err, appended across starts.
    posix_spawn_file_actions_addopen(&actions, 1, (folder + "/server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, (folder + "/server.err").c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid = -1;
        return false;
    }
    // Polls every 10 ms for up to 10 s. A child that exits early ends the wait at once with false;
    // on timeout, Stop terminates it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(port_file);
        if (in >> port && port > 0)
            return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Stop();
    return false;
}

int ScoreServerProcess::Stop() {
    if (pid <= 0)
        return -1;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    // A server ended by a signal rather than a normal exit gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ScoreServerProcess::Endpoint() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

std::string ScoreServerProcess::Log() const {
    std::ifstream in(folder + "/server.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string RunAndCapture(const std::vector<std::string>& command, int& status) {
    status = -1;
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child except the write end, which is duplicated
    // onto its stdout.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::string();
    std::vector<std::string> args = command;
    std::vector<char*> argv = ArgvOf(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t child = -1;
    const int rc = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, so read sees end of file once the child has closed its
    // stdout.
    close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<size_t>(n));
        int s = 0;
        waitpid(child, &s, 0);
        status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    }
    close(fds[0]);
    return out;
}

}  // namespace KXTest
