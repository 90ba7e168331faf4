// rdiag's network commands against zt-standin: exit status and output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/row_name.h"
#include "tests/support/subprocess.h"
#include "tests/support/zt_standin_process.h"

namespace {

struct CommandResult
{
    int exitStatus = -1;
    std::string output;
};

// rdiag with a shell argument string, bounded: -1 when it did not end by itself within 30 s.
CommandResult RunRdiag(const std::string& arguments)
{
    const char* binDir = std::getenv("RD_BIN_DIR");
    rd_test::SubprocessOptions options = rd_test::CapturedOutput();
    options.input = rd_test::Stream::kInherit;
    const rd_test::Completion done
        = rd_test::RunShell(std::string(binDir != nullptr ? binDir : ".") + "/rdiag " + arguments, 30000, options);
    CommandResult result;
    result.exitStatus = done.ended ? done.exitCode : -1;
    result.output = done.output;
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

// Each command with its exit status and a piece of its output; the commands in before run first
// (each must succeed), against this row's own stand-in.
struct CommandCase
{
    const char* name;
    std::vector<std::string> before;
    std::string args;
    int exitStatus;
    const char* outputHas;
};

void PrintTo(const CommandCase& row, std::ostream* out)
{
    *out << row.name;
}

const CommandCase kCommandCases[] = {
    {.name = "status", .before = {}, .args = "status", .exitStatus = 0, .outputHas = "address 4f2a91c3d7 online true"},
    {.name = "status as JSON",
     .before = {},
     .args = "-j status",
     .exitStatus = 0,
     .outputHas = R"("address":"4f2a91c3d7")"},
    {.name = "status as JSON has the clock",
     .before = {},
     .args = "-j status",
     .exitStatus = 0,
     .outputHas = R"("clock":1)"},
    {.name = "expand", .before = {}, .args = "expand 00000007", .exitStatus = 0, .outputHas = "0123456789000007"},
    {.name = "networks", .before = {}, .args = "networks", .exitStatus = 0, .outputHas = "1122334455667788 OK"},
    {.name = "join", .before = {}, .args = "join 00000007", .exitStatus = 0, .outputHas = "joined 0123456789000007"},
    {.name = "wait until up",
     .before = {"join 00000007"},
     .args = "wait 00000007",
     .exitStatus = 0,
     .outputHas = "10.147.17.5/24"},
    // 00000006 is up at once (without addresses): no polls to wait for.
    {.name = "status of a network that is up, as JSON",
     .before = {"join 00000006"},
     .args = "-j status-of 0123456789000006",
     .exitStatus = 0,
     .outputHas = R"("status":"OK")"},
    {.name = "join a network the controller does not know",
     .before = {},
     .args = "join 00000008",
     .exitStatus = 0,
     .outputHas = "joined"},
    {.name = "wait for a network not found",
     .before = {"join 00000008"},
     .args = "wait 00000008",
     .exitStatus = 1,
     .outputHas = "not found"},
    {.name = "leave a path for an ID",
     .before = {},
     .args = "leave ../status",
     .exitStatus = 2,
     .outputHas = "network ID (16 hexadecimal digits)"},
    {.name = "status of a network not joined",
     .before = {},
     .args = "status-of 00000009",
     .exitStatus = 1,
     .outputHas = "(404)"},
    // Only eight decimal digits name a network; anything else is refused before a request.
    {.name = "letters", .before = {}, .args = "join abcdefgh", .exitStatus = 2, .outputHas = "eight decimal digits"},
    {.name = "a minus sign", .before = {}, .args = "join -0000001", .exitStatus = 2, .outputHas = "-0000001"},
    {.name = "a trailing letter",
     .before = {},
     .args = "status-of 1234567x",
     .exitStatus = 2,
     .outputHas = "eight decimal digits"},
    {.name = "seven digits",
     .before = {},
     .args = "wait 1234567",
     .exitStatus = 2,
     .outputHas = "eight decimal digits"},
    {.name = "a plus sign",
     .before = {},
     .args = "expand +1234567",
     .exitStatus = 2,
     .outputHas = "eight decimal digits"},
    // "OK" without an address is no connection, as in the window.
    {.name = "join a network without addresses",
     .before = {},
     .args = "join 00000006",
     .exitStatus = 0,
     .outputHas = "joined"},
    {.name = "wait for a network without addresses",
     .before = {"join 00000006"},
     .args = "wait 00000006",
     .exitStatus = 1,
     .outputHas = "gave this computer no address"},
    // Only the diagnosis controller's networks are left; the foreign one stays.
    {.name = "leave all",
     .before = {"join 00000007"},
     .args = "leave-all",
     .exitStatus = 0,
     .outputHas = "left 0123456789000007"},
    {.name = "the foreign network stays after leave all",
     .before = {"join 00000007", "leave-all"},
     .args = "networks",
     .exitStatus = 0,
     .outputHas = "1122334455667788 OK"},
    {.name = "join without a number", .before = {}, .args = "join", .exitStatus = 2, .outputHas = "usage"},
    {.name = "expand of one digit", .before = {}, .args = "expand 1", .exitStatus = 2, .outputHas = "usage"},
};

class RdiagVpnCommand : public RdiagVpn, public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P(RdiagVpnCommand, ExitStatusAndOutput)
{
    const CommandCase& c = GetParam();
    for (const std::string& command : c.before) {
        const CommandResult done = RunRdiag(prefix_ + command);
        ASSERT_EQ(done.exitStatus, 0) << command << ": " << done.output;
    }
    CommandResult result = RunRdiag(prefix_ + c.args);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.output;
    EXPECT_NE(result.output.find(c.outputHas), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Commands, RdiagVpnCommand, ::testing::ValuesIn(kCommandCases), ByRowName());

TEST_F(RdiagVpn, AServiceThatIsNotRunningIsNamed)
{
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
