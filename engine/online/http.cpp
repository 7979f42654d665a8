#include "engine/online/http.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/foundation/hash.h"
#include "engine/foundation/path_builder.h"
#include "engine/online/url.h"

namespace KX {

int is_internet_available = -1;

namespace {

constexpr long kMaxRedirects = 5;
// A score table or a version number is a few kilobytes; anything far larger
// is no answer of the services and is cut off.
constexpr size_t kMaxResponseBytes = 4u << 20;
// A certificate bundle is a few hundred kilobytes.
constexpr size_t kMaxCertificateFileBytes = 16u << 20;
// An HTTP status has three digits.
constexpr int kStatusDigits = 3;

struct Transfer {
    std::string headers;
    std::string body;
    bool too_large = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    Transfer* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Every response of a redirect chain starts with its status line; only the
    // final response is kept.
    if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0)
        t->headers.clear();
    t->headers.append(data, n);
    return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    Transfer* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body.size() + n > kMaxResponseBytes) {
        t->too_large = true;
        return 0;  // ends the transfer with an error
    }
    t->body.append(data, n);
    return n;
}

// Opens `path` for reading without waiting (a FIFO would block a plain
// open) and checks that it is a regular file; -1 with `why` otherwise.
int OpenRegularFile(const char* path, TString& why) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat status;
    if (fstat(fd, &status) != 0) {
        why = std::strerror(errno);
        close(fd);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        why = S_ISDIR(status.st_mode) ? "it is a folder" : "it is not a regular file";
        close(fd);
        return -1;
    }
    return fd;
}

// The whole certificate file, read without ever blocking on it.
bool ReadCertificateFile(const char* path, std::string& out) {
    TString why;
    const int fd = OpenRegularFile(path, why);
    if (fd < 0)
        return false;
    out.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || out.size() + static_cast<size_t>(n) > kMaxCertificateFileBytes) {
            close(fd);
            return n == 0 && !out.empty();
        }
        out.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

double EffectiveTimeoutSeconds(double seconds) {
    if (!(seconds > 0.0))  // also not a number
        return kDefaultTimeoutSeconds;
    if (seconds < kMinTimeoutSeconds)
        return kMinTimeoutSeconds;
    return seconds > kMaxTimeoutSeconds ? kMaxTimeoutSeconds : seconds;
}

double TimeoutFromText(const char* text) {
    if (!text)
        return kDefaultTimeoutSeconds;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end == text ? kDefaultTimeoutSeconds : EffectiveTimeoutSeconds(value);
}

bool CheckCertificateFile(const char* path, TString& why) {
    const int fd = OpenRegularFile(path ? path : "", why);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

TString ProgramUserAgent() {
    const PathBuilder* paths = PathBuilder::Access();
    TString agent(paths->ApplicationName());
    if (!agent.IsEmpty() && !paths->ApplicationVersion().IsEmpty()) {
        agent += "/";
        agent += paths->ApplicationVersion();
    }
    return agent;
}

struct Comunication_HTTP::Connection {
    CURLM* multi = nullptr;
    CURL* curl = nullptr;
    ~Connection() {
        if (curl)
            curl_easy_cleanup(curl);
        if (multi)
            curl_multi_cleanup(multi);
    }
    // Runs the transfer set up on `curl` to its end, or until `cancel`
    // becomes true (CURLE_ABORTED_BY_CALLBACK then).
    CURLcode Perform(const std::atomic<bool>* cancel);
};

CURLcode Comunication_HTTP::Connection::Perform(const std::atomic<bool>* cancel) {
    if (curl_multi_add_handle(multi, curl) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode code = CURLE_OK;
    bool done = false;
    const int poll_ms = static_cast<int>(kCancelPollSeconds * 1000.0);
    while (!done) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
                code = message->data.result;
                done = true;
            }
        }
        if (done)
            break;
        if (cancel && cancel->load()) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, poll_ms, nullptr);
    }
    curl_multi_remove_handle(multi, curl);
    return code;
}

Comunication_HTTP::Comunication_HTTP() = default;
Comunication_HTTP::~Comunication_HTTP() = default;

void Comunication_HTTP::CloseConnection() { connection.reset(); }

void InitInternet() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool Comunication_HTTP::Get(const char* url, TString& result) {
    result.Clear();
    response.Clear();
    parse_position = 0;
    TString host;
    if (!url || !DecomposeURL(url, &host, nullptr, nullptr) || host.IsEmpty())
        return false;
    InitInternet();
    // One handle per object: its connection cache keeps the last connection
    // open for the next request. Reset clears the options of the previous
    // request but keeps the connections and the TLS session.
    if (!connection)
        connection.reset(new Connection);
    if (!connection->multi)
        connection->multi = curl_multi_init();
    if (connection->curl)
        curl_easy_reset(connection->curl);
    else
        connection->curl = curl_easy_init();
    CURL* curl = connection->curl;
    if (!curl || !connection->multi)
        return false;
    // The certificates are handed over in memory: the library would open the
    // file itself, and a FIFO there would block the request for good.
    std::string certificates;
    if (!options.ca_file.IsEmpty() && !ReadCertificateFile(options.ca_file.c_str(), certificates))
        return false;
    const long timeout_ms = static_cast<long>(EffectiveTimeoutSeconds(options.timeout_seconds) * 1000.0);
    Transfer transfer;
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!certificates.empty()) {
        curl_blob blob;
        blob.data = &certificates[0];
        blob.len = certificates.size();
        blob.flags = CURL_BLOB_COPY;
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    if (!options.user_agent.IsEmpty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, options.user_agent.c_str());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    const CURLcode code = connection->Perform(options.cancel);

    response.Set(transfer.headers.data(), static_cast<u32>(transfer.headers.size()));
    response.Append(transfer.body.data(), static_cast<u32>(transfer.body.size()));
    if (code != CURLE_OK || transfer.too_large)
        return false;
    if (GetHttpResultCode() != 200)
        return false;
    // The body up to its first NUL byte.
    const size_t length = std::strlen(transfer.body.c_str());
    if (length == 0)
        return false;
    result.Set(transfer.body.data(), static_cast<u32>(length));
    return true;
}

bool Comunication_HTTP::GetNextHeaderLine(u32& name_hash, TString& text) {
    text.Clear();
    const char* data = response.c_str();
    const u32 size = response.Length();
    if (parse_position >= size || data[parse_position] == '\0')
        return false;
    const u32 start = parse_position;
    u32 value_start = 0;
    bool named = false;
    u32 p = start;
    while (p < size && data[p] != '\0' && data[p] != '\r' && data[p] != '\n') {
        if (!named && (data[p] == ' ' || data[p] == ':')) {
            named = true;
            u32 hash = GenerateHashFromString(data + start, p - start);
            name_hash = hash ? hash : 1;
            value_start = p + 1;
            if (data[p] == ':' && value_start < size && data[value_start] == ' ')
                ++value_start;
        }
        ++p;
    }
    const u32 end = p;
    if (p < size && data[p] == '\r')
        ++p;
    if (p < size && data[p] == '\n')
        ++p;
    parse_position = p;
    if (named) {
        if (value_start > end)
            value_start = end;
        text.Set(data + value_start, end - value_start);
        return true;
    }
    text.Set(data + start, end - start);
    return false;
}

int Comunication_HTTP::GetHttpResultCode() {
    parse_position = 0;
    u32 hash = 0;
    int status = 100;
    while (GetNextHeaderLine(hash, line)) {
        // The value's leading digits; more than a status has is no status
        // (0), and a long number cannot overflow.
        status = 0;
        int digits = 0;
        for (const char* p = line.c_str(); *p >= '0' && *p <= '9'; ++p) {
            if (++digits > kStatusDigits) {
                status = 0;
                break;
            }
            status = status * 10 + (*p - '0');
        }
        if (status != 100)
            return status;
    }
    return 100;
}

bool WebAccess::Open(const char* url) {
    body.Clear();
    succeeded = 0;
    if (!url)
        return false;
    if (!Get(url, body))
        return false;
    succeeded = 1;
    return true;
}

bool IsInternetAvailable(const char* host) {
    (void)host;
    if (is_internet_available < 0)
        is_internet_available = 1;
    return is_internet_available == 1;
}

void ResetInternetAvailableStatus() { is_internet_available = -1; }

bool IsReachable(const char* host) {
    (void)host;
    return true;
}

}  // namespace KX
