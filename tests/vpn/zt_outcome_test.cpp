// Outcomes of the network operations: the one table from what the HTTP layer gave (each executor
// failure, each status) and from each kind of body to an outcome, the codes that stand for them,
// and their English wording (rdiag's). Over a scripted executor: no network, the same on both
// builds.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "platform/http_request_executor.h"
#include "vpn/zt_network_manager.h"
#include "vpn/zt_outcome.h"
#include "vpn/zt_status_codes.h"

namespace {

// Pins how the results of HTTP requests become ZtOutcome values, number codes and English
// sentences. The first table feeds hand-made responses straight to OutcomeOfResponse. The second
// runs ZTNetworkManager over a ScriptedExecutor, which hands back one canned response and counts
// the calls, so a case can also tell how often something was sent. The remaining tests build
// outcomes directly and check OutcomeCode and DescribeStatus. A row's name becomes part of its
// gtest name, so it must be unique in its table and hold only letters, digits and underscores.
struct ResponseCase
{
    const char* name;
    HttpResponse response;
    // Goes in as the second argument of OutcomeOfResponse and matters for a 401: with a token read
    // the outcome is kTokenRefused, code 401; without one it is kTokenUnreadable, code -10. The
    // default spares the other rows from naming it.
    bool tokenRead = true;
    ZtFailure failure;
    int httpStatus;
    // The HTTP status itself where the answer's status tells the story, else a negative number.
    // The two can differ: no_token_refused keeps httpStatus 401 but has code -10.
    int code;
};

// Status 0 stands for no answer at all. The reason is deliberately not empty, so that the test can
// see it arrive unchanged in the outcome.
HttpResponse Failed(HttpFailure failure)
{
    return HttpResponse {.failure = failure, .status = 0, .body = {}, .reason = "the layer's words"};
}

// Leaves the reason empty, so a reason found in an outcome built from such a response was added
// further up, by the manager.
HttpResponse Answered(int status, std::string body = "{}")
{
    return HttpResponse {.failure = HttpFailure::kNone, .status = status, .body = std::move(body), .reason = {}};
}

// Server errors and redirects share kServiceFailed, and only the status in the code tells them
// apart: 500 gives 500, 302 gives 302. A redirect is thus a failure, not something to follow.
const ResponseCase kResponseCases[] = {
    {.name = "refused",
     .response = Failed(HttpFailure::kConnectionRefused),
     .failure = ZtFailure::kNoService,
     .httpStatus = 0,
     .code = -1},
    {.name = "connect_timeout",
     .response = Failed(HttpFailure::kConnectTimeout),
     .failure = ZtFailure::kConnectTimeout,
     .httpStatus = 0,
     .code = -2},
    {.name = "deadline",
     .response = Failed(HttpFailure::kDeadline),
     .failure = ZtFailure::kNoAnswer,
     .httpStatus = 0,
     .code = -3},
    {.name = "connection_lost",
     .response = Failed(HttpFailure::kConnectionLost),
     .failure = ZtFailure::kConnectionLost,
     .httpStatus = 0,
     .code = -4},
    {.name = "body_too_large",
     .response = Failed(HttpFailure::kBodyTooLarge),
     .failure = ZtFailure::kBodyTooLarge,
     .httpStatus = 0,
     .code = -9},
    {.name = "cancelled",
     .response = Failed(HttpFailure::kCancelled),
     .failure = ZtFailure::kCancelled,
     .httpStatus = 0,
     .code = -13},
    {.name = "other",
     .response = Failed(HttpFailure::kOther),
     .failure = ZtFailure::kRequestFailed,
     .httpStatus = 0,
     .code = -8},
    {.name = "ok", .response = Answered(200), .failure = ZtFailure::kNone, .httpStatus = 200, .code = 200},
    {.name = "token_refused",
     .response = Answered(401),
     .failure = ZtFailure::kTokenRefused,
     .httpStatus = 401,
     .code = 401},
    {.name = "no_token_refused",
     .response = Answered(401),
     .tokenRead = false,
     .failure = ZtFailure::kTokenUnreadable,
     .httpStatus = 401,
     .code = -10},
    {.name = "not_found", .response = Answered(404), .failure = ZtFailure::kNotFound, .httpStatus = 404, .code = 404},
    {.name = "server_error",
     .response = Answered(500),
     .failure = ZtFailure::kServiceFailed,
     .httpStatus = 500,
     .code = 500},
    {.name = "redirect",
     .response = Answered(302),
     .failure = ZtFailure::kServiceFailed,
     .httpStatus = 302,
     .code = 302},
};

class OutcomeOfResponseTest : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P(OutcomeOfResponseTest, EachFailureAndStatusHasItsKindAndCode)
{
    const ResponseCase& c = GetParam();
    const ZtOutcome outcome = OutcomeOfResponse(c.response, c.tokenRead);
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(outcome.httpStatus, c.httpStatus);
    // The code depends on kind and status together, which is why it is taken from the whole
    // outcome and not from the failure alone.
    EXPECT_EQ(OutcomeCode(outcome), c.code);
    EXPECT_EQ(outcome.reason, c.response.reason) << "the layer's words go along";
}

INSTANTIATE_TEST_SUITE_P(Responses, OutcomeOfResponseTest, ::testing::ValuesIn(kResponseCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Answers every request with one scripted response.
class ScriptedExecutor : public HttpRequestExecutor
{
public:
    explicit ScriptedExecutor(HttpResponse response)
        : response_(std::move(response))
    {
    }
    HttpResponse Execute(const HttpRequest&) override
    {
        ++calls;
        // Returns a copy, so a second call would get the same answer and show up in the count
        // instead of failing in some other way.
        return response_;
    }
    // Public because the tests read it after the manager has run, through the shared_ptr they keep
    // for themselves.
    int calls = 0;

private:
    HttpResponse response_;
};

// Lets a table row name a manager call as plain data; the switch in the test body turns it into
// the call. A new value needs a case there, or the outcome keeps its default-built state.
enum class Operation {
    kNodeStatus,
    kListNetworks,
    kJoin,
    kNetworkStatus,
    kLeave,
};

struct OperationCase
{
    const char* name;
    Operation operation;
    HttpResponse response;
    bool tokenFile = true; // a token file is there (else neither file can be read)
    ZtFailure failure;
    // 0 when a 200 answer is rejected for its body: "<html>" for the node status gives kBadAnswer
    // with httpStatus 0. A 401 or 404 keeps its status.
    int httpStatus;
    const char* subject = ""; // "PLANET" and "TOKENS" stand for the fixture's paths
};

constexpr const char* kNetwork = "0123456789000001";

// Mostly 200 answers, where the body decides. Leaving shows the finest line: {"result":false} is a
// refusal, while an empty object means there was nothing to leave and counts as success. A join
// answered with the record of another ID is a bad answer, even though that record says OK.
const OperationCase kOperationCases[] = {
    {.name = "node_status",
     .operation = Operation::kNodeStatus,
     .response = Answered(200, R"({"address":"4f2a91c3d7","online":true})"),
     .failure = ZtFailure::kNone,
     .httpStatus = 200},
    {.name = "node_status_not_json",
     .operation = Operation::kNodeStatus,
     .response = Answered(200, "<html>"),
     .failure = ZtFailure::kBadAnswer,
     .httpStatus = 0},
    {.name = "node_status_without_address",
     .operation = Operation::kNodeStatus,
     .response = Answered(200, "{}"),
     .failure = ZtFailure::kBadAnswer,
     .httpStatus = 0},
    {.name = "list_not_an_array",
     .operation = Operation::kListNetworks,
     .response = Answered(200, "{}"),
     .failure = ZtFailure::kBadAnswer,
     .httpStatus = 0},
    {.name = "list_empty",
     .operation = Operation::kListNetworks,
     .response = Answered(200, "[]"),
     .failure = ZtFailure::kNone,
     .httpStatus = 200},
    {.name = "join_record_of_another_network",
     .operation = Operation::kJoin,
     .response = Answered(200, R"({"id":"1122334455667788","status":"OK"})"),
     .failure = ZtFailure::kBadAnswer,
     .httpStatus = 0},
    {.name = "status_json_null",
     .operation = Operation::kNetworkStatus,
     .response = Answered(200, "null"),
     .failure = ZtFailure::kBadAnswer,
     .httpStatus = 0},
    {.name = "status_not_joined",
     .operation = Operation::kNetworkStatus,
     .response = Answered(404),
     .failure = ZtFailure::kNotFound,
     .httpStatus = 404},
    {.name = "leave_result_false",
     .operation = Operation::kLeave,
     .response = Answered(200, R"({"result":false})"),
     .failure = ZtFailure::kRefusedInAnswer,
     .httpStatus = 0,
     .subject = kNetwork},
    {.name = "leave_not_joined_is_success",
     .operation = Operation::kLeave,
     .response = Answered(200, "{}"),
     .failure = ZtFailure::kNone,
     .httpStatus = 200},
    {.name = "refused_without_token_file",
     .operation = Operation::kNodeStatus,
     .response = Answered(401),
     .tokenFile = false,
     .failure = ZtFailure::kTokenUnreadable,
     .httpStatus = 401,
     .subject = "TOKENS"},
    {.name = "refused_with_token_file",
     .operation = Operation::kNodeStatus,
     .response = Answered(401),
     .failure = ZtFailure::kTokenRefused,
     .httpStatus = 401},
    {.name = "nothing_listening",
     .operation = Operation::kListNetworks,
     .response = Failed(HttpFailure::kConnectionRefused),
     .failure = ZtFailure::kNoService,
     .httpStatus = 0},
};

// Gives each row its own paths, built from the row's name, so that cases run side by side do not
// touch each other's token file.
class OperationOutcomeTest : public ::testing::TestWithParam<OperationCase>
{
protected:
    void SetUp() override
    {
        // A prefix for file names, not a directory: nothing creates it. TempDir() already ends
        // with a separator.
        dir_ = ::testing::TempDir() + "outcome-" + GetParam().name;
        tokenPath_ = dir_ + "-authtoken.secret";
        userTokenPath_ = dir_ + "-user-token";
        // A file left behind by an interrupted run would make the row without a token file find
        // one.
        std::remove(tokenPath_.c_str());
        if (GetParam().tokenFile) {
            std::FILE* file = std::fopen(tokenPath_.c_str(), "w");
            // A fatal failure here makes gtest skip the test body, so no case runs with a token
            // file it only believes to be there.
            ASSERT_NE(file, nullptr);
            std::fputs("secret\n", file);
            std::fclose(file);
        }
    }
    void TearDown() override { std::remove(tokenPath_.c_str()); }

    std::string dir_;
    std::string tokenPath_;
    // No file is ever written at this path, so with tokenFile false both places to read a token
    // from are missing.
    std::string userTokenPath_;
};

TEST_P(OperationOutcomeTest, EachStatusAndBodyHasItsOutcome)
{
    const OperationCase& c = GetParam();
    auto executor = std::make_shared<ScriptedExecutor>(c.response);
    // No row needs a planet file: the operations on one network get the full 16-digit ID, and a
    // planet is needed only to form an ID from a shorter number.
    ZTNetworkManager manager(executor, tokenPath_, dir_ + "-no-planet", std::chrono::milliseconds(2000),
                             userTokenPath_);
    ZtOutcome outcome;
    NodeStatusDto node;
    std::vector<NetworkStatusDto> networks;
    NetworkStatusDto network;
    switch (c.operation) {
    case Operation::kNodeStatus:
        outcome = manager.getNodeStatus(node);
        break;
    case Operation::kListNetworks:
        outcome = manager.listNetworks(networks);
        break;
    case Operation::kJoin:
        outcome = manager.joinNetwork(kNetwork);
        break;
    case Operation::kNetworkStatus:
        outcome = manager.networkStatus(kNetwork, network);
        break;
    case Operation::kLeave:
        outcome = manager.leaveNetwork(kNetwork);
        break;
    }
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(outcome.httpStatus, c.httpStatus);
    // Ties Ok() to the kind of failure, not to the status of the answer: leave_result_false was
    // answered with 200 and still must not be Ok.
    EXPECT_EQ(outcome.Ok(), c.failure == ZtFailure::kNone);
    // The real paths are known only once the fixture is set up, so the table holds a word in their
    // place. For refused_without_token_file the subject must name both files, the authtoken path
    // first, then a comma and the user token path.
    const std::string subject
        = std::string(c.subject) == "TOKENS" ? tokenPath_ + ", " + userTokenPath_ : std::string(c.subject);
    EXPECT_EQ(outcome.subject, subject);
    // A refused token and a 404 may come without a reason. The rejected bodies and the unreadable
    // token also start from a response with an empty reason, so there the manager has to supply
    // the words.
    if (!outcome.Ok() && c.failure != ZtFailure::kTokenRefused && c.failure != ZtFailure::kNotFound) {
        EXPECT_FALSE(outcome.reason.empty()) << "support gets the failing layer's words";
    }
    // Exactly one request per operation: no retry after a failure, and a missing token file does
    // not stop the request from being sent.
    EXPECT_EQ(executor->calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Operations, OperationOutcomeTest, ::testing::ValuesIn(kOperationCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Refusals before anything is sent: a text that names no network, a number without a planet.
TEST(OperationOutcome, RefusedTextsSendNothing)
{
    // Would answer 200 if asked, so only the checks made before sending can produce the failures
    // below.
    auto executor = std::make_shared<ScriptedExecutor>(Answered(200));
    const std::string planet = ::testing::TempDir() + "outcome-no-planet";
    ZTNetworkManager manager(executor, ::testing::TempDir() + "outcome-no-token", planet);
    // Eight characters, but x is no digit. The text is judged before the planet is looked for, or
    // this would come out as kNoPlanet.
    const ZtOutcome number = manager.joinNetwork("1234567x");
    EXPECT_EQ(number.failure, ZtFailure::kBadNetworkNumber);
    EXPECT_EQ(number.subject, "\"1234567x\"");
    // Well formed this time, so the call gets as far as the planet file, and the subject becomes
    // the path of that file.
    const ZtOutcome noPlanet = manager.joinNetwork("12345678");
    EXPECT_EQ(noPlanet.failure, ZtFailure::kNoPlanet);
    EXPECT_EQ(noPlanet.subject, planet);
    // Placed in a request path, this text would lead to another route, so it has to be turned down
    // as an ID before any path is built.
    EXPECT_EQ(manager.leaveNetwork("../status").failure, ZtFailure::kBadNetworkId);
    EXPECT_EQ(manager.LeaveDiagnosisNetworks(std::chrono::milliseconds(500)).failure, ZtFailure::kNoPlanet);
    EXPECT_EQ(executor->calls, 0);
}

// The program's own failures have codes of their own: none is an HTTP status, no two share one.
TEST(OutcomeCode, OwnFailuresHaveCodesNoHttpStatusCanBeTakenFor)
{
    std::set<int> codes;
    for (ZtFailure failure : kEveryZtFailure) {
        const ZtOutcome outcome = ZtOutcome::Failed(failure);
        // These four are left out because their code is not a negative number of their own:
        // success and the kinds told by the service's status. kTokenUnreadable stays in, since its
        // code is -10 although it comes with a 401.
        if (failure == ZtFailure::kNone || failure == ZtFailure::kTokenRefused || failure == ZtFailure::kNotFound
            || failure == ZtFailure::kServiceFailed)
            continue;
        const int code = OutcomeCode(outcome);
        EXPECT_LT(code, 0) << static_cast<int>(failure);
        // insert() reports false in second when the code is already in the set, which is how a
        // shared code is caught.
        EXPECT_TRUE(codes.insert(code).second) << code << " is taken twice";
    }
}

struct DescribeCase
{
    const char* name;
    ZtOutcome outcome;
    const char* expected;
};

// The expected text is the kind's sentence, then the reason in square brackets if there is one,
// then the code in parentheses; success has neither. The subject is not printed by itself: in
// no_planet "/p" appears only because the reason mentions it.
const DescribeCase kDescribeCases[] = {
    {.name = "success", .outcome = ZtOutcome::Success(), .expected = "Success"},
    {.name = "no_service",
     .outcome = ZtOutcome::Failed(ZtFailure::kNoService, "127.0.0.1:9993", "127.0.0.1:9993 refused the connection"),
     .expected
     = "No ZeroTier service is listening; is ZeroTier One running? [127.0.0.1:9993 refused the connection] (-1)"},
    {.name = "token_refused",
     .outcome = ZtOutcome {ZtFailure::kTokenRefused, 401, {}, {}},
     .expected = "The ZeroTier service refused the token; the token file is stale or belongs to another service (401)"},
    {.name = "http_503",
     .outcome = ZtOutcome {ZtFailure::kServiceFailed, 503, {}, {}},
     .expected = "The ZeroTier service answered with a failure (503)"},
    {.name = "no_ipv4",
     .outcome = ZtOutcome::Failed(ZtFailure::kNoIPv4Address),
     .expected = "This network gives the PC no IPv4 address; vehicle interfaces are reached over IPv4 (-14)"},
    {.name = "refused_in_answer",
     .outcome
     = ZtOutcome::Failed(ZtFailure::kRefusedInAnswer, "0123456789000001", "the service did not leave 0123456789000001"),
     .expected
     = "The ZeroTier service did not carry out the request [the service did not leave 0123456789000001] (-15)"},
    {.name = "no_planet",
     .outcome = ZtOutcome::Failed(ZtFailure::kNoPlanet, "/p", "no usable planet file at /p"),
     .expected
     = "The network ID cannot be formed: the ZeroTier planet file cannot be used [no usable planet file at /p] (-16)"},
};

class DescribeStatusTest : public ::testing::TestWithParam<DescribeCase>
{
};

TEST_P(DescribeStatusTest, SentenceReasonAndCode)
{
    EXPECT_EQ(DescribeStatus(GetParam().outcome), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, DescribeStatusTest, ::testing::ValuesIn(kDescribeCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DescribeStatus, EveryKindHasItsOwnSentence)
{
    std::set<std::string> sentences;
    // Looks up the bare sentence and not DescribeStatus, whose code at the end would make two
    // equal sentences look different.
    for (ZtFailure failure : kEveryZtFailure)
        EXPECT_TRUE(sentences.insert(EnglishStatusTexts().Text(failure)).second) << static_cast<int>(failure);
}

} // namespace
