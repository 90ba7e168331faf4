// rdiag's network commands against zt-standin: exit status and output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sys/wait.h>

#include "tests/support/zt_standin_process.h"

namespace {

struct CommandResult
{
    int exitStatus = -1;
    std::string output;
};

CommandResult RunRdiag(const std::string& arguments)
{
    const char* binDir = std::getenv("RD_BIN_DIR");
    std::string command = std::string(binDir != nullptr ? binDir : ".") + "/rdiag " + arguments + " 2>&1";
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.output += buffer;
    int status = pclose(pipe);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class RdiagVpn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standin_.Start(R"({"networks": [{"number": "00000007", "requestingPolls": 1, "deniedPolls": 1,
                                        "assignedAddresses": ["10.147.17.5/24"]},
                                       {"number": "00000008", "status": "NOT_FOUND", "requestingPolls": 0},
                                       {"number": "00000006", "requestingPolls": 0, "assignedAddresses": []},
                                       {"id": "1122334455667788", "joined": true}]})",
                                   {"--controller", "0123456789"}));
        prefix_ = "--home " + standin_.Home() + " --port " + std::to_string(standin_.Port()) + " ";
    }
    ZtStandinProcess standin_;
    std::string prefix_;
};

TEST_F(RdiagVpn, CommandsAndExitStatus)
{
    struct Case
    {
        std::string args;
        int exitStatus;
        const char* outputHas;
    };
    const Case cases[] = {
        {"status", 0, "address 4f2a91c3d7 online true"},
        {"-j status", 0, R"("address":"4f2a91c3d7")"},
        {"expand 00000007", 0, "0123456789000007"},
        {"networks", 0, "1122334455667788 OK"},
        {"join 00000007", 0, "joined 0123456789000007"},
        {"wait 00000007", 0, "10.147.17.5/24"},
        {"-j status-of 0123456789000007", 0, R"("status":"OK")"},
        {"join 00000008", 0, "joined"},
        {"wait 00000008", 1, "not found"},
        {"leave ../status", 2, "network ID (16 hexadecimal digits)"},
        {"status-of 00000009", 1, "(404)"},
        // Only eight decimal digits name a network; anything else is refused before a request.
        {"join abcdefgh", 2, "eight decimal digits"},
        {"join -0000001", 2, "-0000001"},
        {"status-of 1234567x", 2, "eight decimal digits"},
        {"wait 1234567", 2, "eight decimal digits"},
        {"expand +1234567", 2, "eight decimal digits"},
        // "OK" without an address is no connection, as in the window.
        {"join 00000006", 0, "joined"},
        {"wait 00000006", 1, "gave this computer no address"},
        // Only the diagnosis controller's networks are left; the foreign one stays.
        {"leave-all", 0, "left 0123456789000007"},
        {"networks", 0, "1122334455667788 OK"},
        {"-j status", 0, R"("clock":1)"},
        {"join", 2, "usage"},
        {"expand 1", 2, "usage"},
    };
    for (const Case& c : cases) {
        CommandResult result = RunRdiag(prefix_ + c.args);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.args << ": " << result.output;
        EXPECT_NE(result.output.find(c.outputHas), std::string::npos) << c.args << ": " << result.output;
    }
    standin_.Stop();
    CommandResult down = RunRdiag(prefix_ + "status");
    EXPECT_EQ(down.exitStatus, 1);
    EXPECT_NE(down.output.find("is ZeroTier One running? [127.0.0.1:"), std::string::npos) << down.output;
}

// A service whose answers are not the records asked for: each command fails with its sentence and
// exit status 1 (within the calls' deadlines), or, for a strange field beside a usable ID, still
// shows and leaves the network. rdiag.exe plays the same rows in tests/windows/rdiag_exe_test.sh.
struct HostileAnswerCase
{
    const char* name;
    std::string scenario; // networks and faults, beside the 00000007 network of every row
    const char* args;
    int exitStatus;
    const char* outputHas;
    const char* outputLacks = nullptr; // never printed
};

void PrintTo(const HostileAnswerCase& row, std::ostream* out)
{
    *out << row.name;
}

// A fault answering 200 with body on method and path.
std::string Answering(const char* method, const char* path, const std::string& body)
{
    std::string escaped;
    for (char c : body)
        escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
    return std::string(R"({"faults": [{"method": ")") + method + R"(", "path": ")" + path
        + R"(", "status": 200, "body": ")" + escaped + "\"}]}";
}

std::string Nest(size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string WithAddresses(const char* addresses)
{
    return std::string(R"({"networks": [{"number": "00000005", "joined": true, "assignedAddresses": )") + addresses
        + "}]}";
}

class RdiagHostileAnswer : public ::testing::TestWithParam<HostileAnswerCase>
{
};

TEST_P(RdiagHostileAnswer, ClearErrorOrSoundResult)
{
    const HostileAnswerCase& c = GetParam();
    ZtStandinProcess standin;
    ASSERT_TRUE(standin.Start(c.scenario, {"--controller", "0123456789"}));
    const auto started = std::chrono::steady_clock::now();
    CommandResult result
        = RunRdiag("--home " + standin.Home() + " --port " + std::to_string(standin.Port()) + " " + c.args);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "budget";
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.output;
    EXPECT_NE(result.output.find(c.outputHas), std::string::npos) << result.output;
    if (c.outputLacks != nullptr) {
        EXPECT_EQ(result.output.find(c.outputLacks), std::string::npos) << result.output;
    }
}

const std::string kWrongTypedEntry
    = R"([{"id": "0123456789000007", "name": 5, "assignedAddresses": "10.147.17.5/24", "status": "OK"}, {"id": 1234}])";

INSTANTIATE_TEST_SUITE_P(
    Answers, RdiagHostileAnswer,
    ::testing::Values(
        HostileAnswerCase {.name = "status_empty_object",
                           .scenario = Answering("GET", "/status", "{}"),
                           .args = "status",
                           .exitStatus = 1,
                           .outputHas = "holds no node address",
                           .outputLacks = "(null)"},
        HostileAnswerCase {.name = "wait_text_as_address",
                           .scenario = WithAddresses(R"(["abc"])"),
                           .args = "wait 00000005",
                           .exitStatus = 1,
                           .outputHas = "gave this computer no address",
                           .outputLacks = "abc"},
        HostileAnswerCase {.name = "wait_prefix_99",
                           .scenario = WithAddresses(R"(["10.147.17.5/99"])"),
                           .args = "wait 00000005",
                           .exitStatus = 1,
                           .outputHas = "gave this computer no address",
                           .outputLacks = "/99"},
        HostileAnswerCase {.name = "wait_json_shows_only_addresses",
                           .scenario = WithAddresses(R"(["abc", "10.147.17.5/24"])"),
                           .args = "-j wait 00000005",
                           .exitStatus = 0,
                           .outputHas = R"("assignedAddresses":["10.147.17.5/24"],)",
                           .outputLacks = R"(["abc")"},
        HostileAnswerCase {
            .name = "wait_ipv6_only",
            .scenario = WithAddresses(R"(["fd00::5/88"])"),
            .args = "wait 00000005",
            .exitStatus = 1,
            .outputHas = "This network gives the PC no IPv4 address; vehicle interfaces are reached over IPv4 (-14)",
            .outputLacks = "fd00::5/88\n"},
        HostileAnswerCase {
            .name = "wait_record_of_another_network",
            .scenario = Answering("GET", "/network/*",
                                  R"({"id":"1122334455667788","status":"OK","assignedAddresses":["10.147.17.5/24"]})"),
            .args = "wait 00000005",
            .exitStatus = 1,
            .outputHas = "not the record of network 0123456789000005",
            .outputLacks = "10.147.17.5/24"},
        HostileAnswerCase {.name = "leave_result_false",
                           .scenario = Answering("DELETE", "/network/*", R"({"result":false})"),
                           .args = "leave 0123456789000005",
                           .exitStatus = 1,
                           .outputHas = "did not leave 0123456789000005] (-15)",
                           .outputLacks = "left 0123456789000005"},
        HostileAnswerCase {.name = "join_deep_nest",
                           .scenario = Answering("POST", "/network/*", Nest(2000000)),
                           .args = "join 00000005",
                           .exitStatus = 1,
                           .outputHas = "could not be read",
                           .outputLacks = "joined"},
        HostileAnswerCase {.name = "leave_deep_nest",
                           .scenario = Answering("DELETE", "/network/*", Nest(2000000)),
                           .args = "leave 0123456789000005",
                           .exitStatus = 1,
                           .outputHas = "could not be read",
                           .outputLacks = "left"},
        HostileAnswerCase {.name = "networks_deep_nest",
                           .scenario = Answering("GET", "/network", Nest(2000000)),
                           .args = "networks",
                           .exitStatus = 1,
                           .outputHas = "could not be read"},
        HostileAnswerCase {.name = "leave_all_deep_nest",
                           .scenario = Answering("GET", "/network", Nest(2000000)),
                           .args = "leave-all",
                           .exitStatus = 1,
                           .outputHas = "could not be read"},
        // A field of the wrong type: the entry is listed and its network is left.
        HostileAnswerCase {.name = "networks_wrong_typed_entry",
                           .scenario = Answering("GET", "/network", kWrongTypedEntry),
                           .args = "networks",
                           .exitStatus = 0,
                           .outputHas = "0123456789000007 OK (null) (null)"},
        HostileAnswerCase {.name = "leave_all_wrong_typed_entry",
                           .scenario = Answering("GET", "/network", kWrongTypedEntry),
                           .args = "leave-all",
                           .exitStatus = 0,
                           .outputHas = "left 0123456789000007"}),
    [](const ::testing::TestParamInfo<HostileAnswerCase>& row) { return std::string(row.param.name); });

} // namespace
