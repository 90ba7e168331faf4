#pragma once
// The request executor over libcurl (Linux). libcurl bounds the whole call itself (its total
// time-out is the request's deadline), asks the cancel check from its progress callback, and hands
// every header line and body piece to callbacks that end the call at the bounds below.
//
// Each call is one easy handle used once: a new connection, closed after the answer; no redirect
// is followed, only http is spoken, no proxy is used and nothing is decoded.

#include <cstddef>
#include <string>

#include "platform/http_request_executor.h"

class CurlExecutor : public HttpRequestExecutor
{
public:
    // The answer's head (status line and headers, every interim answer's included): at most this
    // many lines, this many bytes in all and this many bytes in one line. Beyond any of them the
    // call ends as a lost connection, so a service cannot fill memory through its headers.
    static constexpr size_t kMaxHeadLines = 100;
    static constexpr size_t kMaxHeadBytes = 16u * 1024u;
    static constexpr size_t kMaxLineBytes = 8u * 1024u;

    CurlExecutor(std::string host, int port, size_t bodyCap);
    HttpResponse Execute(const HttpRequest& request) override;

private:
    std::string Address() const;

    std::string host_;
    int port_;
    size_t bodyCap_;
};
