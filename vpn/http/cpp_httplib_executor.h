#pragma once
// The request executor over cpp-httplib (Linux). cpp-httplib bounds each read and the connect, not
// the whole call: a watchdog thread shuts the call's connection down when the request's deadline
// passes (or its cancel check says so), and the body goes through a receiver that ends the call at
// the cap.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "vpn/http_request_executor.h"

// One thread per executor, started with its first call, that shuts the call's connection down once
// the call's deadline has passed. It works on its own duplicate of the connection's socket (given
// by SetSocket as soon as the socket exists), never on the HTTP library's state, so it cannot race
// with the call, and the descriptor cannot be reused while it is armed. Arm before the call, Disarm
// after it (one call at a time).
class CallWatchdog
{
public:
    using Clock = std::chrono::steady_clock;

    CallWatchdog() = default;
    ~CallWatchdog();
    CallWatchdog(const CallWatchdog&) = delete;
    CallWatchdog& operator=(const CallWatchdog&) = delete;

    // cancelled (may be empty) is asked every 50 ms; it must outlive the armed call.
    void Arm(Clock::time_point deadline, const std::function<bool()>* cancelled);
    // The call's socket, from the thread that makes it; the watchdog keeps a duplicate until Disarm.
    void SetSocket(int socket);
    enum class Outcome {
        kRan, // the call ended by itself
        kDeadline, // the deadline passed and the connection was shut down
        kCancelled, // cancelled said so and the connection was shut down
    };
    // Closes the duplicate; nothing of the call is touched after this returns.
    Outcome Disarm();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    int socket_ = -1; // our duplicate of the call's socket
    Clock::time_point deadline_;
    const std::function<bool()>* cancelled_ = nullptr;
    Outcome outcome_ = Outcome::kRan;
    bool stopping_ = false;
    std::thread thread_;
};

class CppHttplibExecutor : public HttpRequestExecutor
{
public:
    CppHttplibExecutor(std::string host, int port, size_t bodyCap);
    HttpResponse Execute(const HttpRequest& request) override;

private:
    std::string Address() const;

    std::string host_;
    int port_;
    size_t bodyCap_;
    CallWatchdog watchdog_;
};
