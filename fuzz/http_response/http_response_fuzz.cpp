// Any bytes as the whole answer of the service to one request (status line, headers, chunks,
// body), written by a listener on 127.0.0.1 that then closes its side. The call must end within
// its deadline, hold no more body than the cap, and give either an answer or a failure with a
// reason, never both.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/http_request_executor.h"
#include "platform/network_environment.h"
#include "platform/winsock.h"

namespace {

constexpr std::chrono::milliseconds kDeadline {300};
constexpr size_t kBodyCap = 1024;
constexpr int kShutdownSend = 1; // SD_SEND of Winsock, SHUT_WR of BSD sockets

// A listener that answers each connection with the answer set for it: reads the request head,
// writes the answer, closes for writing and waits (bounded) for the client to close.
class AnswerListener
{
public:
    AnswerListener()
    {
        NetworkEnvironmentStart();
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ == INVALID_SOCKET || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
        thread_.detach(); // lives as long as the fuzzing process
    }

    int Port() const { return port_; }

    void SetAnswer(std::string answer)
    {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }

private:
    // True when s can be read within the time.
    static bool Readable(SOCKET s, long milliseconds)
    {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval timeout {milliseconds / 1000, (milliseconds % 1000) * 1000};
        return select(static_cast<int>(s) + 1, &set, nullptr, nullptr, &timeout) == 1;
    }

    void Serve()
    {
        for (;;) {
            SOCKET connection = accept(listener_, nullptr, nullptr);
            if (connection == INVALID_SOCKET)
                continue;
            std::string answer;
            {
                std::lock_guard lock(mutex_);
                answer = answer_;
            }
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && Readable(connection, 1000)) {
                const auto n = recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                head.append(buffer, static_cast<size_t>(n));
            }
            size_t sent = 0;
            while (sent < answer.size()) {
                const auto n = send(connection, answer.data() + sent, static_cast<int>(answer.size() - sent), 0);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            shutdown(connection, kShutdownSend);
            for (int i = 0; i < 20 && Readable(connection, 50);)
                if (recv(connection, buffer, sizeof buffer, 0) <= 0)
                    break;
            closesocket(connection);
        }
    }

    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::mutex mutex_;
    std::string answer_;
    std::thread thread_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AnswerListener* listener = new AnswerListener; // never ended: its thread outlives the input
    listener->SetAnswer(std::string(reinterpret_cast<const char*>(data), size));
    auto executor = CreateHttpRequestExecutor("127.0.0.1", listener->Port(), kBodyCap);
    HttpRequest request;
    request.method = size % 2 == 0 ? HttpMethod::kGet : HttpMethod::kPost;
    request.path = "/status";
    request.body = request.method == HttpMethod::kPost ? "{}" : "";
    request.contentType = "application/json";
    request.deadline = kDeadline;
    const auto started = std::chrono::steady_clock::now();
    const HttpResponse response = executor->Execute(request);
    const auto took = std::chrono::steady_clock::now() - started;
    // A generous bound for a loaded machine: the deadline is the contract.
    if (took > kDeadline + std::chrono::seconds(2))
        std::abort();
    if (response.body.size() > kBodyCap)
        std::abort();
    if (response.failure == HttpFailure::kNone && (response.status < 100 || response.status > 999))
        std::abort();
    if (response.failure != HttpFailure::kNone && (response.reason.empty() || !response.body.empty()))
        std::abort();
    return 0;
}
