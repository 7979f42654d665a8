/*
 * Serves HTTP(S) through libmicrohttpd and passes each complete GET or HEAD request to the
 * handler. Start builds a ConnectionGuard and starts the daemon with four callbacks: Admit filters
 * accepted sockets, OnConnection registers and unregisters connections with the guard, OnRequest
 * creates a RequestState and queues the reply built by Answer and Respond, and OnCompleted logs
 * the request and frees its state. A watchdog thread asks the guard every kDeadlineCheck to shut
 * down connections past their deadline. The `stopping` and `in_flight` atomics are shared between
 * the daemon threads and Stop, which waits on `in_flight` before stopping the daemon.
 */
#include "server/http_front.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "server/connection_guard.h"

namespace ZubrikServer {

namespace {

using Clock = std::chrono::steady_clock;

// How often the deadlines are checked.
constexpr std::chrono::milliseconds kDeadlineCheck{200};

// The state of one request, from its handler's first call to its end.
struct RequestState {
    // Set when the headers first arrive, so the logged duration runs from then until OnCompleted.
    Clock::time_point start = Clock::now();
    std::string method;
    Endpoint endpoint = Endpoint::Unknown;
    std::string command;
    // Stays 0, with an empty command, when the request ends before Answer runs, for example when a
    // GET's connection drops after its headers.
    int status = 0;
    // Makes later calls with the same state return MHD_YES without queuing a second reply.
    bool answered = false;
};

std::string AddressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address && address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address && address->sa_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        // An IPv4 client of a socket listening on "::" is the IPv4 address.
        if (IN6_IS_ADDR_V4MAPPED(&v6))
            inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &v6, text, sizeof text);
    }
    return text;
}

// Returns empty text when the library has no client address for the connection.
std::string PeerOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return info ? AddressText(info->client_addr) : std::string();
}

// A null key or value is stored as empty text.
MHD_Result CollectParam(void* cls, MHD_ValueKind, const char* key, const char* value) {
    static_cast<QueryParams*>(cls)->emplace(key ? key : "", value ? value : "");
    return MHD_YES;
}

// Matches the header name without regard to case and collects every such header line in the order
// the library reports them.
MHD_Result CollectForwarded(void* cls, MHD_ValueKind, const char* key, const char* value) {
    if (key && value && strcasecmp(key, "X-Forwarded-For") == 0)
        static_cast<std::vector<std::string>*>(cls)->push_back(value);
    return MHD_YES;
}

Reply PlainReply(int status, const char* text) {
    Reply r;
    r.status = status;
    r.content_type = "text/plain; charset=utf-8";
    r.body = std::string(text) + "\n";
    // "-" marks replies made by the front itself rather than by the handler.
    r.command = "-";
    return r;
}

}  // namespace

struct HttpFront::Impl {
    FrontOptions options;
    Handler handler;
    std::unique_ptr<ConnectionGuard> guard;
    MHD_Daemon* daemon = nullptr;
    // Written by Stop and read concurrently by Admit, Answer and Respond on the daemon threads.
    std::atomic<bool> stopping{false};
    // Number of live RequestStates: incremented when OnRequest creates one and decremented at the
    // end of OnCompleted.
    std::atomic<int> in_flight{0};
    std::mutex log_mutex;

    std::thread watchdog;
    std::mutex watchdog_mutex;
    std::condition_variable watchdog_wake;
    bool watchdog_stop = false;

    static MHD_Result Admit(void* cls, const sockaddr* address, socklen_t) {
        Impl* self = static_cast<Impl*>(cls);
        // Refuses every socket once stopping is set, and otherwise any socket the guard's
        // per-address cap rejects.
        return !self->stopping && self->guard->MayOpen(AddressText(address)) ? MHD_YES : MHD_NO;
    }

    static void OnConnection(void* cls, MHD_Connection* connection, void** context,
                             MHD_ConnectionNotificationCode code) {
        Impl* self = static_cast<Impl*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            if (*context)
                self->guard->Close(static_cast<ConnectionGuard::Connection*>(*context));
            *context = nullptr;
            return;
        }
        // The guard tracks connections by descriptor; without one the connection is left
        // unregistered and its context stays null.
        const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (!fd)
            return;
        *context = self->guard->Open(fd->connect_fd, PeerOf(connection), Clock::now());
        // Over the address's cap (two connections accepted at once): end it.
        if (!*context)
            shutdown(fd->connect_fd, SHUT_RDWR);
    }

    static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                                const char*, const char*, size_t* upload_size, void** request_context) {
        Impl* self = static_cast<Impl*>(cls);
        RequestState* state = static_cast<RequestState*>(*request_context);
        if (!state) {
            // The headers are in. A reply queued now would end the
            // connection after it (the library then reads no more from
            // it), so an acceptable request is answered on the next call,
            // once the request is complete, and its connection stays open
            // for the next one.
            state = new RequestState;
            *request_context = state;
            ++self->in_flight;
            state->method = method ? method : "";
            state->endpoint = EndpointOf(url ? url : "");
            // Other methods fall through and are answered at once with 405, which Respond marks as
            // closing the connection.
            if (state->method == "GET" || state->method == "HEAD")
                return MHD_YES;
        } else if (*upload_size != 0) {
            // A body no request here should have: dropped.
            *upload_size = 0;
            return MHD_YES;
        }
        if (state->answered)
            return MHD_YES;
        state->answered = true;
        // The reply is computed by Answer and queued by Respond.
        return self->Respond(connection, *state, self->Answer(connection, *state));
    }

    // The checks run in order, so a stopping server answers 503 even for unknown paths or methods.
    // A null iterator makes MHD_get_connection_values return just the count, so 65 header lines
    // give 431.
    Reply Answer(MHD_Connection* connection, const RequestState& state) {
        if (stopping)
            return PlainReply(503, "the server is stopping");
        if (state.method != "GET" && state.method != "HEAD")
            return PlainReply(405, "only GET and HEAD");
        if (MHD_get_connection_values(connection, MHD_HEADER_KIND, nullptr, nullptr) >
            static_cast<int>(kMaxHeaderLines))
            return PlainReply(431, "too many header lines");
        if (state.endpoint == Endpoint::Unknown)
            return PlainReply(404, "not found");
        FrontRequest request;
        request.endpoint = state.endpoint;
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, CollectParam, &request.params);
        std::vector<std::string> forwarded;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, CollectForwarded, &forwarded);
        // The address the request counts under: with a trusted proxy this may come from the
        // collected X-Forwarded-For values.
        request.client = ClientAddressOf(PeerOf(connection), options.trusted_proxy, forwarded);
        return handler(request);
    }

    MHD_Result Respond(MHD_Connection* connection, RequestState& state, const Reply& reply) {
        // Command and status are recorded before the response is built, so the log has them even
        // if queuing fails.
        state.command = reply.command;
        state.status = reply.status;
        MHD_Response* response = MHD_create_response_from_buffer(
            reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
        if (!response)
            return MHD_NO;
        MHD_add_response_header(response, "Content-Type", reply.content_type.c_str());
        MHD_add_response_header(response, "Cache-Control", "no-store");
        MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
        // Compares only the first nine characters, so "text/html; charset=utf-8" also gets the
        // policy.
        if (reply.content_type.compare(0, 9, "text/html") == 0)
            MHD_add_response_header(response, "Content-Security-Policy",
                                    "default-src 'none'; style-src 'unsafe-inline'");
        if (stopping || reply.status == 405 || reply.status == 431)
            MHD_add_response_header(response, "Connection", "close");
        const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
        // Queuing takes the library's own reference, so our reference is dropped right away.
        MHD_destroy_response(response);
        return queued;
    }

    // Runs once for each request that received a RequestState; the state is deleted here and the
    // pointer cleared, so it cannot be freed twice.
    static void OnCompleted(void* cls, MHD_Connection* connection, void** request_context,
                            MHD_RequestTerminationCode) {
        Impl* self = static_cast<Impl*>(cls);
        RequestState* state = static_cast<RequestState*>(*request_context);
        if (!state)
            return;
        *request_context = nullptr;
        const auto now = Clock::now();
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        if (info && info->socket_context)
            self->guard->ReplySent(static_cast<ConnectionGuard::Connection*>(info->socket_context), now);
        AccessRecord record;
        // Wall-clock milliseconds since the epoch, while the duration uses the steady clock.
        record.time = LogTime(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count());
        record.method = state->method;
        record.endpoint = state->endpoint;
        record.command = state->command;
        record.status = state->status;
        record.milliseconds = std::chrono::duration<double, std::milli>(now - state->start).count();
        delete state;
        const std::string line = AccessLogLine(record);
        {
            // Several daemon threads complete requests at once; the lock keeps each line whole,
            // and the flush makes it appear at once.
            std::lock_guard<std::mutex> lock(self->log_mutex);
            std::fputs(line.c_str(), self->options.access_log);
            std::fflush(self->options.access_log);
        }
        // Decremented only after the log line is written, so Stop does not stop the daemon before
        // that line.
        --self->in_flight;
    }

    void WatchDeadlines() {
        std::unique_lock<std::mutex> lock(watchdog_mutex);
        while (!watchdog_stop) {
            // Wakes every kDeadlineCheck, or early when Stop notifies, and checks deadlines once
            // on each wake.
            watchdog_wake.wait_for(lock, kDeadlineCheck);
            guard->ShutDownExpired(Clock::now());
        }
    }
};

HttpFront::HttpFront() : impl(new Impl) {}

HttpFront::~HttpFront() { Stop(); }

bool HttpFront::Start(const FrontOptions& options, Handler handler, std::string& error) {
    // The options are copied into impl first, so the key and certificate pointers passed below
    // point at copies that live as long as the daemon.
    impl->options = options;
    impl->handler = std::move(handler);
    impl->guard.reset(new ConnectionGuard(options.connections_per_address, options.trusted_proxy,
                                          std::chrono::seconds(options.request_seconds)));
    const bool tls = !options.tls_cert_pem.empty();
    if (tls && MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
        error = "this build of libmicrohttpd has no TLS";
        // The listening socket belongs to the front from Start on, so every failure path closes
        // it.
        close(options.listen_socket);
        return false;
    }
    std::vector<MHD_OptionItem> extra;
    if (tls) {
        extra.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(impl->options.tls_key_pem.c_str())});
        extra.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(impl->options.tls_cert_pem.c_str())});
    }
    extra.push_back({MHD_OPTION_END, 0, nullptr});
    Impl* self = impl.get();
    // MHD_USE_ITC is what lets Stop call MHD_quiesce_daemon with the internal thread pool. The
    // memory limit per connection is kMaxHeaderBytes.
    impl->daemon = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC | (tls ? MHD_USE_TLS : 0), 0, &Impl::Admit, self,
        &Impl::OnRequest, self, MHD_OPTION_LISTEN_SOCKET, options.listen_socket, MHD_OPTION_THREAD_POOL_SIZE,
        options.threads, MHD_OPTION_CONNECTION_LIMIT, options.max_connections, MHD_OPTION_CONNECTION_TIMEOUT,
        options.request_seconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, kMaxHeaderBytes, MHD_OPTION_NOTIFY_COMPLETED,
        &Impl::OnCompleted, self, MHD_OPTION_NOTIFY_CONNECTION, &Impl::OnConnection, self, MHD_OPTION_ARRAY,
        extra.data(), MHD_OPTION_END);
    if (!impl->daemon) {
        error = tls ? "cannot start the HTTPS service (is the certificate or key unusable?)"
                    : "cannot start the HTTP service";
        close(options.listen_socket);
        return false;
    }
    // The watchdog starts only after the daemon is up, so a failed Start leaves no thread to join.
    impl->watchdog = std::thread([self] { self->WatchDeadlines(); });
    return true;
}

void HttpFront::Stop() {
    // Returns at once if the front never started or has already stopped, so the destructor may
    // call Stop again.
    if (!impl->daemon)
        return;
    impl->stopping = true;
    // No new connections: a client trying now is refused at once.
    const MHD_socket listener = MHD_quiesce_daemon(impl->daemon);
    if (listener != MHD_INVALID_SOCKET)
        close(listener);
    const auto give_up = Clock::now() + kStopGrace;
    // Polls every 5 ms until the requests in progress have completed, or until kStopGrace has
    // passed.
    while (impl->in_flight > 0 && Clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    MHD_stop_daemon(impl->daemon);
    impl->daemon = nullptr;
    {
        // Setting the flag under the watchdog's mutex means the watchdog cannot check it and then
        // miss the notify.
        std::lock_guard<std::mutex> lock(impl->watchdog_mutex);
        impl->watchdog_stop = true;
    }
    impl->watchdog_wake.notify_all();
    impl->watchdog.join();
}

}  // namespace ZubrikServer
