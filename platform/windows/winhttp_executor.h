#pragma once
// The request executor over WinHTTP (Windows). The request runs in WinHTTP's asynchronous mode:
// the calling thread waits on one event until the answer is whole or the request's deadline has
// passed, and then closes the request, which cancels whatever WinHTTP was still doing. The body
// is read in pieces that never take it beyond the cap.

#include <string>

#include "platform/http_request_executor.h"

class WinHttpExecutor : public HttpRequestExecutor
{
public:
    WinHttpExecutor(std::string host, int port, size_t bodyCap);
    HttpResponse Execute(const HttpRequest& request) override;

private:
    std::string host_;
    int port_;
    size_t bodyCap_;
};
