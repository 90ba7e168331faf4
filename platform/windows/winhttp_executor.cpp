#include "platform/windows/winhttp_executor.h"

#include <windows.h>
#include <winhttp.h>
#include <winsock2.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/text_conversion.h"

namespace {

using Clock = std::chrono::steady_clock;

// The most the answer's status line and headers may take.
constexpr DWORD kMaxHeadBytes = 16u * 1024u;

// What one request's callbacks share with the waiting thread. The callbacks run on WinHTTP's
// threads, one at a time for a request; the waiting thread reads the outcome only after done is
// signalled (or after the request's handle has closed), so the event orders the two.
struct RequestState
{
    HINTERNET request = nullptr;
    size_t bodyCap = 0;
    HANDLE done = nullptr; // manual reset: the answer is whole, or the request failed
    HANDLE closed = nullptr; // manual reset: WinHTTP will call no more for this request

    std::mutex mutex; // guards what follows against the waiting thread's late look
    bool connected = false;
    bool finished = false;
    // What this request has asked WinHTTP for and not yet been told about. Wine has been seen to
    // deliver a body notification of a request closed at its deadline to the next request (a
    // fresh one, before its headers): a notification nothing asked for is not this request's.
    bool dataAsked = false;
    bool readAsked = false;
    // Set by the waiting thread before it closes the request: from then on no callback asks WinHTTP
    // for more (Wine's WinHTTP has crashed running a data query queued for a request whose
    // connection its close had already dropped). Recursive: an ask may call back at once.
    std::recursive_mutex askMutex;
    bool givenUp = false;
    DWORD error = ERROR_SUCCESS; // WinHTTP's error when the request failed
    bool tooLarge = false;
    bool lengthDeclared = false;
    unsigned long long declaredLength = 0;
    DWORD status = 0;
    std::string body;
    char buffer[16384];
};

void Finish(RequestState& state, DWORD error)
{
    {
        std::lock_guard lock(state.mutex);
        if (state.finished)
            return;
        state.finished = true;
        state.error = error;
    }
    SetEvent(state.done);
}

// Reads the Content-Length header into the state; true when it declares more than the cap.
bool DeclaresMoreThan(RequestState& state, size_t cap)
{
    wchar_t text[32] = {};
    DWORD size = sizeof text;
    if (!WinHttpQueryHeaders(state.request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return false;
    unsigned long long value = 0;
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
        if (*c < L'0' || *c > L'9')
            return false;
        if (value > cap)
            return true;
        value = value * 10 + static_cast<unsigned long long>(*c - L'0');
    }
    state.lengthDeclared = true;
    state.declaredLength = value;
    return value > cap;
}

// The body has ended: whole when it holds as many bytes as were declared.
void BodyEnded(RequestState& state)
{
    const bool whole = !state.lengthDeclared || state.body.size() == state.declaredLength;
    Finish(state, whole ? ERROR_SUCCESS : ERROR_WINHTTP_CONNECTION_ERROR);
}

// An error to finish with for a call that failed: never ERROR_SUCCESS, which would read as a
// whole answer (Wine has been seen to fail a call without setting the last error).
DWORD FailedCallError()
{
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? ERROR_WINHTTP_INTERNAL_ERROR : error;
}

void ReadMore(RequestState& state)
{
    std::lock_guard ask(state.askMutex);
    if (state.givenUp)
        return;
    state.dataAsked = true;
    if (!WinHttpQueryDataAvailable(state.request, nullptr)) {
        state.dataAsked = false;
        Finish(state, FailedCallError());
    }
}

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD infoLength)
{
    auto* state = reinterpret_cast<RequestState*>(context);
    if (state == nullptr)
        return; // the session's and the connection's own notifications
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER: {
        std::lock_guard lock(state->mutex);
        state->connected = true;
        break;
    }
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE: {
        std::lock_guard ask(state->askMutex);
        if (!state->givenUp && !WinHttpReceiveResponse(state->request, nullptr))
            Finish(*state, FailedCallError());
        break;
    }
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE: {
        DWORD code = 0;
        DWORD size = sizeof code;
        if (!WinHttpQueryHeaders(state->request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX)) {
            Finish(*state, ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
            break;
        }
        state->status = code;
        // A declared length beyond the cap is refused before any of the body is read.
        if (DeclaresMoreThan(*state, state->bodyCap)) {
            state->tooLarge = true;
            Finish(*state, ERROR_SUCCESS);
            break;
        }
        ReadMore(*state);
        break;
    }
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE: {
        if (!state->dataAsked)
            break;
        state->dataAsked = false;
        DWORD available = *static_cast<DWORD*>(info);
        if (available == 0) {
            BodyEnded(*state);
            break;
        }
        // One byte more than the cap allows is asked for, so that a body that grows beyond the
        // cap is known as soon as it does.
        size_t room = state->bodyCap - state->body.size() + 1;
        DWORD want = static_cast<DWORD>(std::min<size_t>({available, sizeof state->buffer, room}));
        std::lock_guard ask(state->askMutex);
        if (state->givenUp)
            break;
        state->readAsked = true;
        if (!WinHttpReadData(state->request, state->buffer, want, nullptr)) {
            state->readAsked = false;
            Finish(*state, FailedCallError());
        }
        break;
    }
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE: {
        if (!state->readAsked)
            break;
        state->readAsked = false;
        if (infoLength == 0) {
            BodyEnded(*state);
            break;
        }
        if (infoLength > state->bodyCap - state->body.size()) {
            state->tooLarge = true;
            Finish(*state, ERROR_SUCCESS);
            break;
        }
        state->body.append(state->buffer, infoLength);
        ReadMore(*state);
        break;
    }
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        Finish(*state, static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError);
        break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
        SetEvent(state->closed);
        break;
    default:
        break;
    }
}

HttpResponse Failure(HttpFailure failure, std::string reason)
{
    HttpResponse response;
    response.failure = failure;
    response.reason = std::move(reason);
    return response;
}

std::wstring Wide(const std::string& text)
{
    return WideFromUtf8(text);
}

DWORD MillisecondsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

// Owns a WinHTTP handle.
class InternetHandle
{
public:
    explicit InternetHandle(HINTERNET handle = nullptr)
        : handle_(handle)
    {
    }
    ~InternetHandle()
    {
        if (handle_ != nullptr)
            WinHttpCloseHandle(handle_);
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET Get() const { return handle_; }

private:
    HINTERNET handle_;
};

// The connection ended before a whole answer. WinHTTP under Wine passes some Winsock errors
// through as they are (a reset connection as WSAECONNRESET).
bool IsConnectionEnd(DWORD error)
{
    switch (error) {
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_INVALID_HEADER:
    case ERROR_WINHTTP_HEADER_NOT_FOUND:
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case ERROR_NETNAME_DELETED:
    case ERROR_CONNECTION_ABORTED:
        return true;
    default:
        return false;
    }
}

HttpResponse Outcome(RequestState& state, bool inTime, size_t bodyCap, const std::string& address)
{
    std::lock_guard lock(state.mutex);
    if (!inTime)
        return state.connected
            ? Failure(HttpFailure::kDeadline, "no whole answer within the deadline")
            : Failure(HttpFailure::kConnectTimeout, "no connection to " + address + " within the deadline");
    if (state.tooLarge)
        return Failure(HttpFailure::kBodyTooLarge,
                       "the answer's body is larger than " + std::to_string(bodyCap) + " bytes");
    const std::string code = " (WinHTTP error " + std::to_string(state.error) + ")";
    if (state.error == ERROR_SUCCESS && state.status == 0) // no status line was read: no answer
        return Failure(HttpFailure::kConnectionLost, "the connection ended before an HTTP status line");
    if (state.error == ERROR_SUCCESS) {
        HttpResponse response;
        response.status = static_cast<int>(state.status);
        response.body = std::move(state.body);
        return response;
    }
    if (state.error == ERROR_WINHTTP_CANNOT_CONNECT || state.error == WSAECONNREFUSED)
        return state.connected
            ? Failure(HttpFailure::kConnectionLost, "the connection ended before a whole HTTP answer" + code)
            : Failure(HttpFailure::kConnectionRefused, address + " refused the connection");
    if (state.error == ERROR_WINHTTP_TIMEOUT)
        return state.connected
            ? Failure(HttpFailure::kDeadline, "no whole answer within the deadline")
            : Failure(HttpFailure::kConnectTimeout, "no connection to " + address + " within the deadline");
    if (state.error == ERROR_WINHTTP_HEADER_SIZE_OVERFLOW
        || state.error == ERROR_WINHTTP_CHUNKED_ENCODING_HEADER_SIZE_OVERFLOW)
        return Failure(HttpFailure::kConnectionLost,
                       "the answer's head is larger than " + std::to_string(kMaxHeadBytes) + " bytes" + code);
    if (IsConnectionEnd(state.error))
        return Failure(HttpFailure::kConnectionLost, "the connection ended before a whole HTTP answer" + code);
    return Failure(HttpFailure::kOther, "HTTP layer:" + code);
}

} // namespace

std::unique_ptr<HttpRequestExecutor> CreateHttpRequestExecutor(std::string host, int port, size_t bodyCap)
{
    return std::make_unique<WinHttpExecutor>(std::move(host), port, bodyCap);
}

WinHttpExecutor::WinHttpExecutor(std::string host, int port, size_t bodyCap)
    : host_(std::move(host))
    , port_(port)
    , bodyCap_(bodyCap)
{
}

HttpResponse WinHttpExecutor::Execute(const HttpRequest& request)
{
    const Clock::time_point deadline = Clock::now() + request.deadline;
    if (port_ <= 0 || port_ > 65535)
        return Failure(HttpFailure::kOther, "HTTP layer: no such port");
    if (request.cancelled && request.cancelled())
        return Failure(HttpFailure::kCancelled, "given up before it was sent");

    // A session per call: nothing is kept between calls, not even a connection.
    InternetHandle session(WinHttpOpen(L"rd", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
    if (session.Get() == nullptr)
        return Failure(HttpFailure::kOther, "HTTP layer: WinHTTP error " + std::to_string(GetLastError()));
    // WinHTTP's own time-outs lie a second beyond the deadline, so that the caller's wait, not a
    // receive that WinHTTP gives up (Wine then reports the body's end), ends a slow answer.
    const int limit = static_cast<int>(std::max<DWORD>(MillisecondsLeft(deadline), 1)) + 1000;
    WinHttpSetTimeouts(session.Get(), limit, limit, limit, limit);
    if (WinHttpSetStatusCallback(session.Get(), OnStatus, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0)
        == WINHTTP_INVALID_STATUS_CALLBACK)
        return Failure(HttpFailure::kOther, "HTTP layer: WinHTTP error " + std::to_string(GetLastError()));
    InternetHandle connection(WinHttpConnect(session.Get(), Wide(host_).c_str(), static_cast<INTERNET_PORT>(port_), 0));
    if (connection.Get() == nullptr)
        return Failure(HttpFailure::kOther, "HTTP layer: WinHTTP error " + std::to_string(GetLastError()));

    std::wstring headers = L"Connection: close\r\n";
    for (const HttpHeader& header : request.headers)
        headers += Wide(header.name) + L": " + Wide(header.value) + L"\r\n";
    if (!request.body.empty())
        headers += L"Content-Type: " + Wide(request.contentType) + L"\r\n";

    // The state outlives this call when WinHTTP does not confirm the request's end in time: it is
    // then left to WinHTTP rather than freed under a callback that may still come.
    auto* state = new RequestState;
    state->bodyCap = bodyCap_;
    state->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    state->closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto release = [state] {
        CloseHandle(state->done);
        CloseHandle(state->closed);
        delete state;
    };
    if (state->done == nullptr || state->closed == nullptr) {
        release();
        return Failure(HttpFailure::kOther, "HTTP layer: no event");
    }
    state->request
        = WinHttpOpenRequest(connection.Get(), Wide(HttpMethodName(request.method)).c_str(), Wide(request.path).c_str(),
                             nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
    if (state->request == nullptr) {
        DWORD error = GetLastError();
        release();
        return Failure(HttpFailure::kOther, "HTTP layer: WinHTTP error " + std::to_string(error));
    }
    // The context set here comes back with every notification of this request.
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(state);
    WinHttpSetOption(state->request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    // One connection per call, as the session per call intends: WinHTTP would otherwise ask for
    // keep-alive and hold the connection in its pool, and the service a worker for it. Without
    // keep-alive WinHTTP (Wine's at least) sends no Connection header, which in HTTP/1.1 still
    // means keep-alive to the service: the header list says close.
    DWORD noKeepAlive = WINHTTP_DISABLE_KEEP_ALIVE;
    WinHttpSetOption(state->request, WINHTTP_OPTION_DISABLE_FEATURE, &noKeepAlive, sizeof noKeepAlive);
    // A redirect is an answer like any other: WinHTTP would follow it, and send the request, token
    // and all, to wherever the Location names.
    DWORD neverRedirect = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(state->request, WINHTTP_OPTION_REDIRECT_POLICY, &neverRedirect, sizeof neverRedirect);
    // The answer's head is bounded as its body is (WinHTTP's own default is 64 KiB); a longer head
    // fails the request with ERROR_WINHTTP_HEADER_SIZE_OVERFLOW. Nothing is drained: no answer
    // is read past its end, since the connection is not kept.
    DWORD headLimit = kMaxHeadBytes;
    WinHttpSetOption(state->request, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &headLimit, sizeof headLimit);
    const DWORD bodyLength = static_cast<DWORD>(request.body.size());
    if (!WinHttpSendRequest(state->request, headers.c_str(), static_cast<DWORD>(-1),
                            bodyLength == 0 ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(request.body.data()),
                            bodyLength, bodyLength, context))
        Finish(*state, FailedCallError());

    // With a cancel check the wait is cut into slices of 50 ms, asking the check between them.
    bool inTime = false;
    bool cancelled = false;
    for (;;) {
        const DWORD left = MillisecondsLeft(deadline);
        const DWORD slice = request.cancelled ? std::min<DWORD>(left, 50) : left;
        if (WaitForSingleObject(state->done, slice) == WAIT_OBJECT_0) {
            inTime = true;
            break;
        }
        if (slice == left)
            break; // the deadline has passed
        if (request.cancelled()) {
            cancelled = true;
            break;
        }
    }
    // Closing the request cancels what is still under way; WinHTTP then says it will call no more.
    // After the deadline the call does not wait for that: a receive that is under way may end only
    // when its own time-out passes, and the state is left to WinHTTP until then.
    {
        std::lock_guard ask(state->askMutex);
        state->givenUp = true;
    }
    WinHttpCloseHandle(state->request);
    const bool confirmed = WaitForSingleObject(state->closed, inTime ? 1000 : 20) == WAIT_OBJECT_0;
    HttpResponse response = cancelled ? Failure(HttpFailure::kCancelled, "given up while it ran")
                                      : Outcome(*state, inTime, bodyCap_, host_ + ":" + std::to_string(port_));
    if (confirmed)
        release();
    return response;
}
