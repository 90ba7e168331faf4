// The request executor's contract against zt-standin's hostile answers: every call ends within its
// deadline whatever the service does, a body beyond the cap fails with its own code, and ordinary
// answers (any status) come back whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "platform/http_request_executor.h"
#include "tests/support/row_name.h"
#include "tests/support/test_platform.h"
#include "tests/support/zt_standin_process.h"
#include "tests/vpn/raw_http_capture.h"

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kDeadline {400};
constexpr size_t kSmallCap = 1000;

// What Wine's WinHTTP gives where it differs from Windows' (the program is written for Windows).
struct WineOutcome
{
    HttpFailure failure;
    int status = 0;
};

struct HostileCase
{
    const char* name;
    const char* fault; // the fault's JSON members, for every request
    HttpFailure failure; // what the call ends in
    int status = 0; // the status, when an answer arrives
    std::optional<WineOutcome> underWine = std::nullopt; // when Wine ends the call otherwise
};

// Wine's WinHTTP accepts WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE and does not apply it (it logs a
// "fixme" for it): it takes a long status line whole, and reads endless header lines into memory
// until the deadline ends the call. Windows fails such an answer with
// ERROR_WINHTTP_HEADER_SIZE_OVERFLOW as soon as the head passes the bound.
constexpr WineOutcome kWineTakesLongHead {.failure = HttpFailure::kNone, .status = 200};
constexpr WineOutcome kWineReadsHeadsToDeadline {.failure = HttpFailure::kDeadline};

const HostileCase kHostile[] = {
    // A byte every 100 ms keeps each read of the layer below alive; only a deadline over the whole
    // call ends these.
    {.name = "DrippingHeaders", .fault = R"("dripHeaders": true, "dripMs": 100)", .failure = HttpFailure::kDeadline},
    {.name = "DrippingBody", .fault = R"("dripBody": true, "dripMs": 100)", .failure = HttpFailure::kDeadline},
    {.name = "Hanging", .fault = R"("hang": true)", .failure = HttpFailure::kDeadline},
    {.name = "SlowerThanDeadline", .fault = R"("delayMs": 1500)", .failure = HttpFailure::kDeadline},
    {.name = "EndlessChunked", .fault = R"("endlessChunked": true)", .failure = HttpFailure::kBodyTooLarge},
    {.name = "HugeAnnounced", .fault = R"("hugeBody": 1500000000)", .failure = HttpFailure::kBodyTooLarge},
    {.name = "HugeUntilClose", .fault = R"("hugeBodyUnannounced": 1500000000)", .failure = HttpFailure::kBodyTooLarge},
    {.name = "OneOverCapAnnounced", .fault = R"("hugeBody": 1001)", .failure = HttpFailure::kBodyTooLarge},
    {.name = "OneOverCapUntilClose", .fault = R"("hugeBodyUnannounced": 1001)", .failure = HttpFailure::kBodyTooLarge},
    {.name = "AtCapAnnounced", .fault = R"("hugeBody": 1000)", .failure = HttpFailure::kNone, .status = 200},
    {.name = "Closed", .fault = R"("close": true)", .failure = HttpFailure::kConnectionLost},
    {.name = "NotHttp", .fault = R"("notHttp": true)", .failure = HttpFailure::kConnectionLost},
    // The answer's head is bounded as its body is: a reason phrase of 60,000 bytes, header lines
    // without end, one header line without end. Each is refused as soon as it passes the bound,
    // holding no more than the bound.
    {.name = "LongStatusLine",
     .fault = R"("longStatusLine": 60000)",
     .failure = HttpFailure::kConnectionLost,
     .underWine = kWineTakesLongHead},
    {.name = "EndlessHeaders",
     .fault = R"("endlessHeaders": true)",
     .failure = HttpFailure::kConnectionLost,
     .underWine = kWineReadsHeadsToDeadline},
    {.name = "EndlessHeaderLine",
     .fault = R"("endlessHeaderLine": true)",
     .failure = HttpFailure::kConnectionLost,
     .underWine = kWineReadsHeadsToDeadline},
    // A first line that reads as HTTP to a lenient parser but carries no three-digit status.
    {.name = "NoStatusCode", .fault = R"("raw": "HTTP/200 OK\n\n{}")", .failure = HttpFailure::kConnectionLost},
    {.name = "FourDigitStatus",
     .fault = R"("raw": "HTTP/1.1 2000 OK\r\nContent-Length: 2\r\n\r\n{}")",
     .failure = HttpFailure::kConnectionLost},
    // Nothing is decoded: a body said to be compressed comes back as sent (here not even gzip),
    // so a compression bomb is only as large as its bytes, under the cap.
    {.name = "ClaimedCompressed",
     .fault = R"("raw": "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 2\r\n\r\n{}")",
     .failure = HttpFailure::kNone,
     .status = 200},
    {.name = "ServerError",
     .fault = R"("status": 500, "body": "{\"e\":1}")",
     .failure = HttpFailure::kNone,
     .status = 500},
};

class HostileAnswer : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileAnswer, CallEndsAsTheContractSays)
{
    const HostileCase& c = GetParam();
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start(std::string(R"({"faults": [{)") + c.fault + "}]}"));
    auto executor = CreateHttpRequestExecutor("127.0.0.1", standin.Port(), kSmallCap);
    for (HttpMethod method : {HttpMethod::kGet, HttpMethod::kPost, HttpMethod::kDelete}) {
        HttpRequest request;
        request.method = method;
        request.path = "/status";
        request.body = method == HttpMethod::kPost ? "{}" : "";
        request.contentType = "application/json";
        request.deadline = kDeadline;
        const auto started = std::chrono::steady_clock::now();
        HttpResponse response = executor->Execute(request);
        const auto took = std::chrono::steady_clock::now() - started;
        HttpFailure expected = c.failure;
        int expectedStatus = c.status;
        if (c.underWine && rd_test::UnderWine()) {
            expected = c.underWine->failure;
            expectedStatus = c.underWine->status;
        }
        // The stand-in resets the connection right after its last byte. A small body that fits in
        // one read then meets Windows' rule that a reset discards what was received before it: the
        // call ends as a lost connection before the cap can be seen, which the contract allows too.
        if (rd_test::kOnWindows && std::string(c.name).rfind("OneOverCap", 0) == 0
            && response.failure == HttpFailure::kConnectionLost)
            expected = HttpFailure::kConnectionLost;
        EXPECT_EQ(response.failure, expected) << HttpMethodName(method) << ": " << response.reason;
        EXPECT_EQ(response.status, expectedStatus) << HttpMethodName(method);
        if (expected != HttpFailure::kNone) {
            EXPECT_FALSE(response.reason.empty());
            EXPECT_TRUE(response.body.empty());
        }
        // Not a speed figure: the deadline is the contract; a second of slack for a loaded machine.
        EXPECT_LT(took, kDeadline + std::chrono::seconds(1)) << HttpMethodName(method);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileAnswer, ::testing::ValuesIn(kHostile),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(RequestExecutor, SendsMethodPathHeadersAndBody)
{
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start());
    auto executor = CreateHttpRequestExecutor("127.0.0.1", standin.Port());
    HttpRequest request;
    request.method = HttpMethod::kPost;
    request.path = "/network/0123456789000001";
    request.headers = {{"X-ZT1-Auth", standin.Token()}};
    request.body = R"({"allowManaged":true})";
    request.contentType = "application/json";
    HttpResponse response = executor->Execute(request);
    ASSERT_EQ(response.failure, HttpFailure::kNone) << response.reason;
    EXPECT_EQ(response.status, 200);
    EXPECT_NE(response.body.find("0123456789000001"), std::string::npos);

    request.method = HttpMethod::kDelete;
    request.body.clear();
    response = executor->Execute(request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, R"({"result":true})");

    request.method = HttpMethod::kGet;
    request.headers = {{"X-ZT1-Auth", "wrong"}};
    response = executor->Execute(request);
    EXPECT_EQ(response.failure, HttpFailure::kNone);
    EXPECT_EQ(response.status, 401);

    auto requests = standin.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/network/0123456789000001");
    EXPECT_EQ(requests[0].token, "ok");
    EXPECT_EQ(requests[0].contentType, "application/json");
    EXPECT_EQ(requests[0].body, R"({"allowManaged":true})");
    EXPECT_EQ(requests[1].method, "DELETE");
    EXPECT_EQ(requests[2].method, "GET");
    EXPECT_EQ(requests[2].token, "wrong");
}

// Nothing is kept between calls: each call asks the service to close its connection after the
// answer. (WinHTTP kept it open by default; a service then holds a worker for it until its own
// keep-alive time ends, and the stand-in took 5 s to stop after every test under Wine.)
TEST(RequestExecutor, EachCallAsksToCloseItsConnection)
{
    RawHttpCapture capture("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
    ASSERT_NE(capture.Port(), 0);
    auto executor = CreateHttpRequestExecutor("127.0.0.1", capture.Port());
    HttpRequest request;
    request.path = "/status";
    HttpResponse response = executor->Execute(request);
    EXPECT_EQ(response.failure, HttpFailure::kNone) << response.reason;
    std::string head = capture.Request();
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(head.find("\r\nconnection: close\r\n"), std::string::npos) << head;
}

// A redirect is an answer like any other: the call gives the 3xx itself and nothing, the token
// least of all, goes to the place it names (another stand-in, which records every request).
struct RedirectCase
{
    const char* name;
    int status;
};

class RedirectAnswer : public ::testing::TestWithParam<RedirectCase>
{
};

TEST_P(RedirectAnswer, IsTheAnswerAndIsNotFollowed)
{
    const int status = GetParam().status;
    ZtStandinProcess elsewhere;
    ASSERT_TRUE(elsewhere.Start());
    const std::string location = "http://127.0.0.1:" + std::to_string(elsewhere.Port()) + "/elsewhere";
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start(R"({"faults": [{"status": )" + std::to_string(status) + R"(, "location": ")" + location
                              + R"("}]})"));
    auto executor = CreateHttpRequestExecutor("127.0.0.1", standin.Port());
    for (HttpMethod method : {HttpMethod::kGet, HttpMethod::kPost, HttpMethod::kDelete}) {
        HttpRequest request;
        request.method = method;
        request.path = "/network/0123456789000001";
        request.headers = {{"X-ZT1-Auth", standin.Token()}};
        request.body = method == HttpMethod::kPost ? "{}" : "";
        request.contentType = "application/json";
        HttpResponse response = executor->Execute(request);
        EXPECT_EQ(response.failure, HttpFailure::kNone) << HttpMethodName(method) << ": " << response.reason;
        EXPECT_EQ(response.status, status) << HttpMethodName(method);
    }
    EXPECT_EQ(standin.Requests().size(), 3u);
    EXPECT_TRUE(elsewhere.Requests().empty()) << "a redirect was followed to " << location;
}

INSTANTIATE_TEST_SUITE_P(Statuses, RedirectAnswer,
                         ::testing::Values(RedirectCase {.name = "temporary redirect 307", .status = 307},
                                           RedirectCase {.name = "moved permanently 301", .status = 301},
                                           RedirectCase {.name = "permanent redirect 308", .status = 308}),
                         ByRowName());

void SetEnvironment(const char* name, const std::string& value)
{
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

// The service is on this machine: a proxy named by the environment is not asked to reach it.
TEST(RequestExecutor, ProxyEnvironmentIsIgnored)
{
    ZtStandinProcess proxy;
    ASSERT_TRUE(proxy.Start());
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start());
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.Port());
    const char* const names[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
    for (const char* name : names)
        SetEnvironment(name, proxyUrl);
    SetEnvironment("no_proxy", "");
    auto executor = CreateHttpRequestExecutor("127.0.0.1", standin.Port());
    HttpRequest request;
    request.path = "/status";
    request.headers = {{"X-ZT1-Auth", standin.Token()}};
    HttpResponse response = executor->Execute(request);
    for (const char* name : names)
        SetEnvironment(name, "");
    EXPECT_EQ(response.failure, HttpFailure::kNone) << response.reason;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(standin.Requests().size(), 1u);
    EXPECT_TRUE(proxy.Requests().empty()) << "the call went through " << proxyUrl;
}

TEST(RequestExecutor, NothingListeningIsRefusedAtOnce)
{
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start());
    const int port = standin.Port();
    standin.Stop();
    auto executor = CreateHttpRequestExecutor("127.0.0.1", port);
    HttpRequest request;
    request.path = "/status";
    HttpResponse response = executor->Execute(request);
    EXPECT_EQ(response.failure, HttpFailure::kConnectionRefused);
    EXPECT_FALSE(response.reason.empty());
}

} // namespace

namespace {

// A caller that is closing gives its call up: the call ends soon after `cancelled` turns true,
// long before its deadline, and a call cancelled before it starts sends nothing.
TEST(RequestExecutor, CancelledCallEndsEarly)
{
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start(R"({"faults": [{"path": "/network", "hang": true}]})"));
    auto executor = CreateHttpRequestExecutor("127.0.0.1", standin.Port());
    HttpRequest request;
    request.path = "/network";
    request.deadline = std::chrono::seconds(10);
    const auto started = std::chrono::steady_clock::now();
    request.cancelled = [&] { return std::chrono::steady_clock::now() - started > milliseconds(200); };
    HttpResponse response = executor->Execute(request);
    EXPECT_EQ(response.failure, HttpFailure::kCancelled) << response.reason;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    request.path = "/status";
    request.cancelled = [] { return true; };
    EXPECT_EQ(executor->Execute(request).failure, HttpFailure::kCancelled);
    // Without the check the executor serves calls as before.
    request.cancelled = {};
    EXPECT_EQ(executor->Execute(request).failure, HttpFailure::kNone);
    auto requests = standin.Requests();
    ASSERT_EQ(requests.size(), 2u) << "the call cancelled beforehand reached the service";
    EXPECT_EQ(requests[0].target, "/network");
    EXPECT_EQ(requests[1].target, "/status");
}

} // namespace
