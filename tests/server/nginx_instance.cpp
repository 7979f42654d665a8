/*
 * Runs a private nginx for tests. The constructor only locates the program. Start builds a
 * temporary folder, copies the project's site set-up into it with the listen and upstream
 * addresses rewritten, writes a top-level configuration that keeps every path inside that folder,
 * forks nginx in the foreground, and polls until its port accepts connections. Port is meaningful
 * only after a successful Start. The destructor stops the child it forked and deletes the folder.
 */
#include "tests/server/nginx_instance.h"

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/server/raw_http.h"
#include "tests/support/temp_home.h"

namespace ZubrikServerTest {

namespace {

// nginx on the PATH, else in the system's program folders (an ordinary
// user's PATH often leaves those out).
std::string FindNginx() {
    // PATH comes first; the two system folders are appended. With no PATH the leading empty entry
    // is skipped, and only those two are searched.
    const char* path = std::getenv("PATH");
    std::string folders = std::string(path ? path : "") + ":/usr/sbin:/sbin";
    std::stringstream in(folders);
    std::string folder;
    // The first folder holding an executable nginx wins.
    while (std::getline(in, folder, ':'))
        if (!folder.empty() && access((folder + "/nginx").c_str(), X_OK) == 0)
            return folder + "/nginx";
    return std::string();
}

// A loopback port that was free a moment ago.
int FreePort() {
    // Binding to port 0 lets the kernel choose a free port; 0 is returned if socket, bind or
    // getsockname fails.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// Replaces only the first occurrence; false when the text is absent, which Start reports as an
// unexpected set-up.
bool Replace(std::string& text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    if (at == std::string::npos)
        return false;
    text.replace(at, what.size(), with);
    return true;
}

// Gives an empty string when the file cannot be read.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// `why` is filled only when no program was found, matching Available().
NginxInstance::NginxInstance(const std::string& setup_file, int upstream)
    : program(FindNginx()), setup(setup_file), upstream_port(upstream) {
    if (program.empty())
        why = "nginx is not installed (Debian package \"nginx\")";
}

// SIGTERM first, then up to 500 polls of 10 ms (five seconds) for the child to exit; if it has
// not, SIGKILL and a blocking wait, so the child is always reaped.
NginxInstance::~NginxInstance() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    // Empty unless Start got as far as creating the folder.
    if (!folder.empty())
        KXTest::RemoveTree(folder);
}

bool NginxInstance::Start(std::string& error) {
    // mkdtemp rewrites the X's in place, so `pattern` then holds the new folder's name.
    char pattern[] = "/tmp/zubrik-nginx-XXXXXX";
    if (!mkdtemp(pattern)) {
        error = "cannot create a temporary folder";
        return false;
    }
    folder = pattern;
    // The port must be known before the set-up is rewritten, because it goes into the listen line.
    port = FreePort();
    std::string site = ReadFile(setup);
    // Both placeholders must be present; if the first is missing the second is not tried, and
    // Start fails before writing anything.
    if (!Replace(site, "listen 80;", "listen 127.0.0.1:" + std::to_string(port) + ";") ||
        !Replace(site, "server 127.0.0.1:8080;", "server 127.0.0.1:" + std::to_string(upstream_port) + ";")) {
        error = setup + " no longer has \"listen 80;\" and \"server 127.0.0.1:8080;\"";
        return false;
    }
    // "daemon off" keeps nginx as the forked child, so `pid` is nginx itself. The pid file, the
    // error log and every temporary path point into the folder, so no system location is needed.
    std::ofstream(folder + "/zubrik-scores.conf") << site;
    std::ofstream(folder + "/nginx.conf")
        << "daemon off;\nworker_processes 1;\npid " << folder << "/nginx.pid;\nerror_log " << folder
        << "/error.log warn;\nevents { worker_connections 256; }\nhttp {\n  access_log off;\n"
        << "  client_body_temp_path " << folder << "/body;\n  proxy_temp_path " << folder << "/proxy;\n"
        << "  fastcgi_temp_path " << folder << "/fastcgi;\n  uwsgi_temp_path " << folder << "/uwsgi;\n"
        << "  scgi_temp_path " << folder << "/scgi;\n  include " << folder << "/zubrik-scores.conf;\n}\n";
    // As root, nginx runs as nobody, and the folder is handed to that user so it can write its
    // logs and temporary files there.
    const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
    if (geteuid() == 0 && (!nobody || chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)) {
        error = "running as root and the user \"nobody\" is not usable";
        return false;
    }
    // "-p" sets the prefix, "-c" the configuration and "-e" the early error log, which is used
    // before the configuration is read.
    const std::vector<std::string> args = {program, "-p", folder + "/", "-c", folder + "/nginx.conf",
                                           "-e", folder + "/error.log"};
    // argv is built before fork, so the child only calls async-signal-safe functions.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // O_CLOEXEC closes this descriptor at exec, while the dup2 copies on 0 and 1 stay open; stderr
    // is left alone.
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        // setgroups, then setgid, then setuid: once the user id is dropped, the groups can no
        // longer be changed. Exit codes 126 and 127 separate a failed drop from a failed exec.
        if (nobody && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0))
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(null_fd);
    // Ten seconds in all for nginx to start listening.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid > 0 && std::chrono::steady_clock::now() < end) {
        // Connects from any source address with one-second timeouts; a connection that succeeds
        // means nginx is ready.
        const int fd = Connect(port, "", 1);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        int status = 0;
        // If the child has exited, `pid = -1` ends the loop and keeps the destructor from
        // signalling a process that has already been reaped.
        if (waitpid(pid, &status, WNOHANG) == pid)
            pid = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Reached when nginx exited or the deadline passed; its own log usually says why.
    error = "nginx did not start: " + ReadFile(folder + "/error.log");
    return false;
}

}  // namespace ZubrikServerTest
