// zt-standin itself, seen from a plain HTTP client: the files it writes, its routes and its exit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/support/row_name.h"
#include "tests/support/zt_standin_process.h"

namespace {

TEST(ZtStandin, WritesTokenAndPlanetAndKeepsAnExistingToken)
{
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start("{}", {"--controller", "A1b2C3d4E5"}));
    std::ifstream tokenFile(standin.TokenPath(), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(tokenFile)), std::istreambuf_iterator<char>());
    ASSERT_EQ(content.size(), 25u);
    EXPECT_EQ(content.back(), '\n');
    // The first character outside the set is at index 24, the newline, so the token is 24
    // lower-case letters and digits.
    EXPECT_EQ(content.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), 24u);
    struct stat info
    {
    };
    ASSERT_EQ(stat(standin.TokenPath().c_str(), &info), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone,
    // as the file holds a secret.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::ifstream planetFile(standin.PlanetPath(), std::ios::binary);
    std::string planet((std::istreambuf_iterator<char>(planetFile)), std::istreambuf_iterator<char>());
    // Makes sure that bytes 178 to 182, read next, are all there; substr throws when its start
    // lies beyond the end.
    ASSERT_GT(planet.size(), 183u);
    // The ten hex digits given as --controller, in mixed case, are stored as five raw bytes:
    // A1b2C3d4E5 becomes a1 b2 c3 d4 e5.
    EXPECT_EQ(planet.substr(178, 5), std::string("\xa1\xb2\xc3\xd4\xe5"));

    const std::string home = standin.Home();
    standin.Stop();
    EXPECT_TRUE(WIFEXITED(standin.ExitStatus()) && WEXITSTATUS(standin.ExitStatus()) == 0);
    ZtStandinProcess again;
    // The same home is what lets the second process find the first one's token file. Token() comes
    // without the newline, hence the one added below.
    ASSERT_TRUE(again.Start("{}", {}, home));
    EXPECT_EQ(again.Token() + "\n", content);
}

// Each route of the stand-in, with and without the token, before and after the network is joined.
struct RouteCase
{
    const char* name;
    bool joinedFirst; // the network joined (POST) before the request
    const char* method;
    const char* path;
    bool withToken;
    int status;
    // nullptr and "" differ: the empty string demands an empty body, as for an unknown path, while
    // nullptr skips the comparison.
    const char* body; // exact body, or nullptr for any
};

// gtest finds this by argument-dependent lookup and prints the row's name in messages, where it
// would otherwise dump the struct's bytes.
void PrintTo(const RouteCase& row, std::ostream* out)
{
    *out << row.name;
}

const RouteCase kRouteCases[] = {
    {"status without the token is refused", false, "GET", "/status", false, 401, "{}"},
    {"a network not joined yet is not found", false, "GET", "/network/0123456789abcdef", true, 404, "{}"},
    {"leaving a network not joined", false, "DELETE", "/network/0123456789abcdef", true, 200, "{}"},
    {"joining with the ID in capitals", false, "POST", "/network/0123456789ABCDEF", true, 200, nullptr},
    {"a joined network is found", true, "GET", "/network/0123456789abcdef", true, 200, nullptr},
    {"an ID one digit short", true, "GET", "/network/0123456789abcde", true, 404, "{}"},
    {"an ID one digit long", true, "GET", "/network/0123456789abcdefa", true, 404, "{}"},
    {"an ID with a letter beyond f", true, "GET", "/network/0123456789abcdeg", true, 404, "{}"},
    // As the service: an unknown path has an empty body.
    {"an unknown path", true, "GET", "/nothing", true, 404, ""},
    {"leaving a joined network", true, "DELETE", "/network/0123456789abcdef", true, 200, R"({"result":true})"},
};

class ZtStandinRoute : public ::testing::TestWithParam<RouteCase>
{
};

TEST_P(ZtStandinRoute, AnswersAsTheServiceDoes)
{
    const RouteCase& c = GetParam();
    ZtStandinProcess standin;
    // With requestingPolls 0 the network is OK at the first GET after joining, which the check of
    // its status below relies on.
    ASSERT_TRUE(standin.Start(R"({"networks": [{"id": "0123456789abcdef", "requestingPolls": 0}]})"));
    httplib::Client client("127.0.0.1", standin.Port());
    const httplib::Headers auth = {{"X-ZT1-Auth", standin.Token()}};
    if (c.joinedFirst) {
        httplib::Result joined = client.Post("/network/0123456789abcdef", auth, "{}", "application/json");
        ASSERT_TRUE(joined);
        ASSERT_EQ(joined->status, 200);
    }
    httplib::Headers headers = c.withToken ? auth : httplib::Headers {};
    httplib::Result result = std::string(c.method) == "GET" ? client.Get(c.path, headers)
        : std::string(c.method) == "POST"                   ? client.Post(c.path, headers, "{}", "application/json")
                                                            : client.Delete(c.path, headers);
    // A Result is false when no answer came, and reading through it would then be invalid, so this
    // has to be fatal.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    if (c.body) {
        EXPECT_EQ(result->body, c.body);
    }
    // Only this answer carries a whole network object; the other bodies are compared as text or,
    // for the join, left alone.
    if (std::string(c.path) == "/network/0123456789abcdef" && result->status == 200 && std::string(c.method) == "GET") {
        auto network = nlohmann::json::parse(result->body);
        EXPECT_EQ(network["status"], "OK");
        EXPECT_EQ(network["nwid"], "0123456789abcdef");
        for (const char* key : {"mac", "mtu", "routes", "portDeviceName", "allowManaged", "type"})
            EXPECT_TRUE(network.contains(key)) << key;
    }
    // The preparing join counts too, hence 2 with it and 1 without. A request refused for its
    // missing token is recorded as well.
    EXPECT_EQ(standin.Requests().size(), c.joinedFirst ? 2u : 1u) << "every request is recorded";
}

INSTANTIATE_TEST_SUITE_P(Routes, ZtStandinRoute, ::testing::ValuesIn(kRouteCases), ByRowName());

TEST(ZtStandin, StatusCarriesTheServiceFields)
{
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start("{}"));
    httplib::Client client("127.0.0.1", standin.Port());
    auto status = client.Get("/status", httplib::Headers {{"X-ZT1-Auth", standin.Token()}});
    ASSERT_TRUE(status);
    auto node = nlohmann::json::parse(status->body);
    for (const char* key : {"address", "clock", "online", "version", "planetWorldId", "config"})
        EXPECT_TRUE(node.contains(key)) << key;
}

TEST(ZtStandin, StopsPromptlyWhileARequestHangs)
{
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start(R"({"faults": [{"path": "/status", "hang": true}]})"));
    const int port = standin.Port(); // stop() clears it while the caller may still start
    // The hanging GET blocks its caller, so it runs on a thread of its own; the read timeout
    // bounds the wait in join() should the stop not end the connection.
    std::thread caller([port] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(std::chrono::seconds(10));
        (void)client.Get("/status");
    });
    // Stopping before the request has arrived would test an idle process, not one with a request
    // in progress.
    ASSERT_TRUE(standin.WaitForRequests(1));
    standin.Stop();
    caller.join();
    // Exit status 0 shows that the process ended by itself; one killed by a signal would fail
    // WIFEXITED.
    EXPECT_TRUE(WIFEXITED(standin.ExitStatus()) && WEXITSTATUS(standin.ExitStatus()) == 0);
}

} // namespace
