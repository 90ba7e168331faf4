#pragma once
// A one-shot HTTP endpoint on 127.0.0.1 that keeps the raw bytes of the request head it receives
// and answers a fixed reply. Lets a test see headers exactly as sent (the stand-in's server library
// drops a header whose value is empty). Test-only code: uses POSIX directly.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

class RawHttpCapture
{
public:
    explicit RawHttpCapture(std::string reply = "HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\n"
                                                "Content-Length: 2\r\nConnection: close\r\n\r\n{}")
        : reply_(std::move(reply))
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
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
        close(listener_);
    }
    int Port() const { return port_; }
    // The request head; call after the client's call returned.
    std::string Request()
    {
        if (thread_.joinable())
            thread_.join();
        return request_;
    }

private:
    void ServeOne()
    {
        pollfd waitFor {listener_, POLLIN, 0};
        if (poll(&waitFor, 1, 5000) != 1)
            return;
        int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0)
            return;
        char buffer[4096];
        while (request_.find("\r\n\r\n") == std::string::npos && request_.size() < 65536) {
            pollfd readable {connection, POLLIN, 0};
            if (poll(&readable, 1, 5000) != 1)
                break;
            ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request_.append(buffer, static_cast<size_t>(n));
        }
        (void)send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        close(connection);
    }

    std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string request_;
};
