#include "tests/support/system_font.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

extern char** environ;

namespace KXTest {

namespace {

// Runs `argv` (argv[0] searched in PATH) and returns what it wrote on its
// standard output; "" when it cannot be started or does not exit with 0.
std::string Output(const char* const* argv) {
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buffer[512];
    ssize_t n;
    while (started == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    if (started != 0)
        return "";
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "";
    return out;
}

}  // namespace

std::string SystemFontFile(const char* family) {
    // One answer "family\nfile": fc-match falls back to another family when
    // the wanted one is not installed, and that is no match here.
    const char* const argv[] = {"fc-match", "-f", "%{family[0]}\n%{file}", family, nullptr};
    const std::string out = Output(argv);
    const size_t line_end = out.find('\n');
    if (line_end == std::string::npos || out.compare(0, line_end, family) != 0)
        return "";
    return out.substr(line_end + 1);
}

std::vector<unsigned char> SystemFontBytes(const char* family) {
    const std::string path = SystemFontFile(family);
    if (path.empty())
        return {};
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace KXTest
