#include "vpn/http/cpp_httplib_executor.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <httplib.h>

namespace {

using Clock = std::chrono::steady_clock;

// Stops the client once the deadline has passed, and keeps stopping it until the call has
// returned: a stop that lands before the connection exists would otherwise be lost.
class Watchdog
{
public:
    Watchdog(httplib::Client& client, Clock::time_point deadline)
        : thread_([this, &client, deadline] { watch(client, deadline); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    bool fired()
    {
        std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    void watch(httplib::Client& client, Clock::time_point deadline)
    {
        std::unique_lock lock(mutex_);
        if (changed_.wait_until(lock, deadline, [this] { return done_; }))
            return;
        fired_ = true;
        // Bounded: the call's own connect and read timeouts end it soon after the deadline anyway.
        for (int attempt = 0; attempt < 1000 && !done_; ++attempt) {
            lock.unlock();
            client.stop();
            lock.lock();
            changed_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; });
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_; // last: starts after the members it uses
};

// True when a Content-Length value is a decimal number larger than cap. Anything else is left to
// the library, which refuses a length it cannot read.
bool DeclaresMoreThan(const std::string& length, size_t cap)
{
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

std::string CppHttplibExecutor::address() const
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
            if (size > bodyCap_ - body.size()) {
                tooLarge = true;
                return false;
            }
            body.append(data, size);
            return Clock::now() < deadline;
        };

        httplib::Result result = [&] {
            Watchdog watchdog(client, deadline);
            httplib::Result sent = client.send(outgoing);
            if (watchdog.fired() && !tooLarge)
                return httplib::Result(nullptr, httplib::Error::Canceled);
            return sent;
        }();
        if (tooLarge)
            return Failure(HttpFailure::kBodyTooLarge,
                           "the answer's body is larger than " + std::to_string(bodyCap_) + " bytes");
        if (result) {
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
        case httplib::Error::Connection:
            return late
                ? Failure(HttpFailure::kConnectTimeout, "no connection to " + address() + " within the deadline")
                : Failure(HttpFailure::kConnectionRefused, address() + " refused the connection");
        case httplib::Error::ConnectionTimeout:
            return Failure(HttpFailure::kConnectTimeout, "no connection to " + address() + " within the deadline");
        case httplib::Error::Read:
        case httplib::Error::Write:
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
