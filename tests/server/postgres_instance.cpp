/*
 * Builds a throw-away PostgreSQL cluster in the constructor. It locates initdb and pg_ctl and
 * creates a temporary folder. As root it hands the folder to nobody, and Run then prefixes each
 * tool with runuser. It initialises the cluster, then starts the server listening only on a unix
 * socket inside the folder. Any failing step stops the constructor with a reason in `why`. Uri
 * points a client at that socket folder. The destructor stops the server at once and removes the
 * folder.
 */
#include "tests/server/postgres_instance.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/score_server_process.h"
#include "tests/support/temp_home.h"

namespace ZubrikServerTest {

namespace {

// Both tools must be executable; an empty folder never qualifies.
bool HasClusterTools(const std::string& folder) {
    return !folder.empty() && access((folder + "/initdb").c_str(), X_OK) == 0 &&
           access((folder + "/pg_ctl").c_str(), X_OK) == 0;
}

// The folder of the cluster tools (initdb, pg_ctl): where pg_config says
// the server's programs are, else the first folder of PATH that has them.
// Empty when neither has them.
std::string FindPostgresBin() {
    // Starts at -1, so a run that reports nothing counts as failed.
    int status = -1;
    std::string bindir = KXTest::RunAndCapture({"pg_config", "--bindir"}, status);
    // The tool's output ends in a newline, which would spoil the path.
    while (!bindir.empty() && (bindir.back() == '\n' || bindir.back() == ' '))
        bindir.pop_back();
    if (status == 0 && HasClusterTools(bindir))
        return bindir;
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (HasClusterTools(folder))
            return folder;
    return std::string();
}

}  // namespace

PostgresInstance::PostgresInstance() {
    bin = FindPostgresBin();
    if (bin.empty()) {
        why = "PostgreSQL's cluster tools are not installed (Debian package \"postgresql\")";
        return;
    }
    char pattern[] = "/tmp/zubrik-pg-XXXXXX";
    if (!mkdtemp(pattern)) {
        why = "cannot create a temporary folder";
        return;
    }
    folder = pattern;
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody || chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            why = "running as root and the user \"nobody\" is not usable";
            return;
        }
        as_nobody = true;
    }
    // Trust authentication with superuser "zubrik" lets Uri connect without a password; --no-sync
    // skips flushing to disk.
    if (!Run("initdb", {"-D", folder + "/data", "-A", "trust", "-U", "zubrik", "-E", "UTF8", "--no-locale",
                        "--no-sync"})) {
        why = "initdb failed";
        return;
    }
    // "-w" waits up to 30 s for the server to accept connections. The options passed with "-o" put
    // the socket in the folder and turn off TCP (empty listen_addresses) and fsync ("-F").
    if (!Run("pg_ctl", {"-D", folder + "/data", "-w", "-t", "30", "-l", folder + "/log", "-o",
                        "-k " + folder + " -c listen_addresses= -F -c max_connections=40", "start"})) {
        why = "the PostgreSQL server did not start (see " + folder + "/log)";
        return;
    }
    started = true;
    available = true;
}

// "immediate" stops without a clean shutdown, since the data is thrown away.
PostgresInstance::~PostgresInstance() {
    if (started)
        Run("pg_ctl", {"-D", folder + "/data", "-m", "immediate", "-w", "stop"});
    // After a failure the folder is kept, so the log that `why` names can still be read.
    if (!folder.empty() && available)
        KXTest::RemoveTree(folder);
}

// Success means an exit status of 0; the captured output is dropped.
bool PostgresInstance::Run(const std::string& tool, const std::vector<std::string>& args) {
    std::vector<std::string> argv;
    if (as_nobody)
        argv = {"runuser", "-u", "nobody", "--"};
    argv.push_back(bin + "/" + tool);
    argv.insert(argv.end(), args.begin(), args.end());
    int status = -1;
    KXTest::RunAndCapture(argv, status);
    return status == 0;
}

// A host that is a path makes libpq connect over the unix socket in that folder.
std::string PostgresInstance::Uri() const { return "postgresql:///postgres?host=" + folder + "&user=zubrik"; }

}  // namespace ZubrikServerTest
