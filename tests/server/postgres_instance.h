// Test support: a throw-away PostgreSQL server in a temporary folder.
//
// Uses the cluster tools of the installed PostgreSQL (found through
// "pg_config --bindir", else the PATH; Debian: package "postgresql"). The cluster runs
// as an unprivileged user ("nobody" when the tests run as root, since
// PostgreSQL refuses to run as root), listens only on a unix socket in the
// folder, and is stopped and deleted with the object. When it cannot start
// (no tools, no such user), Available() is false and Why() says why; tests
// then skip with that message.
#pragma once

#include <string>
#include <vector>

namespace ZubrikServerTest {

class PostgresInstance {
public:
    PostgresInstance();
    ~PostgresInstance();
    PostgresInstance(const PostgresInstance&) = delete;
    PostgresInstance& operator=(const PostgresInstance&) = delete;

    bool Available() const { return available; }
    const std::string& Why() const { return why; }
    // A libpq connection URI of the cluster's "postgres" database.
    std::string Uri() const;

private:
    bool Run(const std::string& tool, const std::vector<std::string>& args);

    std::string bin;
    std::string folder;
    bool as_nobody = false;
    bool available = false;
    bool started = false;
    std::string why;
};

}  // namespace ZubrikServerTest
