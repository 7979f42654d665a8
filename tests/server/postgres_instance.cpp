#include "tests/server/postgres_instance.h"

#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/score_server_process.h"
#include "tests/support/temp_home.h"

namespace ZubrikServerTest {

namespace {

// The newest installed cluster tools, e.g. /usr/lib/postgresql/15/bin.
std::string FindPostgresBin() {
    std::string best;
    int best_version = 0;
    DIR* dir = opendir("/usr/lib/postgresql");
    if (!dir)
        return best;
    while (dirent* e = readdir(dir)) {
        const int version = std::atoi(e->d_name);
        const std::string candidate = std::string("/usr/lib/postgresql/") + e->d_name + "/bin";
        if (version > best_version && access((candidate + "/initdb").c_str(), X_OK) == 0) {
            best_version = version;
            best = candidate;
        }
    }
    closedir(dir);
    return best;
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
    if (!Run("initdb", {"-D", folder + "/data", "-A", "trust", "-U", "zubrik", "-E", "UTF8", "--no-locale",
                        "--no-sync"})) {
        why = "initdb failed";
        return;
    }
    if (!Run("pg_ctl", {"-D", folder + "/data", "-w", "-t", "30", "-l", folder + "/log", "-o",
                        "-k " + folder + " -c listen_addresses= -F -c max_connections=40", "start"})) {
        why = "the PostgreSQL server did not start (see " + folder + "/log)";
        return;
    }
    started = true;
    available = true;
}

PostgresInstance::~PostgresInstance() {
    if (started)
        Run("pg_ctl", {"-D", folder + "/data", "-m", "immediate", "-w", "stop"});
    if (!folder.empty() && available)
        KXTest::RemoveTree(folder);
}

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

std::string PostgresInstance::Uri() const { return "postgresql:///postgres?host=" + folder + "&user=zubrik"; }

}  // namespace ZubrikServerTest
