#pragma once
// A one-shot HTTP endpoint on 127.0.0.1 that keeps the raw bytes of the request head it receives
// and answers a fixed reply. Lets a test see headers exactly as sent (the stand-in's server library
// drops a header whose value is empty). Written with the Winsock names of platform/winsock.h, so
// that the same endpoint serves the Linux client and WinHTTP under Wine.

#include <string>
#include <thread>

#include "platform/network_environment.h"
#include "platform/winsock.h"

class RawHttpCapture
{
public:
    explicit RawHttpCapture(std::string reply = "HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\n"
                                                "Content-Length: 2\r\nConnection: close\r\n\r\n{}")
        : reply_(std::move(reply))
        , environment_(NetworkEnvironmentStart())
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ == INVALID_SOCKET)
            return;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 4) != 0
            || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { ServeOne(); });
    }
    ~RawHttpCapture()
    {
        if (thread_.joinable())
            thread_.join();
        if (listener_ != INVALID_SOCKET)
            closesocket(listener_);
        if (environment_)
            NetworkEnvironmentEnd();
    }
    RawHttpCapture(const RawHttpCapture&) = delete;
    RawHttpCapture& operator=(const RawHttpCapture&) = delete;

    int Port() const { return port_; }
    // The request head; call after the client's call returned.
    std::string Request()
    {
        if (thread_.joinable())
            thread_.join();
        return request_;
    }

private:
    // True when s can be read within 5 s.
    static bool Readable(SOCKET s)
    {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval timeout {5, 0};
        return select(static_cast<int>(s) + 1, &set, nullptr, nullptr, &timeout) == 1;
    }

    void ServeOne()
    {
        if (!Readable(listener_))
            return;
        SOCKET connection = accept(listener_, nullptr, nullptr);
        if (connection == INVALID_SOCKET)
            return;
        char buffer[4096];
        while (request_.find("\r\n\r\n") == std::string::npos && request_.size() < 65536) {
            if (!Readable(connection))
                break;
            const auto n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request_.append(buffer, static_cast<size_t>(n));
        }
#ifdef MSG_NOSIGNAL
        constexpr int kSendFlags = MSG_NOSIGNAL; // a client that gave up must not end the test
#else
        constexpr int kSendFlags = 0;
#endif
        (void)send(connection, reply_.data(), static_cast<int>(reply_.size()), kSendFlags);
        closesocket(connection);
    }

    std::string reply_;
    bool environment_ = false;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::thread thread_;
    std::string request_;
};
