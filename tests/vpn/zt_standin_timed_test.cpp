// zt-standin's ways learnt from the real service: progress driven by time (not by the number of
// polls), ACCESS_DENIED until the controller's call authorises, an authorised member straight to
// OK, NOT_FOUND after a delay, de-authorisation while OK, online false for a while after the
// start, a restart that keeps the joined networks (by default, as the service), and the answers' shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/support/row_name.h"
#include "tests/support/wait_until.h"
#include "tests/support/zt_standin_process.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kNetworkId = "5e6f7a8b9c000001"; // 00000001 on the stand-in's default controller
constexpr const char* kNode = "4f2a91c3d7";

class StandinClient
{
public:
    explicit StandinClient(ZtStandinProcess& standin)
        : client_("127.0.0.1", standin.Port())
        , auth_ {{"X-ZT1-Auth", standin.Token()}}
    {
    }

    httplib::Result Get(const std::string& path) { return client_.Get(path, auth_); }
    httplib::Result Post(const std::string& path, const std::string& body)
    {
        return client_.Post(path, auth_, body, "application/json");
    }

    std::string Status(const std::string& id)
    {
        auto result = Get("/network/" + id);
        if (!result || result->status != 200)
            return "(no answer)";
        return json::parse(result->body, nullptr, false).value("status", "(none)");
    }

    bool Authorise(const std::string& id, bool authorised)
    {
        auto result = Post("/controller/network/" + id + "/member/" + kNode, json {{"authorized", authorised}}.dump());
        return result && result->status == 200;
    }

private:
    httplib::Client client_;
    httplib::Headers auth_;
};

struct ProgressCase
{
    const char* name;
    const char* scenario;
    const char* id; // the network joined
    const char* callAt; // the status at which the controller's call is made ("" for none)
    bool callAuthorises; // the call authorises (true) or takes the authorisation back
    std::vector<std::string> statuses; // the distinct statuses seen in turn, the last one final
};

// Polls every 50 ms for at most 10 s; the controller's call is made once callAt has been seen for
// 600 ms (so that a status that would move on by itself is seen to stay).
const ProgressCase kProgressCases[] = {
    {.name = "denied until the controller authorises",
     .scenario = R"({"networks":[{"number":"00000001","requestingMs":300,"okAfterAuthoriseMs":300}]})",
     .id = kNetworkId,
     .callAt = "ACCESS_DENIED",
     .callAuthorises = true,
     .statuses = {"REQUESTING_CONFIGURATION", "ACCESS_DENIED", "OK"}},
    {.name = "an authorised member goes straight to OK",
     .scenario = R"({"networks":[{"number":"00000001","requestingMs":300,"authorised":true}]})",
     .id = kNetworkId,
     .callAt = "",
     .callAuthorises = true,
     .statuses = {"REQUESTING_CONFIGURATION", "OK"}},
    {.name = "an administrator who lets it in after a while",
     .scenario = R"({"networks":[{"number":"00000001","requestingMs":200,"deniedMs":700}]})",
     .id = kNetworkId,
     .callAt = "",
     .callAuthorises = true,
     .statuses = {"REQUESTING_CONFIGURATION", "ACCESS_DENIED", "OK"}},
    {.name = "a number with no network is NOT_FOUND after a delay",
     .scenario = R"({"unknownNetworks":{"status":"NOT_FOUND","requestingMs":500}})",
     .id = "5e6f7a8b9c000099",
     .callAt = "",
     .callAuthorises = true,
     .statuses = {"REQUESTING_CONFIGURATION", "NOT_FOUND"}},
    {.name = "de-authorised while OK: still OK for a while, then denied",
     .scenario = R"({"networks":[{"number":"00000001","requestingMs":0,"authorised":true,
                     "deauthorisedOkMs":800}]})",
     .id = kNetworkId,
     .callAt = "OK",
     .callAuthorises = false,
     .statuses = {"OK", "ACCESS_DENIED"}},
};

class ZtStandinProgress : public ::testing::TestWithParam<ProgressCase>
{
};

TEST_P(ZtStandinProgress, StatusProgressIsDrivenByTime)
{
    const ProgressCase& row = GetParam();
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start(row.scenario));
    StandinClient client(standin);
    auto joined = client.Post(std::string("/network/") + row.id, "{}");
    ASSERT_TRUE(joined && joined->status == 200);
    std::vector<std::string> seen;
    Clock::time_point since = Clock::now();
    bool called = false;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline && (seen.empty() || seen.back() != row.statuses.back())) {
        std::string status = client.Status(row.id);
        if (seen.empty() || seen.back() != status) {
            seen.push_back(status);
            since = Clock::now();
        }
        if (!called && status == row.callAt && Clock::now() - since >= std::chrono::milliseconds(600)) {
            ASSERT_TRUE(client.Authorise(row.id, row.callAuthorises));
            called = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(seen, row.statuses);
}

INSTANTIATE_TEST_SUITE_P(ZtStandinTimed, ZtStandinProgress, ::testing::ValuesIn(kProgressCases), ByRowName());

// However many polls come, a network that asks for its configuration for 2 s keeps asking.
TEST(ZtStandinTimed, PollsDoNotAdvanceTimedProgress)
{
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start(R"({"networks":[{"number":"00000001","requestingMs":2000,"authorised":true}]})"));
    StandinClient client(standin);
    ASSERT_TRUE(client.Post(std::string("/network/") + kNetworkId, "{}"));
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(client.Status(kNetworkId), "REQUESTING_CONFIGURATION") << "poll " << i;
}

TEST(ZtStandinTimed, NodeIsOfflineForAWhileAfterTheStart)
{
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start(R"({"node":{"address":"4f2a91c3d7","online":true,"onlineAfterMs":800}})"));
    StandinClient client(standin);
    auto online = [&] {
        auto result = client.Get("/status");
        return result && json::parse(result->body, nullptr, false).value("online", false);
    };
    EXPECT_FALSE(online());
    EXPECT_TRUE(rd_test::WaitUntil(online, 5000, 50));
}

// The object of an OK network has the real service's shape: dhcp, a random MAC, a device name such
// as zt2gv3oor6, the device's group subscriptions, and the controller's route for the network.
TEST(ZtStandinTimed, NetworkObjectHasTheServicesShape)
{
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start(R"({"networks":[{"number":"00000001","requestingMs":0,"authorised":true}]})"));
    StandinClient client(standin);
    ASSERT_TRUE(client.Post(std::string("/network/") + kNetworkId, "{}"));
    auto result = client.Get(std::string("/network/") + kNetworkId);
    ASSERT_TRUE(result && result->status == 200);
    json network = json::parse(result->body);
    EXPECT_EQ(network["status"], "OK");
    EXPECT_EQ(network["dhcp"], false);
    EXPECT_TRUE(std::regex_match(network["portDeviceName"].get<std::string>(), std::regex("zt[a-z0-9]{8}")))
        << network["portDeviceName"];
    EXPECT_TRUE(std::regex_match(network["mac"].get<std::string>(), std::regex("([0-9a-f]{2}:){5}[0-9a-f]{2}")))
        << network["mac"];
    EXPECT_FALSE(network["multicastSubscriptions"].empty());
    ASSERT_EQ(network["routes"].size(), 1u);
    EXPECT_EQ(network["routes"][0]["target"], "10.147.17.0/24");
    EXPECT_TRUE(network["routes"][0]["via"].is_null());
    EXPECT_EQ(network["assignedAddresses"], json::array({"10.147.17.5/24"}));
}

TEST(ZtStandinTimed, UnknownPathIs404WithAnEmptyBodyAndANonJsonJoinStillJoins)
{
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start(R"({"networks":[{"number":"00000001","requestingMs":0,"authorised":true}]})"));
    StandinClient client(standin);
    auto unknown = client.Get("/nothing/here");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_EQ(unknown->body, "");
    auto joined = client.Post(std::string("/network/") + kNetworkId, "this is not json");
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->status, 200);
    auto list = client.Get("/network");
    ASSERT_TRUE(list && list->status == 200);
    json networks = json::parse(list->body);
    ASSERT_EQ(networks.size(), 1u);
    EXPECT_EQ(networks[0]["id"], kNetworkId);
    EXPECT_EQ(networks[0]["allowManaged"], true) << "the default flags";
}

// A restarted service finds its joined networks again at once, OK; a left one stays left.
TEST(ZtStandinTimed, RestartKeepsTheJoinedNetworks)
{
    const std::string scenario = R"({"node":{"address":"4f2a91c3d7","keepNetworks":true},
        "networks":[{"number":"00000001","requestingMs":3000,"authorised":true},
                    {"number":"00000002","requestingMs":3000,"authorised":true}]})";
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start(scenario));
    {
        StandinClient client(standin);
        ASSERT_TRUE(client.Post(std::string("/network/") + kNetworkId, "{}"));
        ASSERT_TRUE(client.Post("/network/5e6f7a8b9c000002", "{}"));
        ASSERT_TRUE(client.Get("/network") && client.Status(kNetworkId) == "REQUESTING_CONFIGURATION");
    }
    const std::string home = standin.Home();
    standin.Stop();
    ZtStandinProcess again;
    ASSERT_TRUE(again.Start(scenario, {}, home));
    StandinClient client(again);
    EXPECT_EQ(client.Status(kNetworkId), "OK") << "a kept network comes back settled";
    EXPECT_EQ(client.Status("5e6f7a8b9c000002"), "OK");
    auto left = client.Get("/network/5e6f7a8b9c000002");
    ASSERT_TRUE(left);
    // Leaving forgets it for the next start.
    httplib::Client raw("127.0.0.1", again.Port());
    ASSERT_TRUE(raw.Delete("/network/5e6f7a8b9c000002", {{"X-ZT1-Auth", again.Token()}}));
    again.Stop();
    ZtStandinProcess third;
    ASSERT_TRUE(third.Start(scenario, {}, home));
    auto list = StandinClient(third).Get("/network");
    ASSERT_TRUE(list);
    json networks = json::parse(list->body);
    ASSERT_EQ(networks.size(), 1u);
    EXPECT_EQ(networks[0]["id"], kNetworkId);
}

// A restart on the same home, as the service's: by default the networks joined when it stopped
// are the ones joined after it; a network joined elsewhere (the scenario's mark) and left before
// the restart stays left. With keeping off every start is a first one.
struct RestartCase
{
    const char* name;
    const char* node; // the scenario's node object
    std::vector<std::string> joinedAfter; // sorted, as the service lists them
    std::vector<std::string> filesKept; // below the home's networks.d/
};

class ZtStandinRestart : public ::testing::TestWithParam<RestartCase>
{
};

TEST_P(ZtStandinRestart, JoinedNetworksAfterARestartOnTheSameHome)
{
    const RestartCase& c = GetParam();
    const std::string scenario = std::string(R"({"node":)") + c.node + R"(,
        "networks":[{"number":"00000001","requestingMs":0,"authorised":true},
                    {"id":"1122334455667788","joined":true},{"id":"5e6f7a8b9cfffff1","joined":true}]})";
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start(scenario));
    {
        StandinClient client(standin);
        ASSERT_TRUE(client.Post(std::string("/network/") + kNetworkId, "{}"));
        httplib::Client raw("127.0.0.1", standin.Port());
        auto left = raw.Delete("/network/5e6f7a8b9cfffff1", {{"X-ZT1-Auth", standin.Token()}});
        ASSERT_TRUE(left && left->status == 200);
    }
    const std::string home = standin.Home();
    standin.Stop();
    ZtStandinProcess again;
    ASSERT_TRUE(again.Start(scenario, {}, home));
    auto list = StandinClient(again).Get("/network");
    ASSERT_TRUE(list && list->status == 200);
    std::vector<std::string> ids;
    for (const json& network : json::parse(list->body))
        ids.push_back(network.value("id", ""));
    EXPECT_EQ(ids, c.joinedAfter);
    std::vector<std::string> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(home) / "networks.d", ignored))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.filesKept);
}

const RestartCase kRestartCases[] = {
    {.name = "kept by default",
     .node = "{}",
     .joinedAfter = {"1122334455667788", kNetworkId},
     .filesKept = {"1122334455667788.conf", std::string(kNetworkId) + ".conf"}},
    {.name = "keeping off",
     .node = R"({"keepNetworks":false})",
     .joinedAfter = {"1122334455667788", "5e6f7a8b9cfffff1"},
     .filesKept = {}},
};
INSTANTIATE_TEST_SUITE_P(Restart, ZtStandinRestart, ::testing::ValuesIn(kRestartCases), ByRowName());

} // namespace
