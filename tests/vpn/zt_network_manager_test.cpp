// The five network operations against zt-standin over loopback HTTP: main paths, the token file,
// refused calls and the records they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#ifndef _WIN32
#include <sys/stat.h> // mkfifo
#endif

#include "platform/http_request_executor.h"
#include "platform/service_home.h"
#include "tests/support/row_name.h"
#include "tests/support/test_platform.h"
#include "tests/support/zt_standin_process.h"
#include "tests/vpn/raw_http_capture.h"
#include "vpn/zt_api_client.h"
#include "vpn/zt_network_manager.h"
#include "vpn/zt_status_codes.h"

namespace {

constexpr const char* kScenario = R"({
  "node": {"address": "4f2a91c3d7", "online": true},
  "networks": [
    {"number": "00000001", "name": "diag", "requestingPolls": 1, "deniedPolls": 1,
     "assignedAddresses": ["10.147.17.5/24", "fd80:56c2:e21c::1/88"]},
    {"number": "00000002", "name": "gone", "status": "NOT_FOUND"},
    {"id": "1122334455667788", "name": "left-over", "joined": true},
    {"id": "99aabbccddeeff00", "name": "other", "joined": true, "assignedAddresses": ["10.1.2.3/16"]}
  ]})";

class NetworkOperations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standin_.Start(kScenario, {"--controller", "0123456789"}));
        manager_ = std::make_unique<ZTNetworkManager>(standin_.TokenPath(), standin_.PlanetPath(), standin_.Port());
    }
    // Runs a status call so that every request before it has been recorded, then gives the record.
    std::vector<ZtStandinRequest> RequestsAfterBarrier()
    {
        NodeStatusDto node;
        EXPECT_EQ(OutcomeCode(manager_->getNodeStatus(node)), 200);
        auto requests = standin_.Requests();
        EXPECT_FALSE(requests.empty());
        if (!requests.empty())
            requests.pop_back();
        return requests;
    }

    ZtStandinProcess standin_;
    std::unique_ptr<ZTNetworkManager> manager_;
};

TEST_F(NetworkOperations, NodeStatusGivesAddressAndOnline)
{
    NodeStatusDto node;
    node.clock = 42;
    EXPECT_EQ(OutcomeCode(manager_->getNodeStatus(node)), 200);
    EXPECT_EQ(node.address, "4f2a91c3d7");
    EXPECT_EQ(node.online, true);
    ASSERT_TRUE(node.clock.has_value()); // every field the record declares is handed over
    EXPECT_NE(node.clock, 42u);
    auto requests = standin_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/status");
    EXPECT_EQ(requests[0].token, "ok");
}

TEST_F(NetworkOperations, JoinPostsTheExpandedIdWithTheFlags)
{
    EXPECT_EQ(OutcomeCode(manager_->joinNetwork("00000001")), 200);
    EXPECT_EQ(OutcomeCode(manager_->joinNetwork("0123456789ABCDEF")), 200); // a 16-digit ID goes out unchanged
    auto requests = standin_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/network/0123456789000001");
    EXPECT_EQ(requests[0].contentType, "application/json");
    EXPECT_EQ(requests[0].body, R"({"allowDNS":false,"allowDefault":false,"allowManaged":true,"allowGlobal":false})");
    EXPECT_EQ(requests[0].token, "ok");
    EXPECT_EQ(requests[1].target, "/network/0123456789ABCDEF");
}

TEST_F(NetworkOperations, StatusPollsProgressToOkWithAddresses)
{
    ASSERT_EQ(OutcomeCode(manager_->joinNetwork("00000001")), 200);
    const char* expected[] = {"REQUESTING_CONFIGURATION", "ACCESS_DENIED", "OK", "OK"};
    NetworkStatusDto network;
    for (const char* status : expected) {
        ASSERT_EQ(OutcomeCode(manager_->networkStatus("00000001", network)), 200);
        EXPECT_EQ(network.status, status);
        EXPECT_EQ(network.id, "0123456789000001");
    }
    ASSERT_TRUE(network.assignedAddresses.has_value());
    std::vector<std::optional<std::string>> addresses = {"10.147.17.5/24", "fd80:56c2:e21c::1/88"};
    EXPECT_EQ(*network.assignedAddresses, addresses);
    EXPECT_EQ(network.name, "diag");

    ASSERT_EQ(OutcomeCode(manager_->joinNetwork("00000002")), 200);
    ASSERT_EQ(OutcomeCode(manager_->networkStatus("0123456789000002", network)), 200);
    ASSERT_EQ(OutcomeCode(manager_->networkStatus("0123456789000002", network)), 200);
    EXPECT_EQ(network.status, "NOT_FOUND");
}

TEST_F(NetworkOperations, ListAppendsAndLeaveEmptiesTheList)
{
    std::vector<NetworkStatusDto> networks(1);
    networks[0].id = "already-here";
    ASSERT_EQ(OutcomeCode(manager_->listNetworks(networks)), 200);
    ASSERT_EQ(networks.size(), 3u);
    EXPECT_EQ(networks[0].id, "already-here");
    EXPECT_EQ(networks[1].id, "1122334455667788");
    EXPECT_EQ(networks[2].id, "99aabbccddeeff00");
    EXPECT_EQ(networks[2].status, "OK");

    for (size_t i = 1; i < networks.size(); ++i)
        EXPECT_EQ(OutcomeCode(manager_->leaveNetwork(*networks[i].id)), 200);
    std::vector<NetworkStatusDto> after;
    ASSERT_EQ(OutcomeCode(manager_->listNetworks(after)), 200);
    EXPECT_TRUE(after.empty());
    EXPECT_EQ(OutcomeCode(manager_->leaveNetwork("1122334455667788")),
              200); // leaving a network not joined is no failure
}

TEST_F(NetworkOperations, RefusedCallsLeaveTheRecords)
{
    NetworkStatusDto network;
    network.id = "kept";
    network.status = "KEPT";
    EXPECT_EQ(OutcomeCode(manager_->networkStatus("00000003", network)), 404); // not joined
    EXPECT_EQ(network.id, "kept");
    EXPECT_EQ(network.status, "KEPT");

    // A manager with a wrong token: every call is refused with 401.
    {
        std::ofstream(standin_.Home() + "/wrong.secret") << "notthetoken\n";
    }
    ZTNetworkManager refused(standin_.Home() + "/wrong.secret", standin_.PlanetPath(), standin_.Port());
    NodeStatusDto node;
    node.address = "kept";
    node.online = false;
    EXPECT_EQ(OutcomeCode(refused.getNodeStatus(node)), 401);
    EXPECT_EQ(node.address, "kept");
    EXPECT_EQ(node.online, false);
    std::vector<NetworkStatusDto> networks(1);
    EXPECT_EQ(OutcomeCode(refused.listNetworks(networks)), 401);
    EXPECT_EQ(networks.size(), 1u);
    EXPECT_EQ(OutcomeCode(refused.networkStatus("1122334455667788", network)), 401);
    EXPECT_EQ(network.status, "KEPT");
    EXPECT_EQ(OutcomeCode(refused.joinNetwork("00000001")), 401);
    EXPECT_EQ(OutcomeCode(refused.leaveNetwork("1122334455667788")), 401);
    for (const auto& request : standin_.Requests()) {
        if (request.result == "401") {
            EXPECT_EQ(request.token, "wrong");
        }
    }
}

// No usable planet file is the program's own failure, with a code no HTTP status can be taken for.
TEST_F(NetworkOperations, NoPlanetFileIsItsOwnFailureAndSendsNothing)
{
    const std::string planet = standin_.Home() + "/no-planet";
    ZTNetworkManager noPlanet(standin_.TokenPath(), planet, standin_.Port());
    NetworkStatusDto network;
    network.status = "KEPT";
    const ZtOutcome joined = noPlanet.joinNetwork("00000001");
    EXPECT_EQ(joined.failure, ZtFailure::kNoPlanet);
    EXPECT_EQ(joined.httpStatus, 0);
    EXPECT_EQ(joined.subject, planet);
    EXPECT_EQ(OutcomeCode(joined), kZtStatusNoPlanet);
    EXPECT_EQ(noPlanet.networkStatus("00000001", network).failure, ZtFailure::kNoPlanet);
    EXPECT_EQ(network.status, "KEPT");
    EXPECT_EQ(OutcomeCode(noPlanet.joinNetwork("1122334455667788")), 200); // a whole ID needs no planet
    auto requests = RequestsAfterBarrier();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/network/1122334455667788");
}

// The planet file is read again whenever it changed, also when it keeps its size: rewritten in
// place, replaced by another file, removed, put back.
TEST_F(NetworkOperations, APlanetThatChangesIsReadAgain)
{
    const std::string planet = standin_.PlanetPath();
    std::string bytes;
    {
        std::ifstream in(planet, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GE(bytes.size(), 183u);
    auto writeController = [&](const std::string& path, unsigned char first) {
        std::string changed = bytes;
        for (int i = 0; i < 5; ++i)
            changed[178 + i] = static_cast<char>(first + i);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << changed;
    };
    NetworkStatusDto network;
    EXPECT_EQ(OutcomeCode(manager_->joinNetwork("00000001")), 200);
    writeController(planet, 0xa0); // in place, same size
    manager_->networkStatus("00000001", network);
    writeController(planet + ".new", 0xb0); // another file put in its place
    std::filesystem::rename(planet + ".new", planet);
    manager_->joinNetwork("00000001");
    std::filesystem::remove(planet);
    EXPECT_EQ(manager_->joinNetwork("00000001").failure, ZtFailure::kNoPlanet);
    EXPECT_EQ(manager_->LeaveDiagnosisNetworks(std::chrono::seconds(2)).failure, ZtFailure::kNoPlanet);
    std::ofstream(planet, std::ios::binary) << bytes;
    EXPECT_EQ(OutcomeCode(manager_->networkStatus("00000001", network)), 200);
    EXPECT_EQ(network.id, "0123456789000001");
    std::vector<std::string> targets;
    for (const auto& request : RequestsAfterBarrier())
        targets.push_back(request.target);
    EXPECT_EQ(targets,
              (std::vector<std::string> {"/network/0123456789000001", "/network/a0a1a2a3a4000001",
                                         "/network/b0b1b2b3b4000001", "/network/0123456789000001"}));
}

TEST_F(NetworkOperations, ExtraAndMissingKeys)
{
    // Stand-in answers replaced by scenario bodies: extra keys skipped, missing keys give null.
    standin_.Stop();
    ASSERT_TRUE(standin_.Start(R"({"faults": [
        {"path": "/status", "status": 200, "body": "{\"address\":\"abcdef0123\",\"extra\":{\"a\":[1,2]},\"more\":null}"},
        {"path": "/network/*", "status": 200, "body": "{\"id\":\"0123456789000001\",\"unknown\":true}"},
        {"path": "/network", "status": 200, "body": "[{\"status\":\"OK\",\"x\":1},{}]"}]})"));
    ZTNetworkManager replaced(standin_.TokenPath(), standin_.PlanetPath(), standin_.Port());
    NodeStatusDto node;
    node.online = true;
    EXPECT_EQ(OutcomeCode(replaced.getNodeStatus(node)), 200);
    EXPECT_EQ(node.address, "abcdef0123");
    EXPECT_FALSE(node.online.has_value());

    NetworkStatusDto network;
    network.name = "old";
    network.status = "old";
    network.assignedAddresses = std::vector<std::optional<std::string>> {"1.2.3.4/8"};
    EXPECT_EQ(OutcomeCode(replaced.networkStatus("0123456789000001", network)), 200);
    EXPECT_EQ(network.id, "0123456789000001");
    EXPECT_FALSE(network.name.has_value());
    EXPECT_FALSE(network.status.has_value());
    EXPECT_FALSE(network.assignedAddresses.has_value());

    std::vector<NetworkStatusDto> networks;
    EXPECT_EQ(OutcomeCode(replaced.listNetworks(networks)), 200);
    ASSERT_EQ(networks.size(), 2u);
    EXPECT_EQ(networks[0].status, "OK");
    EXPECT_FALSE(networks[1].id.has_value());
}

// The token file's first word goes into "X-ZT1-Auth"; the header is sent even when empty.
struct TokenCase
{
    // Becomes part of the test name through the generator below, so it must be unique in the table
    // and made of letters, digits or underscores, as gtest requires.
    const char* name;
    const char* content; // nullptr: no token file
    // The word expected in the header, empty where the file gives none.
    const char* token;
    int refusal; // what the refused call gives: a token that was read is stale, none is unreadable
};

// White space before the first word is skipped and the word ends at the next white space: "
// \t\nfirst second\n" gives "first". The last three rows yield no word. They expect the code for
// an unreadable token in place of 401, although the request is still sent with an empty header.
const TokenCase kTokenCases[] = {
    {.name = "TokenAndLineFeed",
     .content = "abcdefghij0123456789wxyz\n",
     .token = "abcdefghij0123456789wxyz",
     .refusal = 401},
    {.name = "LeadingSpaceAndMoreWords", .content = " \t\nfirst second\n", .token = "first", .refusal = 401},
    {.name = "OnlyWhiteSpace", .content = " \n\t \n", .token = "", .refusal = kZtStatusTokenUnreadable},
    {.name = "EmptyFile", .content = "", .token = "", .refusal = kZtStatusTokenUnreadable},
    {.name = "NoFile", .content = nullptr, .token = "", .refusal = kZtStatusTokenUnreadable},
};

class TokenFile : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(TokenFile, HeaderCarriesTheFirstWord)
{
    const TokenCase& c = GetParam();
    auto dir = std::filesystem::temp_directory_path()
        / ("vpn-token-" + std::to_string(std::random_device {}()) + "-" + c.name);
    std::filesystem::create_directories(dir);
    std::string path = (dir / "authtoken.secret").string();
    if (c.content)
        std::ofstream(path) << c.content;
    RawHttpCapture capture;
    ASSERT_NE(capture.Port(), 0);
    ZTNetworkManager manager(path, (dir / "planet").string(), capture.Port(), std::chrono::seconds(2), "");
    NodeStatusDto node;
    const ZtOutcome outcome = manager.getNodeStatus(node);
    EXPECT_EQ(OutcomeCode(outcome), c.refusal);
    if (c.refusal == kZtStatusTokenUnreadable) {
        EXPECT_EQ(outcome.subject, path);
        EXPECT_NE(outcome.reason.find(path), std::string::npos) << outcome.reason;
    }
    std::string head = capture.Request();
    std::string expected = std::string("\r\nX-ZT1-Auth: ") + c.token + "\r\n";
    std::string expectedBare = std::string("\r\nX-ZT1-Auth:") + c.token + "\r\n";
    EXPECT_TRUE(head.find(expected) != std::string::npos
                || (*c.token == 0 && head.find(expectedBare) != std::string::npos))
        << head;
    std::filesystem::remove_all(dir);
}

// The outer param is gtest's info object and the inner one the table row, so a failing row shows
// up by its name, as in Cases/TokenFile.HeaderCarriesTheFirstWord/NoFile.
INSTANTIATE_TEST_SUITE_P(Cases, TokenFile, ::testing::ValuesIn(kTokenCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Each manager sends the token it read itself: a second manager with another token file changes
// nothing for the first (there is no token shared by the process).
TEST_F(NetworkOperations, EachManagerKeepsItsOwnToken)
{
    const std::filesystem::path otherToken = standin_.Home() + "/other.secret";
    std::ofstream(otherToken) << "not-the-token\n";
    ZTNetworkManager other(otherToken.string(), standin_.PlanetPath(), standin_.Port());
    NodeStatusDto node;
    EXPECT_EQ(OutcomeCode(manager_->getNodeStatus(node)), 200);
    EXPECT_EQ(OutcomeCode(other.getNodeStatus(node)), 401);
    ZTNetworkManager third(standin_.TokenPath(), standin_.PlanetPath(), standin_.Port());
    EXPECT_EQ(OutcomeCode(other.getNodeStatus(node)), 401);
    EXPECT_EQ(OutcomeCode(third.getNodeStatus(node)), 200);
}

} // namespace

namespace {

// The client's reads that no operation uses stay part of its surface: each sends its method and
// path with the token, and refuses a malformed path variable before composing a request.
struct UnusedReadCase
{
    const char* name;
    std::function<ZtOutcome(ZTApiClient&)> read;
    const char* target; // nullptr: refused, nothing sent
};

const UnusedReadCase kUnusedReadCases[] = {
    // The stand-in is no controller: each read is answered 404.
    {.name = "controller status",
     .read = [](ZTApiClient& client) { return client.getControllerStatus().outcome; },
     .target = "/controller"},
    {.name = "member IDs",
     .read = [](ZTApiClient& client) { return client.listNetworkMemberIDs("0123456789000001").outcome; },
     .target = "/controller/network/0123456789000001/member"},
    {.name = "member by ID",
     .read = [](ZTApiClient& client) { return client.getNetworkMemberByID("0123456789000001", "4f2a91c3d7").outcome; },
     .target = "/controller/network/0123456789000001/member/4f2a91c3d7"},
    {.name = "peers", .read = [](ZTApiClient& client) { return client.listPeers().outcome; }, .target = "/peer"},
    {.name = "member IDs of a path for a network",
     .read = [](ZTApiClient& client) { return client.listNetworkMemberIDs("../status").outcome; },
     .target = nullptr},
    {.name = "member of a short member ID",
     .read = [](ZTApiClient& client) { return client.getNetworkMemberByID("0123456789000001", "4f2a91c3d").outcome; },
     .target = nullptr},
};

class ApiClientSurface : public ::testing::TestWithParam<UnusedReadCase>
{
};

TEST_P(ApiClientSurface, UnusedReadSendsItsRequestOrRefusesABadPath)
{
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start());
    ZTApiClient client(CreateHttpRequestExecutor("127.0.0.1", standin.Port()), standin.Token());
    const ZtOutcome outcome = GetParam().read(client);
    if (GetParam().target == nullptr) {
        EXPECT_EQ(outcome.failure, ZtFailure::kBadNetworkId);
        // A read that is sent after it is recorded after it: the record holds that one alone.
        EXPECT_EQ(client.listPeers().outcome.httpStatus, 404);
    } else {
        EXPECT_EQ(outcome.httpStatus, 404);
    }
    auto requests = standin.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, GetParam().target != nullptr ? GetParam().target : "/peer");
    EXPECT_EQ(requests[0].token, "ok");
}

INSTANTIATE_TEST_SUITE_P(Reads, ApiClientSurface, ::testing::ValuesIn(kUnusedReadCases), ByRowName());

} // namespace

namespace {

// Leaving: only the networks whose ID begins with the planet's controller address (0123456789
// here) are left; the others belong to the user or other programs and stay joined.
struct LeaveCase
{
    const char* name;
    // Pasted as it stands into the scenario text, so it must be valid JSON, with "[]" for none.
    const char* faults; // JSON array
    bool removePlanet;
    int code;
    // Compared with the reported IDs without sorting, so the order of leaving and the case of the
    // letters matter.
    std::vector<std::string> left;
    // What a fresh list must show afterwards. Both sides are sorted first, so the order here is
    // free.
    std::vector<std::string> kept;
};

const LeaveCase kLeaveCases[] = {
    {.name = "OwnAndForeign",
     .faults = "[]",
     .removePlanet = false,
     .code = 200,
     .left = {"0123456789000001", "0123456789abcdef"},
     .kept = {"1122334455667788", "0123456788000001", "9123456789000001"}},
    // The stand-in's record {"id": 12345, "status": ["OK"]}: listed without an ID, nothing to leave.
    {.name = "RecordWithoutUsableIdIsSkipped",
     .faults = R"([{"method": "GET", "path": "/network", "badRecord": true}])",
     .removePlanet = false,
     .code = 200,
     .left = {"0123456789000001", "0123456789abcdef"},
     .kept = {"", "1122334455667788", "0123456788000001", "9123456789000001"}},
    // One field of the wrong type leaves the rest of the entry: its network is still left.
    {.name = "FieldsOfTheWrongTypeStillLeave",
     .faults = R"([{"method": "GET", "path": "/network", "count": 1, "status": 200,
                   "body": "[{\"id\": \"0123456789000001\", \"name\": 5}, {\"id\": \"0123456789abcdef\", \"assignedAddresses\": \"10.147.17.5/24\"}, {\"id\": 1234}, {\"id\": \"0123456789zz0001\"}, 7]"}])",
     .removePlanet = false,
     .code = 200,
     .left = {"0123456789000001", "0123456789abcdef"},
     .kept = {"1122334455667788", "0123456788000001", "9123456789000001"}},
    // A DELETE whose answer says it did not leave is a failure; the others are still left.
    {.name = "ResultFalseIsAFailure",
     .faults = R"([{"method": "DELETE", "path": "/network/0123456789000001", "status": 200,
                   "body": "{\"result\": false}"}])",
     .removePlanet = false,
     .code = kZtStatusRefusedInAnswer,
     .left = {"0123456789abcdef"},
     .kept = {"0123456789000001", "1122334455667788", "0123456788000001", "9123456789000001"}},
    {.name = "NoPlanetLeavesNothing",
     .faults = "[]",
     .removePlanet = true,
     .code = kZtStatusNoPlanet,
     .left = {},
     .kept = {"0123456789000001", "0123456789abcdef", "1122334455667788", "0123456788000001", "9123456789000001"}},
    {.name = "UpperCaseIdIsStillTheControllers",
     .faults = R"([{"method": "GET", "path": "/network", "count": 1, "status": 200,
                   "body": "[{\"id\": \"0123456789ABCDEF\"}, {\"id\": \"1122334455667788\"}]"}])",
     .removePlanet = false,
     .code = 200,
     .left = {"0123456789ABCDEF"},
     .kept = {"0123456789000001", "1122334455667788", "0123456788000001", "9123456789000001"}},
    {.name = "RefusedLeaveIsReported",
     .faults = R"([{"method": "DELETE", "path": "/network/0123456789000001", "status": 500}])",
     .removePlanet = false,
     .code = 500,
     .left = {"0123456789abcdef"},
     .kept = {"0123456789000001", "1122334455667788", "0123456788000001", "9123456789000001"}},
};

class LeaveDiagnosisNetworks : public ::testing::TestWithParam<LeaveCase>
{
};

TEST_P(LeaveDiagnosisNetworks, LeavesOnlyTheControllersNetworks)
{
    const LeaveCase& c = GetParam();
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start(std::string(R"({"networks": [
        {"id": "0123456789000001", "joined": true}, {"id": "1122334455667788", "joined": true},
        {"id": "0123456789abcdef", "joined": true}, {"id": "0123456788000001", "joined": true},
        {"id": "9123456789000001", "joined": true}], "faults": )")
                                  + c.faults + "}",
                              {"--controller", "0123456789"}));
    if (c.removePlanet)
        std::filesystem::remove(standin.PlanetPath());
    ZTNetworkManager manager(standin.TokenPath(), standin.PlanetPath(), standin.Port());
    std::vector<std::string> left;
    EXPECT_EQ(OutcomeCode(manager.LeaveDiagnosisNetworks(std::chrono::seconds(5), {}, &left)), c.code);
    EXPECT_EQ(left, c.left);

    ZTNetworkManager reader(standin.TokenPath(), standin.PlanetPath(), standin.Port());
    std::vector<NetworkStatusDto> networks;
    ASSERT_EQ(OutcomeCode(reader.listNetworks(networks)), 200);
    std::vector<std::string> joined;
    joined.reserve(networks.size());
    for (const NetworkStatusDto& network : networks)
        joined.push_back(network.id.value_or(""));
    std::sort(joined.begin(), joined.end());
    std::vector<std::string> kept = c.kept;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(joined, kept);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeaveDiagnosisNetworks, ::testing::ValuesIn(kLeaveCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(LeaveDiagnosisNetworksBudget, AllCallsTogetherEndWithinTheBudget)
{
    ZtStandinProcess standin;
    std::string networks;
    for (int i = 1; i <= 10; ++i)
        networks += std::string(i > 1 ? "," : "") + R"({"number": "0000000)" + std::to_string(i % 10)
            + R"(", "joined": true})";
    ASSERT_TRUE(
        standin.Start(R"({"networks": [)" + networks + R"(], "faults": [{"method": "DELETE", "hang": true}]})"));
    ZTNetworkManager manager(standin.TokenPath(), standin.PlanetPath(), standin.Port());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(OutcomeCode(manager.LeaveDiagnosisNetworks(std::chrono::milliseconds(1500))), kZtStatusReadTimeout);
    // Ten hanging calls of 2 s each would take 20 s; the budget bounds them together.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500 + 1000));
    NodeStatusDto node;
    EXPECT_EQ(OutcomeCode(manager.getNodeStatus(node)), 200) << "the budget ends with the leaving";
}

// The default token and planet are the service's own files in its folder. On Windows that folder
// is ProgramData\ZeroTier\One of the (Wine) system, which a test may use: the stand-in keeps its
// home there. On Linux it is root's /var/lib/zerotier-one, which a test must not write; the
// session end-to-end tests use it inside a mount namespace.
TEST(ServiceFolder, DefaultPathsAreTheServiceFilesInItsFolder)
{
    if (!rd_test::kOnWindows)
        GTEST_SKIP() << "the service folder is root's /var/lib/zerotier-one here (used inside the e2e namespaces)";
    const std::filesystem::path folder = ZeroTierServiceFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(std::filesystem::path(ZTNetworkManager::DefaultTokenPath()), folder / "authtoken.secret");
    EXPECT_EQ(std::filesystem::path(ZTNetworkManager::DefaultPlanetPath()), folder / "planet");
    // A folder left by a run of this test that was killed holds its mark; any other is not the test's.
    const std::filesystem::path mark = folder / "made-by-vpn-operations-test";
    if (std::filesystem::exists(mark))
        std::filesystem::remove_all(folder);
    ASSERT_FALSE(std::filesystem::exists(folder)) << "a service folder is there already; this test would change it";
    struct RemoveFolder
    {
        std::filesystem::path path; // the outermost folder the test makes
        ~RemoveFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeFolder {std::filesystem::exists(folder.parent_path()) ? folder : folder.parent_path()};
    std::filesystem::create_directories(folder);
    std::ofstream(mark) << "a test's stand-in home\n";
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start(R"({"networks": [{"number": "00000001", "requestingPolls": 0}]})",
                              {"--controller", "0123456789"}, folder.string()));
    ZTNetworkManager manager(ZTNetworkManager::DefaultTokenPath(), ZTNetworkManager::DefaultPlanetPath(),
                             standin.Port());
    NodeStatusDto node;
    EXPECT_EQ(OutcomeCode(manager.getNodeStatus(node)), 200) << "the token of the service folder";
    EXPECT_EQ(OutcomeCode(manager.joinNetwork("00000001")), 200);
    NetworkStatusDto network;
    ASSERT_EQ(OutcomeCode(manager.networkStatus("00000001", network)), 200);
    EXPECT_EQ(network.id, "0123456789000001") << "expanded with the planet of the service folder";
    standin.Stop();
}

// Without root the service's token file cannot be read; the user's own copy is read instead.
TEST(TokenFallback, UserTokenFileWhenTheServiceFileCannotBeRead)
{
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start());
    const std::string userToken = standin.Home() + "/user-token";
    std::ofstream(userToken) << standin.Token() << "\n";
    const std::string unreadable = standin.Home() + "/missing/authtoken.secret";

    NodeStatusDto node;
    ZTNetworkManager fallback(unreadable, standin.PlanetPath(), standin.Port(), std::chrono::seconds(2), userToken);
    EXPECT_EQ(OutcomeCode(fallback.getNodeStatus(node)), 200);

    // The service's own file wins when it can be read, even with a user copy beside it.
    std::ofstream(standin.Home() + "/stale") << "stale\n";
    ZTNetworkManager serviceFirst(standin.TokenPath(), standin.PlanetPath(), standin.Port(), std::chrono::seconds(2),
                                  standin.Home() + "/stale");
    EXPECT_EQ(OutcomeCode(serviceFirst.getNodeStatus(node)), 200);

    ZTNetworkManager neither(unreadable, standin.PlanetPath(), standin.Port(), std::chrono::seconds(2),
                             standin.Home() + "/no-user-token");
    const ZtOutcome outcome = neither.getNodeStatus(node);
    EXPECT_EQ(OutcomeCode(outcome), kZtStatusTokenUnreadable);
    EXPECT_EQ(outcome.subject, unreadable + ", " + standin.Home() + "/no-user-token");
    EXPECT_NE(outcome.reason.find(unreadable), std::string::npos);
    EXPECT_NE(outcome.reason.find("no-user-token"), std::string::npos);
}

struct PortFileCase
{
    const char* name;
    const char* content; // nullptr: no file
    int port; // -1: the stand-in's
    bool fifo = false; // a FIFO in the file's place must not block
    bool folder = false; // a folder in the file's place
};

const PortFileCase kPortFiles[] = {
    {.name = "NoFile", .content = nullptr, .port = 9993},
    {.name = "Garbage", .content = "port\n", .port = 9993},
    {.name = "OutOfRange", .content = "70000\n", .port = 9993},
    {.name = "Zero", .content = "0\n", .port = 9993},
    {.name = "TrailingText", .content = "9994x\n", .port = 9993},
    {.name = "Fifo", .content = nullptr, .port = 9993, .fifo = true},
    {.name = "Folder", .content = nullptr, .port = 9993, .folder = true},
    {.name = "Written", .content = "", .port = -1},
};

class PortFile : public ::testing::TestWithParam<PortFileCase>
{
};

TEST_P(PortFile, PortComesFromTheServiceHome)
{
    const PortFileCase& c = GetParam();
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start());
    const std::string path = standin.Home() + "/zerotier-one.port";
    if (c.content)
        std::ofstream(path) << (c.port == -1 ? std::to_string(standin.Port()) + "\n" : c.content);
    if (c.fifo) {
#ifdef _WIN32
        GTEST_SKIP() << "Windows has no FIFO that a file name could stand for; the Folder row is its odd file";
#else
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
#endif
    }
    if (c.folder) {
        ASSERT_TRUE(std::filesystem::create_directory(path));
    }
    const int expected = c.port == -1 ? standin.Port() : c.port;
    EXPECT_EQ(ZTNetworkManager::ServicePort(path), expected);
    if (c.port == -1) {
        ZTNetworkManager manager(standin.TokenPath(), standin.PlanetPath(), ZTNetworkManager::kPortFromFile,
                                 std::chrono::seconds(2), "", path);
        NodeStatusDto node;
        EXPECT_EQ(OutcomeCode(manager.getNodeStatus(node)), 200);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PortFile, ::testing::ValuesIn(kPortFiles),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
