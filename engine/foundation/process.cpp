#include "engine/foundation/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

extern char** environ;

namespace KX {

namespace {

bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Waits for `pid`, retrying when a signal interrupts; false when the child
// could not be waited for.
bool WaitForChild(pid_t pid, int& status) {
    for (;;) {
        if (waitpid(pid, &status, 0) == pid)
            return true;
        if (errno != EINTR)
            return false;
    }
}

void* ReapChild(void* pid_as_pointer) {
    int status = 0;
    WaitForChild(static_cast<pid_t>(reinterpret_cast<intptr_t>(pid_as_pointer)), status);
    return nullptr;
}

void AddArgument(Array<TString*, DeletePolicy_Delete>& args, const TString& argument) {
    TString* copy = new TString(argument);
    if (!args.Add(copy))
        delete copy;
}

// Spawns argv with standard input from /dev/null and, with `discard_output`,
// standard output and error to /dev/null. Returns the child's id, or -1.
pid_t Spawn(const char* const* argv, bool discard_output) {
    if (!argv || !argv[0] || !argv[0][0])
        return -1;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    bool ready = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0;
    if (ready && discard_output) {
        ready = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
                posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO) == 0;
    }
    pid_t pid = -1;
    // posix_spawnp takes the vector as char* const*; it never writes to it.
    if (ready && posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

void SplitCommandLine(const char* command, Array<TString*, DeletePolicy_Delete>& args) {
    if (!command)
        return;
    TString current;
    bool in_argument = false;
    bool quoted = false;
    for (const char* p = command; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            in_argument = true;
        } else if (!quoted && IsSeparator(*p)) {
            if (in_argument) {
                AddArgument(args, current);
                current.Clear();
                in_argument = false;
            }
        } else {
            current += *p;
            in_argument = true;
        }
    }
    if (in_argument)
        AddArgument(args, current);
}

bool RunProgramAndWait(const char* const* argv) {
    const pid_t pid = Spawn(argv, true);
    if (pid < 0)
        return false;
    int status = 0;
    return WaitForChild(pid, status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool StartProgramDetached(const char* const* argv, bool discard_output) {
    const pid_t pid = Spawn(argv, discard_output);
    if (pid < 0)
        return false;
    // A small detached thread waits for the child so that it does not stay a
    // zombie; it does nothing else and ends with the child. Should no thread
    // be available, the child is still running as asked and stays a zombie
    // after it ends until this program exits.
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t reaper;
        pthread_create(&reaper, &attributes, ReapChild, reinterpret_cast<void*>(static_cast<intptr_t>(pid)));
        pthread_attr_destroy(&attributes);
    }
    return true;
}

bool ExecuteCommand(const char* command, bool show_console) {
    if (!command || !*command)
        return false;
    Array<TString*, DeletePolicy_Delete> args;
    SplitCommandLine(command, args);
    if (args.Count() == 0)
        return false;
    Array<const char*> argv;
    for (const TString* arg : args)
        argv.Add(arg->c_str());
    argv.Add(nullptr);
    if (argv.Count() != args.Count() + 1)
        return false;
    return show_console ? StartProgramDetached(argv.buffer, false) : RunProgramAndWait(argv.buffer);
}

void OpenURL(const char* url) {
    if (!url || !*url || *url == '-')
        return;
    const char* argv[] = {"xdg-open", url, nullptr};
    StartProgramDetached(argv, true);
}

}  // namespace KX
