#pragma once
// The request executor over cpp-httplib (Linux). cpp-httplib bounds each read and the connect, not
// the whole call: a watchdog thread stops the client when the request's deadline passes, and the
// body goes through a receiver that ends the call at the cap.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "vpn/http_request_executor.h"

namespace httplib {
class Client;
}

// One thread per executor, started with its first call, that stops the call's client once the
// call's deadline has passed. Arm before the call, Disarm after it (one call at a time).
class CallWatchdog
{
public:
    using Clock = std::chrono::steady_clock;

    CallWatchdog() = default;
    ~CallWatchdog();
    CallWatchdog(const CallWatchdog&) = delete;
    CallWatchdog& operator=(const CallWatchdog&) = delete;

    // cancelled (may be empty) is asked every 50 ms; it must outlive the armed call.
    void Arm(httplib::Client& client, Clock::time_point deadline, const std::function<bool()>* cancelled);
    enum class Outcome {
        kRan, // the call ended by itself
        kDeadline, // the deadline passed and the client was stopped
        kCancelled, // cancelled said so and the client was stopped
    };
    // After this returns the client is not touched any more.
    Outcome Disarm();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    httplib::Client* client_ = nullptr;
    Clock::time_point deadline_;
    const std::function<bool()>* cancelled_ = nullptr;
    Outcome outcome_ = Outcome::kRan;
    bool stoppingClient_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

class CppHttplibExecutor : public HttpRequestExecutor
{
public:
    CppHttplibExecutor(std::string host, int port, size_t bodyCap);
    HttpResponse Execute(const HttpRequest& request) override;

private:
    std::string address() const;

    std::string host_;
    int port_;
    size_t bodyCap_;
    CallWatchdog watchdog_;
};
