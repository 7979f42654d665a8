/*
 * Checks the URL helpers: splitting a URL into host, path and query, splitting a host into name
 * and port, and percent encoding and decoding. Each test runs a table of inputs through one
 * function and compares every output. DecomposeURL accepts null output pointers. PercentDecode is
 * given an explicit length rather than relying on the terminator.
 */
#include "engine/online/url.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using KX::TString;

struct SplitCase {
    const char* url;
    bool ok;
    const char* host;
    const char* path;
    const char* query;
};

TEST(DecomposeURL, SplitsHostPathAndQuery) {
    const SplitCase cases[] = {
        {"http://scores.example.org/dir/page.php?a=1&b=2", true, "scores.example.org", "/dir/page.php", "a=1&b=2"},
        {"https://scores.example.org/dir/page.php?a=1&b=2", true, "scores.example.org", "/dir/page.php", "a=1&b=2"},
        {"scores.example.org/dir/page.php?a=1&b=2", true, "scores.example.org", "/dir/page.php", "a=1&b=2"},
        {"http://host:8080/x", true, "host:8080", "/x", ""},
        {"http://host", true, "host", "", ""},
        // The query starts at the first "?", with or without a path before it.
        {"http://host?q", true, "host", "", "q"},
        {"http://host?x=1", true, "host", "", "x=1"},
        {"https://host:8443?x=1&y=/z", true, "host:8443", "", "x=1&y=/z"},
        {"host?a=/b?c", true, "host", "", "a=/b?c"},
        {"http://host/?x=1", true, "host", "/", "x=1"},
        {"http://host/p?", true, "host", "/p", ""},
        {"http/path://x", true, "http", "/path://x", ""},
        {"httpd.local/a?b?c", true, "httpd.local", "/a", "b?c"},
        {"", false, "", "", ""},
    };
    for (const SplitCase& c : cases) {
        // Seeded with "-" so that a call which succeeds but leaves an output unwritten fails the
        // expectations of an empty string.
        TString host("-"), path("-"), query("-");
        EXPECT_EQ(c.ok, KX::DecomposeURL(c.url, &host, &path, &query)) << c.url;
        if (!c.ok)
            continue;
        EXPECT_STREQ(c.host, host.c_str()) << c.url;
        EXPECT_STREQ(c.path, path.c_str()) << c.url;
        EXPECT_STREQ(c.query, query.c_str()) << c.url;
    }
    // A null URL fails; with a valid URL every output pointer may be null and is then skipped.
    EXPECT_FALSE(KX::DecomposeURL(nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(KX::DecomposeURL("http://h/p", nullptr, nullptr, nullptr));
}

TEST(SplitHostPort, HonoursPortsAndRejectsBadOnes) {
    const struct {
        const char* host;
        bool ok;
        const char* name;
        unsigned port;
    } cases[] = {
        {"example.org", true, "example.org", 80},   {"example.org:8080", true, "example.org", 8080},
        {"[::1]:443", true, "::1", 443},            {"[::1]", true, "::1", 80},
        {"h:0", false, "", 0},                       {"h:65536", false, "", 0},
        {"h:", false, "", 0},                        {":80", false, "", 0},
        {"h:8x", false, "", 0},                      {"[::1", false, "", 0},
    };
    for (const auto& c : cases) {
        TString name;
        unsigned port = 0;
        // 80 is the port used when none is given. Ports 0 and above 65535, an empty or non-digit
        // port, an empty name and an unclosed bracket all fail. Brackets around an IPv6 address
        // are removed from the name.
        EXPECT_EQ(c.ok, KX::SplitHostPort(TString(c.host), name, port, 80)) << c.host;
        if (c.ok) {
            EXPECT_STREQ(c.name, name.c_str()) << c.host;
            EXPECT_EQ(c.port, port) << c.host;
        }
    }
}

TEST(PercentEncoding, RoundTripsEveryByteAndRejectsBadEscapes) {
    // Every byte value except 0, which would end the string early: 255 bytes, then the terminator
    // at index 255.
    char all[256];
    for (int i = 1; i < 256; ++i)
        all[i - 1] = static_cast<char>(i);
    all[255] = '\0';
    TString encoded;
    KX::AppendPercentEncoded(encoded, all);
    // The encoder escapes every character that separates URL or query parts, including '+',
    // because the decoder reads '+' as a space.
    EXPECT_EQ(nullptr, std::strpbrk(encoded.c_str(), "&=?# +/"));
    TString decoded;
    ASSERT_TRUE(KX::PercentDecode(encoded.c_str(), encoded.Length(), decoded));
    EXPECT_STREQ(all, decoded.c_str());

    EXPECT_TRUE(KX::PercentDecode("a+b%41", 6, decoded));
    EXPECT_STREQ("a bA", decoded.c_str());
    // An escape needs two hex digits after '%'. "%00" is refused as well, since it would put a NUL
    // byte inside the decoded string.
    for (const char* bad : {"%", "%4", "%4g", "%00", "ab%"})
        EXPECT_FALSE(KX::PercentDecode(bad, static_cast<unsigned>(std::strlen(bad)), decoded)) << bad;
}

}  // namespace
