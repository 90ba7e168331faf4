#include "platform/posix/curl_executor.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include "platform/shared_library.h"

namespace {

using Clock = std::chrono::steady_clock;

// libcurl, loaded at the first call rather than at the program's start: it brings some thirty
// libraries (TLS, Kerberos, LDAP, SSH...) that the dynamic loader would otherwise load and bind
// before the first window. The first call (the session worker's) loads it on its own thread.
struct CurlApi
{
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&curl_version_info) versionInfo = nullptr;
};

template <typename F> bool Take(HMODULE library, const char* name, F& function)
{
    function = reinterpret_cast<F>(GetProcAddress(library, name));
    return function != nullptr;
}

// Loaded and set up (curl_global_init) once per process, before the first handle; null when
// libcurl cannot be loaded, lacks a function or cannot be set up.
const CurlApi* Curl()
{
    static std::once_flag once;
    static CurlApi api;
    static bool ready = false;
    std::call_once(once, [] {
        HMODULE library = LoadLibraryA("libcurl.so.4");
        if (library == nullptr)
            return;
        bool all = Take(library, "curl_global_init", api.globalInit);
        all = Take(library, "curl_easy_init", api.easyInit) && all;
        all = Take(library, "curl_easy_cleanup", api.easyCleanup) && all;
        all = Take(library, "curl_easy_setopt", api.easySetopt) && all;
        all = Take(library, "curl_easy_getinfo", api.easyGetinfo) && all;
        all = Take(library, "curl_easy_strerror", api.easyStrerror) && all;
        all = Take(library, "curl_multi_init", api.multiInit) && all;
        all = Take(library, "curl_multi_cleanup", api.multiCleanup) && all;
        all = Take(library, "curl_multi_add_handle", api.multiAddHandle) && all;
        all = Take(library, "curl_multi_remove_handle", api.multiRemoveHandle) && all;
        all = Take(library, "curl_multi_perform", api.multiPerform) && all;
        all = Take(library, "curl_multi_poll", api.multiPoll) && all;
        all = Take(library, "curl_multi_info_read", api.multiInfoRead) && all;
        all = Take(library, "curl_slist_append", api.slistAppend) && all;
        all = Take(library, "curl_slist_free_all", api.slistFreeAll) && all;
        all = Take(library, "curl_version_info", api.versionInfo) && all;
        // The library stays loaded for the process's life, as a linked one would.
        ready = all && api.globalInit(CURL_GLOBAL_NOTHING) == CURLE_OK;
    });
    return ready ? &api : nullptr;
}

struct EasyDeleter
{
    void operator()(CURL* handle) const { Curl()->easyCleanup(handle); }
};
struct MultiDeleter
{
    void operator()(CURLM* handle) const { Curl()->multiCleanup(handle); }
};
struct ListDeleter
{
    void operator()(curl_slist* list) const { Curl()->slistFreeAll(list); }
};

// What the callbacks of one call share with the call.
struct CallState
{
    size_t bodyCap = 0;
    std::string body;
    size_t headLines = 0;
    size_t headBytes = 0;
    bool headEnded = false; // the empty line after the final answer's headers came
    bool bodyTooLarge = false;
    bool headTooLarge = false;
    bool cancelled = false;
};

// Each line of the answer's head, the status line first; libcurl hands only whole lines (it holds
// a line of up to 100 KiB while it waits for its end).
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto& state = *static_cast<CallState*>(user);
    const size_t length = size * count;
    state.headLines += 1;
    state.headBytes += length;
    if (length > CurlExecutor::kMaxLineBytes || state.headLines > CurlExecutor::kMaxHeadLines
        || state.headBytes > CurlExecutor::kMaxHeadBytes) {
        state.headTooLarge = true;
        return 0; // anything but length ends the call
    }
    state.headEnded = length == 2 && data[0] == '\r' && data[1] == '\n';
    return length;
}

// The body as it arrives; an announced length beyond the cap is refused before (MAXFILESIZE).
size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto& state = *static_cast<CallState*>(user);
    const size_t length = size * count;
    if (length > state.bodyCap - state.body.size()) {
        state.bodyTooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    state.body.append(data, length);
    return length;
}

// Runs the transfer, asking the cancel check every 50 ms while it waits (libcurl's own wait looks
// at its progress callback only about once a second while the peer is silent).
CURLcode Perform(const CurlApi& curl, CURL* handle, const HttpRequest& request, CallState& state)
{
    std::unique_ptr<CURLM, MultiDeleter> multi(curl.multiInit());
    if (!multi || curl.multiAddHandle(multi.get(), handle) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    // libcurl's total time-out ends the call; this bound (the deadline and a second) only guards
    // the loop itself.
    const Clock::time_point last = Clock::now() + request.deadline + std::chrono::seconds(1);
    for (;;) {
        int running = 0;
        if (curl.multiPerform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        if (running == 0) {
            int queued = 0;
            const CURLMsg* message = curl.multiInfoRead(multi.get(), &queued);
            result = message != nullptr && message->msg == CURLMSG_DONE ? message->data.result : CURLE_GOT_NOTHING;
            break;
        }
        if (request.cancelled && request.cancelled()) {
            state.cancelled = true;
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (Clock::now() >= last) {
            result = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        if (curl.multiPoll(multi.get(), nullptr, 0, 50, nullptr) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
    }
    curl.multiRemoveHandle(multi.get(), handle);
    return result;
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
    return std::make_unique<CurlExecutor>(std::move(host), port, bodyCap);
}

CurlExecutor::CurlExecutor(std::string host, int port, size_t bodyCap)
    : host_(std::move(host))
    , port_(port)
    , bodyCap_(bodyCap)
{
}

std::string CurlExecutor::Address() const
{
    return host_ + ":" + std::to_string(port_);
}

HttpResponse CurlExecutor::Execute(const HttpRequest& request)
{
    if (port_ <= 0 || port_ > 65535)
        return Failure(HttpFailure::kOther, "HTTP layer: no such port");
    if (request.cancelled && request.cancelled())
        return Failure(HttpFailure::kCancelled, "given up before it was sent");
    const CurlApi* loaded = Curl();
    if (loaded == nullptr)
        return Failure(HttpFailure::kOther, "HTTP layer: libcurl (libcurl.so.4) could not be loaded or set up");
    const CurlApi& curl = *loaded;
    std::unique_ptr<CURL, EasyDeleter> easy(curl.easyInit());
    if (!easy)
        return Failure(HttpFailure::kOther, "HTTP layer: no libcurl handle");
    CURL* handle = easy.get();

    // Each header as given ("Name;" is libcurl's way of sending an empty value), the body's type,
    // and none of libcurl's own Expect, Accept or form type.
    curl_slist* list = nullptr;
    auto add = [&list, &curl](const std::string& line) {
        curl_slist* grown = curl.slistAppend(list, line.c_str());
        if (grown != nullptr)
            list = grown;
        return grown != nullptr;
    };
    bool listed = add("Connection: close") && add("Expect:") && add("Accept:");
    for (const HttpHeader& header : request.headers)
        listed = listed && add(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
    listed = listed && add(request.body.empty() ? "Content-Type:" : "Content-Type: " + request.contentType);
    std::unique_ptr<curl_slist, ListDeleter> headers(list);
    if (!listed)
        return Failure(HttpFailure::kOther, "HTTP layer: no memory for the headers");

    CallState state;
    state.bodyCap = bodyCap_;
    char error[CURL_ERROR_SIZE] = {};
    const std::string url = "http://" + Address() + request.path;
    const long deadline = static_cast<long>(std::max<long long>(request.deadline.count(), 1));
    // Every option must hold (a libcurl older than 7.85 lacks the protocol lists): a call without
    // its bounds is not made.
    bool set = true;
    set = set && curl.easySetopt(handle, CURLOPT_URL, url.c_str()) == CURLE_OK;
    set = set && curl.easySetopt(handle, CURLOPT_ERRORBUFFER, error) == CURLE_OK;
    set = set && curl.easySetopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    set = set && curl.easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK;
    set = set && curl.easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http") == CURLE_OK;
    set = set && curl.easySetopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK; // a 3xx is an answer like any other
    // The service is on this machine: no proxy, whatever the environment says.
    set = set && curl.easySetopt(handle, CURLOPT_PROXY, "") == CURLE_OK;
    set = set && curl.easySetopt(handle, CURLOPT_NOPROXY, "*") == CURLE_OK;
    set = set && curl.easySetopt(handle, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK;
    set = set && curl.easySetopt(handle, CURLOPT_FRESH_CONNECT, 1L) == CURLE_OK;
    set = set && curl.easySetopt(handle, CURLOPT_TIMEOUT_MS, deadline) == CURLE_OK;
    set = set && curl.easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS, deadline) == CURLE_OK;
    set = set && curl.easySetopt(handle, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
    set = set && curl.easySetopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bodyCap_)) == CURLE_OK;
    set = set && curl.easySetopt(handle, CURLOPT_HEADERFUNCTION, OnHeader) == CURLE_OK;
    set = set && curl.easySetopt(handle, CURLOPT_HEADERDATA, &state) == CURLE_OK;
    set = set && curl.easySetopt(handle, CURLOPT_WRITEFUNCTION, OnBody) == CURLE_OK;
    set = set && curl.easySetopt(handle, CURLOPT_WRITEDATA, &state) == CURLE_OK;
    switch (request.method) {
    case HttpMethod::kGet:
        set = set && curl.easySetopt(handle, CURLOPT_HTTPGET, 1L) == CURLE_OK;
        break;
    case HttpMethod::kPost:
        set = set && curl.easySetopt(handle, CURLOPT_POST, 1L) == CURLE_OK;
        break;
    case HttpMethod::kDelete:
        set = set && curl.easySetopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE") == CURLE_OK;
        break;
    }
    if (request.method == HttpMethod::kPost || !request.body.empty()) {
        set = set && curl.easySetopt(handle, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK;
        set = set
            && curl.easySetopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()))
                == CURLE_OK;
    }

    if (!set)
        return Failure(HttpFailure::kOther,
                       "HTTP layer: libcurl " + std::string(curl.versionInfo(CURLVERSION_NOW)->version)
                           + " lacks an option the call needs");
    const CURLcode code = Perform(curl, handle, request, state);
    if (state.cancelled)
        return Failure(HttpFailure::kCancelled, "given up while it ran");
    if (state.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return Failure(HttpFailure::kBodyTooLarge,
                       "the answer's body is larger than " + std::to_string(bodyCap_) + " bytes");
    if (state.headTooLarge)
        return Failure(HttpFailure::kConnectionLost,
                       "the answer's head is beyond " + std::to_string(kMaxHeadLines) + " lines, "
                           + std::to_string(kMaxHeadBytes) + " bytes or a line of " + std::to_string(kMaxLineBytes)
                           + " bytes");
    // libcurl holds one line of a head up to 100 KiB and fails a longer one as out of memory.
    if (code == CURLE_OUT_OF_MEMORY && !state.headEnded)
        return Failure(HttpFailure::kConnectionLost, "a line of the answer's head is longer than 100 KiB");
    const std::string detail = " (" + std::string(error[0] != '\0' ? error : curl.easyStrerror(code)) + ")";
    curl_off_t connected = 0;
    curl.easyGetinfo(handle, CURLINFO_CONNECT_TIME_T, &connected);
    switch (code) {
    case CURLE_OK: {
        long status = 0;
        curl.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        // libcurl also takes a first line such as "HTTP/200 OK" (status 0) as an answer.
        if (status < 100 || status > 999)
            return Failure(HttpFailure::kConnectionLost, "the answer has no HTTP status line");
        HttpResponse response;
        response.status = static_cast<int>(status);
        response.body = std::move(state.body);
        return response;
    }
    case CURLE_COULDNT_CONNECT:
        return Failure(HttpFailure::kConnectionRefused, Address() + " refused the connection");
    case CURLE_OPERATION_TIMEDOUT:
        return connected > 0
            ? Failure(HttpFailure::kDeadline, "no whole answer within the deadline")
            : Failure(HttpFailure::kConnectTimeout, "no connection to " + Address() + " within the deadline");
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL: // an answer that is not HTTP/1.x (HTTP/0.9 is refused)
    case CURLE_BAD_CONTENT_ENCODING:
        return Failure(HttpFailure::kConnectionLost, "the connection ended before a whole HTTP answer" + detail);
    default:
        return Failure(HttpFailure::kOther, "HTTP layer:" + detail);
    }
}
