// The online services' HTTP transport: one GET that brings back a body.
//
// KX::Comunication_HTTP::Get fetches a URL with libcurl (http and https,
// certificates checked, IPv4 and IPv6, a port in the host honoured, proxies
// from the environment, at most five redirects). The status line, the header
// lines of the final response and the decoded body are kept in `response`,
// which GetNextHeaderLine and GetHttpResultCode parse. A request succeeds
// only with status 200 and a body of at least one byte; every other outcome
// (unresolvable host, refused connection, TLS or certificate failure, a
// time-out, another status, an empty body) is false with an empty result.
//
// Requests block the calling thread until they end or time out, so the game
// makes them on the worker of online_requests.h, never on the main thread.
// Objects are independent; several threads may each use their own. An object
// keeps its connection open after a request (HTTP keep-alive, and for https
// the TLS session) so that its next request to the same server skips the
// connection set-up; a connection the server closed meanwhile is replaced
// without the request failing. CloseConnection or destroying the object
// closes it: a client that goes quiet should, since a server may keep a
// worker waiting on an open connection.
#pragma once

#include <atomic>
#include <memory>

#include "engine/foundation/tstring.h"
#include "engine/foundation/types.h"

namespace KX {

// Time-outs of a request, in seconds.
constexpr double kDefaultTimeoutSeconds = 5.0;
constexpr double kMinTimeoutSeconds = 0.1;
constexpr double kMaxTimeoutSeconds = 60.0;
// How often a running request looks at its cancel flag, in seconds.
constexpr double kCancelPollSeconds = 0.05;

// The time-out a request uses when asked for `seconds`: the default for 0,
// less, or not a number; otherwise `seconds` within kMinTimeoutSeconds and
// kMaxTimeoutSeconds.
double EffectiveTimeoutSeconds(double seconds);
// The time-out a setting's text asks for ("2.5"), bounded as above; the
// default when the text is no number.
double TimeoutFromText(const char* text);

// Whether `path` names a certificate file a request can use: a regular file
// that can be opened (without waiting, so a FIFO cannot block). False with
// the reason in a few words otherwise.
bool CheckCertificateFile(const char* path, TString& why);

// "Name/version" of the running program from the identity its entry gave
// (KX::PathBuilder), "Name" without a version, empty without a name. Main
// thread only.
TString ProgramUserAgent();

// How a request is made. The defaults suit the game; the score services
// take them from their settings.
struct HttpOptions {
    // Connecting, and the whole request from start to end, in seconds each;
    // bounded by EffectiveTimeoutSeconds.
    double timeout_seconds = kDefaultTimeoutSeconds;
    // A file of trusted certificates (PEM) used in place of the system's;
    // empty = the system's store. Anything but a readable regular file makes
    // the request fail.
    TString ca_file;
    // The User-Agent header; empty = none.
    TString user_agent;
    // When set, the request ends as a failure soon after this becomes true.
    // Must outlive the request.
    const std::atomic<bool>* cancel = nullptr;
};

class Comunication_HTTP {
public:
    Comunication_HTTP();
    virtual ~Comunication_HTTP();
    Comunication_HTTP(const Comunication_HTTP&) = delete;
    Comunication_HTTP& operator=(const Comunication_HTTP&) = delete;

    // Fetches `url` (see the top of this header). `result` is emptied first
    // and on success holds the body up to its first NUL byte.
    bool Get(const char* url, TString& result);

    // Closes the connection kept from the last request, if any; the next
    // request opens a new one.
    void CloseConnection();

    // Parses the next line of `response` from `parse_position`. The first
    // " " or ":" ends the line's name: `name_hash` is its hash (1 when that
    // would be 0), one space after the separator is skipped, and `text` is
    // the rest up to the carriage return; true. A line without a separator
    // (the empty line ending the header) gives `text` = the whole line and
    // false; so does the end of the response or a NUL byte (text empty).
    // The position moves past the line and its line feed.
    bool GetNextHeaderLine(u32& name_hash, TString& text);

    // The first status of `response` other than 100, read from its start
    // (100 when there is none): a line's leading digits, 0 when it has more
    // than three. Leaves parse_position after the status line.
    int GetHttpResultCode();

    HttpOptions options;
    // Status line and header lines of the last response (each ending in
    // "\r\n"), the empty line, then its body.
    TString response;
    u32 parse_position = 0;
    // The value text of the line last parsed.
    TString line;

private:
    // The transport's handle with its open connections; made by the first
    // request.
    struct Connection;
    std::unique_ptr<Connection> connection;
};

// One request and its result.
class WebAccess : public Comunication_HTTP {
public:
    // Forgets the previous result; false for a null URL; otherwise Get(url,
    // body), and on success `succeeded` becomes 1.
    bool Open(const char* url);
    // 1 after a successful Open, else 0.
    int Read() const { return succeeded; }
    // string = the body of the last successful request.
    void GetBufferAsString(TString& string) const { string = body; }

    TString body;
    int succeeded = 0;
};

// The process-wide availability flag: -1 not yet determined, 1 available,
// 0 not available. Layout conditions and data-file sections ask for it.
extern int is_internet_available;

// Sets an undetermined flag to 1 (no probe is made) and tells whether it is
// 1. `host` is not used.
bool IsInternetAvailable(const char* host);
// The flag becomes undetermined again (on every wake-up).
void ResetInternetAvailableStatus();
// Always true.
bool IsReachable(const char* host);
// Prepares the transport library; safe to call any number of times and from
// any thread. Get calls it itself.
void InitInternet();

}  // namespace KX
