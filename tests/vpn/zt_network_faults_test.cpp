// Failures below HTTP, answers that are not the record asked for, and refused network IDs: each
// operation fails with a local code, the caller's record stays as it was, and a hanging service
// costs at most the timeout. Only a 200 whose body decodes to the expected record is success.
#include <gtest/gtest.h>

#include <thread>

#include <chrono>

#include "tests/support/row_name.h"
#include "tests/support/zt_standin_process.h"
#include "vpn/zt_network_manager.h"
#include "vpn/zt_status_codes.h"

namespace {

constexpr std::chrono::milliseconds kShortTimeout {300};

struct FaultCase
{
    const char* name;
    std::string fault; // the fault's JSON members, applied to every path
    int readCode; // what status, networks, status-of and join return: each reads its answer
    int leaveCode; // what leave returns
};

// A 200 answer with this raw body on every path.
std::string Answer(const std::string& body)
{
    std::string escaped;
    for (char c : body)
        escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
    return R"("status": 200, "body": ")" + escaped + "\"";
}

// Arrays nested depth deep: what no record is, and what a recursive reader cannot take.
std::string Nest(size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

const FaultCase kFaults[] = {
    {"Closed", R"("close": true)", kZtStatusConnectionLost, kZtStatusConnectionLost},
    {"NotHttp", R"("notHttp": true)", kZtStatusConnectionLost, kZtStatusConnectionLost},
    {"Hang", R"("hang": true)", kZtStatusReadTimeout, kZtStatusReadTimeout},
    {"DelayBeyondTimeout", R"("delayMs": 1500)", kZtStatusReadTimeout, kZtStatusReadTimeout},
    {"NonJson", R"("nonJson": true)", kZtStatusBadAnswer, kZtStatusBadAnswer},
    {"JsonNull", R"("jsonNull": true)", kZtStatusBadAnswer, kZtStatusBadAnswer},
    // Wrong types are absent fields: no node address, no ID, so no record of what was asked; leaving
    // is not contradicted.
    {"WrongTypes", Answer(R"({"address":1,"id":2,"status":[]})"), kZtStatusBadAnswer, 200},
    {"EmptyObject", Answer("{}"), kZtStatusBadAnswer, 200},
    {"ResultFalse", Answer(R"({"result":false})"), kZtStatusBadAnswer, kZtStatusRefusedInAnswer},
    // The record of another network than the one asked.
    {"OtherNetworksRecord", Answer(R"({"id":"1122334455667788","status":"OK","assignedAddresses":["10.147.17.5/24"]})"),
     kZtStatusBadAnswer, 200},
    {"TwoMillionDeepNest", Answer(Nest(2000000)), kZtStatusBadAnswer, kZtStatusBadAnswer},
    {"DrippingHeaders", R"("dripHeaders": true, "dripMs": 50)", kZtStatusReadTimeout, kZtStatusReadTimeout},
    {"DrippingBody", R"("dripBody": true, "dripMs": 50)", kZtStatusReadTimeout, kZtStatusReadTimeout},
    {"EndlessChunked", R"("endlessChunked": true)", kZtStatusBodyTooLarge, kZtStatusBodyTooLarge},
    {"HugeBody", R"("hugeBodyUnannounced": 1500000000)", kZtStatusBodyTooLarge, kZtStatusBodyTooLarge},
    {"ShortDelay", R"("delayMs": 50)", 200, 200},
    {"ServerError", R"("status": 500, "body": "{}")", 500, 500},
};

class BelowHttp : public ::testing::TestWithParam<FaultCase>
{
protected:
    void SetUp() override
    {
        std::string scenario = R"({"networks": [{"id": "0123456789000001", "joined": true,
                                                  "requestingPolls": 0}], "faults": [{"path": "*", )"
            + GetParam().fault + "}]}";
        ASSERT_TRUE(standin_.Start(scenario, {"--controller", "0123456789"}));
        manager_ = std::make_unique<ZTNetworkManager>(standin_.TokenPath(), standin_.PlanetPath(), standin_.Port(),
                                                      kShortTimeout);
    }
    ZtStandinProcess standin_;
    std::unique_ptr<ZTNetworkManager> manager_;
};

TEST_P(BelowHttp, EveryOperationFailsWithTheLocalCode)
{
    const FaultCase& c = GetParam();
    auto started = std::chrono::steady_clock::now();

    NodeStatusDto node;
    node.address = "kept";
    EXPECT_EQ(OutcomeCode(manager_->getNodeStatus(node)), c.readCode);
    if (c.readCode != 200) {
        EXPECT_EQ(node.address, "kept");
    }

    std::vector<NetworkStatusDto> networks(1);
    EXPECT_EQ(OutcomeCode(manager_->listNetworks(networks)), c.readCode);
    if (c.readCode != 200) {
        EXPECT_EQ(networks.size(), 1u);
    }

    NetworkStatusDto network;
    network.status = "KEPT";
    EXPECT_EQ(OutcomeCode(manager_->networkStatus("00000001", network)), c.readCode);
    if (c.readCode != 200) {
        EXPECT_EQ(network.status, "KEPT");
    }

    EXPECT_EQ(OutcomeCode(manager_->joinNetwork("00000001")), c.readCode);
    EXPECT_EQ(OutcomeCode(manager_->leaveNetwork("0123456789000001")), c.leaveCode);

    // Five calls, each bounded by the timeouts (not a speed test: a generous bound against hanging).
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6));
    EXPECT_TRUE(standin_.WaitForRequests(5));
}

INSTANTIATE_TEST_SUITE_P(Faults, BelowHttp, ::testing::ValuesIn(kFaults),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(BelowHttpNoService, NothingListening)
{
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start());
    const int port = standin.Port();
    standin.Stop(); // the port is free again
    ZTNetworkManager manager(standin.TokenPath(), standin.PlanetPath(), port, kShortTimeout);
    NodeStatusDto node;
    node.address = "kept";
    EXPECT_EQ(OutcomeCode(manager.getNodeStatus(node)), kZtStatusNoService);
    EXPECT_EQ(node.address, "kept");
    const ZtOutcome outcome = manager.joinNetwork("0123456789000001");
    EXPECT_EQ(outcome.failure, ZtFailure::kNoService);
    EXPECT_EQ(outcome.subject, "127.0.0.1:" + std::to_string(port));
    EXPECT_NE(outcome.reason.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << outcome.reason;
}

TEST(BelowHttpRecovery, OneFaultThenNormalService)
{
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start(R"({"faults": [{"path": "/status", "count": 1, "close": true}]})"));
    ZTNetworkManager manager(standin.TokenPath(), standin.PlanetPath(), standin.Port(), kShortTimeout);
    NodeStatusDto node;
    EXPECT_EQ(OutcomeCode(manager.getNodeStatus(node)), kZtStatusConnectionLost);
    EXPECT_EQ(OutcomeCode(manager.getNodeStatus(node)), 200);
    EXPECT_TRUE(node.address.has_value());
}

// IDs that must never reach the request line: the call fails locally and nothing is sent.
const char* const kBadIds[] = {
    "",
    "abc",
    "00000001", // leaveNetwork uses its text unexpanded, and eight digits are no network ID
    "0000000a", // join and status refuse this one as a network number
    "0123456789abcde",
    "0123456789abcdef0",
    "0123456789abcdeg",
    "0123456789abcd/x",
    "../../controller",
    "0123456789ab%2F1",
    "01234567 HTTP/1.",
    "0123456789abc\r\nX",
    "0123456789abc?a=",
};

class BadNetworkId : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standin_.Start());
        // A planet whose controller part is not hexadecimal digits would also give such an ID, but
        // the planet is binary and always formats as hex; only the caller's text can carry one.
        manager_ = std::make_unique<ZTNetworkManager>(standin_.TokenPath(), standin_.PlanetPath(), standin_.Port());
    }
    ZtStandinProcess standin_;
    std::unique_ptr<ZTNetworkManager> manager_;
};

TEST_P(BadNetworkId, LeaveRefusesAndSendsNothing)
{
    EXPECT_EQ(OutcomeCode(manager_->leaveNetwork(GetParam())), kZtStatusBadNetworkId);
    std::string text = GetParam();
    if (!ZTNetworkManager::IsNetworkNumber(text)) { // a number is expanded by join and status
        // Join and status take sixteen characters as an ID and anything else as a network number.
        const int expected = text.size() == 16 ? kZtStatusBadNetworkId : kZtStatusBadNetworkNumber;
        EXPECT_EQ(OutcomeCode(manager_->joinNetwork(text)), expected);
        NetworkStatusDto network;
        network.status = "KEPT";
        EXPECT_EQ(OutcomeCode(manager_->networkStatus(text, network)), expected);
        EXPECT_EQ(network.status, "KEPT");
    }
    NodeStatusDto node;
    EXPECT_EQ(OutcomeCode(manager_->getNodeStatus(node)), 200);
    // The stand-in's record of a request may follow its answer; a wrong request would show too.
    standin_.WaitForRequests(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto requests = standin_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/status");
}

INSTANTIATE_TEST_SUITE_P(Ids, BadNetworkId, ::testing::ValuesIn(kBadIds),
                         [](const auto& row) { return *row.param == 0 ? std::string("empty") : RowName(row.param); });

} // namespace
