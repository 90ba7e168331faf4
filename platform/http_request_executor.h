#pragma once
// The one way vpn/ sends an HTTP request to the local service. Each platform implements it over
// its own HTTP library: libcurl on Linux (posix/curl_executor.cpp), WinHTTP on Windows
// (windows/winhttp_executor.cpp); vpn/ sees only this header.
//
// Contract, the same for every implementation:
// - One request per call, over a new connection to the executor's host and port; nothing is kept
//   between calls.
// - The request's deadline bounds the whole call (connecting, sending, the status line, headers and
//   body): the call returns by then, whatever the peer does (a peer that drips one byte a second
//   or never answers ends in kDeadline).
// - A request may carry `cancelled`: while the call runs it is asked every 50 ms or so (from
//   another thread); once it gives true the call ends soon after with kCancelled. It is also asked
//   once before anything is sent.
// - The body cap bounds the answer's body: a Content-Length beyond it, or a body (chunked or
//   read until close) that grows beyond it, ends the call with kBodyTooLarge as soon as that is
//   known; at most the cap is held in memory.
// - The answer's head (status line and headers) is bounded as well, at 16 KiB: a longer one ends
//   the call with kConnectionLost once the bound is passed; so does a first line without a
//   three-digit status.
// - A redirect is an answer like any other (its 3xx status and body): nothing is sent to the place
//   it names. Nothing is decoded (a compressed body comes back as its bytes), and no proxy is used.
// - Never throws. A call either gives an answer (failure kNone, status and body) or a failure with
//   a short reason text of the layer below (for logs and support, in English).

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class HttpMethod {
    kGet,
    kPost,
    kDelete,
};

// "GET", "POST", "DELETE".
const char* HttpMethodName(HttpMethod method);

struct HttpHeader
{
    std::string name;
    std::string value; // sent even when empty
};

struct HttpRequest
{
    static constexpr std::chrono::milliseconds kDefaultDeadline {2000};

    HttpMethod method = HttpMethod::kGet;
    std::string path; // the request target, already composed
    std::vector<HttpHeader> headers;
    std::string body; // sent with contentType when not empty
    std::string contentType;
    std::chrono::milliseconds deadline = kDefaultDeadline; // the whole call
    std::function<bool()> cancelled; // optional: true gives the call up (the program is closing)
};

enum class HttpFailure {
    kNone, // an answer arrived: status and body are set
    kConnectionRefused, // nothing listens on the port
    kConnectTimeout, // the connection was not established within the deadline
    kDeadline, // connected, but no whole answer within the deadline
    kConnectionLost, // closed or reset before a whole answer, or the answer is not HTTP
    kBodyTooLarge, // the answer's body is larger than the cap
    kCancelled, // given up because `cancelled` said so
    kOther, // anything else of the layer below
};

struct HttpResponse
{
    HttpFailure failure = HttpFailure::kNone;
    int status = 0; // HTTP status when failure is kNone
    std::string body; // when failure is kNone
    std::string reason; // what the layer below said, when failure is not kNone
};

class HttpRequestExecutor
{
public:
    static constexpr size_t kDefaultBodyCap = 4u * 1024u * 1024u;

    virtual ~HttpRequestExecutor() = default;
    // Thread: one call at a time per executor.
    virtual HttpResponse Execute(const HttpRequest& request) = 0;
};

// The platform's executor for host:port (host: an IPv4 address text) with the given body cap.
std::unique_ptr<HttpRequestExecutor> CreateHttpRequestExecutor(std::string host, int port,
                                                               size_t bodyCap = HttpRequestExecutor::kDefaultBodyCap);
