#pragma once
// The request executor over cpp-httplib (Linux). cpp-httplib bounds each read and the connect, not
// the whole call: a watchdog thread stops the client when the request's deadline passes, and the
// body goes through a receiver that ends the call at the cap.

#include <string>

#include "vpn/http_request_executor.h"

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
};
