/*
 * Sends one HTTP request per call over a new connection and turns whatever happens into an
 * HttpResponse, exceptions included. Execute arms the watchdog, sends, disarms it, and then
 * combines the watchdog's outcome, the body cap and the library's error into one result. The
 * watchdog's thread and the calling thread share its fields under one mutex, and changed_ wakes
 * the thread when they change. The socket reaches the watchdog through the client's socket option
 * callback, after arming.
 */
#include "vpn/http/cpp_httplib_executor.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include <httplib.h>

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the watchdog armed for one call and disarms it on every way out of the call.
class ArmedCall
{
public:
    ArmedCall(CallWatchdog& watchdog, Clock::time_point deadline, const std::function<bool()>* cancelled)
        : watchdog_(watchdog)
    {
        watchdog_.Arm(deadline, cancelled);
    }
    // Covers the case that send throws: the watchdog must let go of the request's cancel check
    // before the request can go away.
    ~ArmedCall()
    {
        if (!disarmed_)
            watchdog_.Disarm();
    }
    ArmedCall(const ArmedCall&) = delete;
    ArmedCall& operator=(const ArmedCall&) = delete;
    CallWatchdog::Outcome Disarm()
    {
        disarmed_ = true;
        return watchdog_.Disarm();
    }

private:
    CallWatchdog& watchdog_;
    bool disarmed_ = false;
};

// True when a Content-Length value is a decimal number larger than cap. Anything else is left to
// the library, which refuses a length it cannot read.
bool DeclaresMoreThan(const std::string& length, size_t cap)
{
    // Nineteen digits always fit in 64 bits, so the loop below cannot overflow; a longer value
    // counts as beyond the cap without being added up. An empty value, as when the header is
    // absent, declares nothing.
    if (length.empty() || length.size() > 19)
        return !length.empty();
    unsigned long long value = 0;
    for (char c : length) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned long long>(c - '0');
    }
    return value > cap;
}

HttpResponse Failure(HttpFailure failure, std::string reason)
{
    HttpResponse response;
    response.failure = failure;
    response.reason = std::move(reason);
    return response;
}

} // namespace

CallWatchdog::~CallWatchdog()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that the thread cannot miss it between testing stopping_ and
        // starting to wait.
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void CallWatchdog::Arm(Clock::time_point deadline, const std::function<bool()>* cancelled)
{
    std::lock_guard lock(mutex_);
    // The thread is started once and reused by later calls. It blocks on the mutex held here, so
    // it first sees the fields when they are all set.
    if (!thread_.joinable())
        thread_ = std::thread([this] { Run(); });
    armed_ = true;
    deadline_ = deadline;
    // An empty function is stored as null, since calling it would throw on the watchdog's thread.
    cancelled_ = cancelled != nullptr && *cancelled ? cancelled : nullptr;
    outcome_ = Outcome::kRan;
    changed_.notify_all();
}

void CallWatchdog::SetSocket(int socket)
{
    // The duplicate refers to the same connection, so a shutdown through it also ends the call's
    // own reads and writes, while closing it leaves the call's descriptor open. If duplication
    // fails, the copy is -1 and there is nothing to shut down.
    const int copy = fcntl(socket, F_DUPFD_CLOEXEC, 0);
    std::lock_guard lock(mutex_);
    if (socket_ >= 0)
        close(socket_);
    socket_ = copy;
    changed_.notify_all();
}

// Waits for the mutex, and so for a cancel check or shutdown in progress. The outcome stays
// readable until the next Arm, so a second Disarm returns the same value.
CallWatchdog::Outcome CallWatchdog::Disarm()
{
    std::lock_guard lock(mutex_);
    armed_ = false;
    if (socket_ >= 0)
        close(socket_);
    socket_ = -1;
    changed_.notify_all();
    return outcome_;
}

void CallWatchdog::Run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!armed_) {
            changed_.wait(lock);
            continue;
        }
        if (outcome_ == Outcome::kRan) {
            const Clock::time_point now = Clock::now();
            // The deadline is tested first and wins when both apply. The cancel check runs with
            // the mutex held: it should be quick and must not call into this watchdog.
            if (now >= deadline_)
                outcome_ = Outcome::kDeadline;
            else if (cancelled_ != nullptr && (*cancelled_)())
                outcome_ = Outcome::kCancelled;
            if (outcome_ == Outcome::kRan) {
                const auto slice = std::chrono::milliseconds(50);
                // With a cancel check and 120 ms left, the thread wakes after about 50, 100 and
                // 120 ms; without one it sleeps until the deadline or a change.
                changed_.wait_until(lock, cancelled_ != nullptr ? std::min(deadline_, now + slice) : deadline_);
                continue;
            }
        }
        // Given up and still armed: shut the connection down, which ends the call's reads and
        // writes at once. Repeated every 10 ms until the call is disarmed, since the socket may not
        // exist yet (the connect is bounded by its own timeout, the deadline).
        if (socket_ >= 0)
            shutdown(socket_, SHUT_RDWR);
        changed_.wait_for(lock, std::chrono::milliseconds(10), [this] { return !armed_ || stopping_; });
    }
}

std::unique_ptr<HttpRequestExecutor> CreateHttpRequestExecutor(std::string host, int port, size_t bodyCap)
{
    return std::make_unique<CppHttplibExecutor>(std::move(host), port, bodyCap);
}

CppHttplibExecutor::CppHttplibExecutor(std::string host, int port, size_t bodyCap)
    : host_(std::move(host))
    , port_(port)
    , bodyCap_(bodyCap)
{
}

std::string CppHttplibExecutor::Address() const
{
    return host_ + ":" + std::to_string(port_);
}

HttpResponse CppHttplibExecutor::Execute(const HttpRequest& request)
{
    const Clock::time_point started = Clock::now();
    const Clock::time_point deadline = started + request.deadline;
    try {
        httplib::Client client(host_, port_);
        client.set_keep_alive(false);
        // Each of these limits a single step, not the call: a server sending one byte now and then
        // never reaches the read timeout. The watchdog bounds the sum.
        client.set_connection_timeout(request.deadline);
        client.set_read_timeout(request.deadline);
        client.set_write_timeout(request.deadline);

        httplib::Request outgoing;
        outgoing.method = HttpMethodName(request.method);
        outgoing.path = request.path;
        for (const HttpHeader& header : request.headers)
            outgoing.headers.emplace(header.name, header.value);
        if (!request.body.empty()) {
            outgoing.body = request.body;
            outgoing.headers.emplace("Content-Type", request.contentType);
        }

        bool tooLarge = false;
        std::string body;
        outgoing.response_handler = [&](const httplib::Response& answer) {
            // A declared length beyond the cap is refused before any of the body is read.
            if (DeclaresMoreThan(answer.get_header_value("Content-Length"), bodyCap_)) {
                tooLarge = true;
                return false;
            }
            return true;
        };
        outgoing.content_receiver = [&](const char* data, size_t size, uint64_t, uint64_t) {
            // The body never exceeds the cap, so the subtraction cannot wrap. With a cap of 100
            // and 90 bytes held, a piece of 10 is taken and one of 11 ends the call.
            if (size > bodyCap_ - body.size()) {
                tooLarge = true;
                return false;
            }
            body.append(data, size);
            return Clock::now() < deadline;
        };

        // Asked once before anything is sent, so a request already given up makes no connection.
        if (request.cancelled && request.cancelled())
            return Failure(HttpFailure::kCancelled, "given up before it was sent");
        client.set_socket_options([this](socket_t socket) { watchdog_.SetSocket(socket); });
        ArmedCall armed(watchdog_, deadline, &request.cancelled);
        httplib::Result result = client.send(outgoing);
        const CallWatchdog::Outcome outcome = armed.Disarm();
        if (outcome == CallWatchdog::Outcome::kCancelled && !tooLarge)
            return Failure(HttpFailure::kCancelled, "given up while it ran");
        // An answer that finished just as the watchdog gave up is dropped, so that the switch
        // below reports the deadline. A body beyond the cap takes precedence over both watchdog
        // outcomes.
        if (outcome == CallWatchdog::Outcome::kDeadline && !tooLarge)
            result = httplib::Result(nullptr, httplib::Error::Canceled);
        if (tooLarge)
            return Failure(HttpFailure::kBodyTooLarge,
                           "the answer's body is larger than " + std::to_string(bodyCap_) + " bytes");
        if (result) {
            // A whole answer that arrives too late still counts as a failure, even if the watchdog
            // had not acted yet.
            if (Clock::now() >= deadline)
                return Failure(HttpFailure::kDeadline, "no whole answer within the deadline");
            HttpResponse response;
            response.status = result->status;
            response.body = std::move(body);
            return response;
        }
        const httplib::Error error = result.error();
        const bool late = Clock::now() >= deadline;
        switch (error) {
        // The clock decides what this error means: before the deadline it is reported as a
        // refusal, after it as a timeout.
        case httplib::Error::Connection:
            return late
                ? Failure(HttpFailure::kConnectTimeout, "no connection to " + Address() + " within the deadline")
                : Failure(HttpFailure::kConnectionRefused, Address() + " refused the connection");
        case httplib::Error::ConnectionTimeout:
            return Failure(HttpFailure::kConnectTimeout, "no connection to " + Address() + " within the deadline");
        case httplib::Error::Read:
        case httplib::Error::Write:
        // Also the error when the content receiver stops at the deadline, which late then reports
        // as such.
        case httplib::Error::Canceled:
            return late
                ? Failure(HttpFailure::kDeadline, "no whole answer within the deadline")
                : Failure(HttpFailure::kConnectionLost,
                          "the connection ended before a whole HTTP answer (" + httplib::to_string(error) + ")");
        default:
            return Failure(HttpFailure::kOther, "HTTP layer: " + httplib::to_string(error));
        }
    } catch (const std::exception& exception) {
        return Failure(HttpFailure::kOther, std::string("HTTP layer: ") + exception.what());
    } catch (...) {
        return Failure(HttpFailure::kOther, "HTTP layer: unknown failure");
    }
}
