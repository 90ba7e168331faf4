// rdiag's command line as a technician or a script meets it: help forms, version, options on
// either side of the command, usage errors, and -j on every command, with exit statuses and the
// stream each answer goes to.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <regex>

#include <nlohmann/json.hpp>

#include "tests/cli/rdiag_runner.h"
#include "tests/support/row_name.h"
#include "tests/support/zt_standin_process.h"
#include "version/program_version.h"

namespace {

using rdiag_test::RdiagResult;
using rdiag_test::RunRdiag;

enum class Stream {
    kOut,
    kErr,
};

struct ArgumentCase
{
    const char* name;
    std::string args;
    int exitStatus;
    Stream stream; // where the answer goes; the other stream stays empty
    std::string has;
};

void PrintTo(const ArgumentCase& c, std::ostream* out)
{
    *out << c.name;
}

void Check(const ArgumentCase& c, const RdiagResult& result)
{
    EXPECT_EQ(result.exitStatus, c.exitStatus) << c.name << ": " << result.out << result.err;
    const std::string& answer = c.stream == Stream::kOut ? result.out : result.err;
    const std::string& other = c.stream == Stream::kOut ? result.err : result.out;
    EXPECT_NE(answer.find(c.has), std::string::npos) << c.name << ": " << answer;
    EXPECT_EQ(other, "") << c.name;
}

const ArgumentCase kUsageCases[] = {
    {.name = "--help", .args = "--help", .exitStatus = 0, .stream = Stream::kOut, .has = "Usage: rdiag"},
    {.name = "-h", .args = "-h", .exitStatus = 0, .stream = Stream::kOut, .has = "leave-all"},
    {.name = "help command", .args = "help", .exitStatus = 0, .stream = Stream::kOut, .has = "Exit status: 0"},
    {.name = "help of one command",
     .args = "help join",
     .exitStatus = 0,
     .stream = Stream::kOut,
     .has = "Usage: rdiag join"},
    {.name = "command --help",
     .args = "join --help",
     .exitStatus = 0,
     .stream = Stream::kOut,
     .has = "Usage: rdiag join"},
    {.name = "chat help lists --wait", .args = "chat -h", .exitStatus = 0, .stream = Stream::kOut, .has = "--wait MS"},
    {.name = "--version",
     .args = "--version",
     .exitStatus = 0,
     .stream = Stream::kOut,
     .has = std::string("rdiag ") + kProgramVersion + "\n"},
    {.name = "no command", .args = "", .exitStatus = 2, .stream = Stream::kErr, .has = "rdiag --help"},
    {.name = "unknown command",
     .args = "bogus",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "unknown command 'bogus'"},
    {.name = "help of an unknown command",
     .args = "help bogus",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "no command 'bogus'"},
    {.name = "unknown option", .args = "status --bogus", .exitStatus = 2, .stream = Stream::kErr, .has = "--bogus"},
    {.name = "missing option value", .args = "status --port", .exitStatus = 2, .stream = Stream::kErr, .has = "--port"},
    {.name = "port out of range",
     .args = "--port 70000 status",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "--port"},
    {.name = "missing operand", .args = "join", .exitStatus = 2, .stream = Stream::kErr, .has = "NETWORK"},
    {.name = "letters for a number",
     .args = "join abcdefgh",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "'abcdefgh' is neither"},
    {.name = "trailing letter", .args = "leave 1234567x", .exitStatus = 2, .stream = Stream::kErr, .has = "'1234567x'"},
    {.name = "negative number",
     .args = "join -- -0000001",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "'-0000001'"},
    {.name = "expand takes only a number",
     .args = "expand 0123456789abcdef",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "not a network number (eight decimal digits)"},
    {.name = "two operands",
     .args = "join 00000001 00000002",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "00000002"},
    {.name = "discover needs addresses",
     .args = "discover",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "ADDR/PREFIX"},
    {.name = "discover needs a prefix",
     .args = "discover 10.147.17.5",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "not an IPv4 address with a /prefix"},
    {.name = "chat needs --peer",
     .args = "chat --local 127.0.0.1",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "--peer"},
    {.name = "chat address form",
     .args = "chat --local nowhere --peer 127.0.0.1",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "--local"},
    {.name = "chat --wait needs a value",
     .args = "chat --local 127.0.0.1 --peer 127.0.0.2 --wait",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "--wait"},
    {.name = "chat --wait range",
     .args = "chat --local 127.0.0.1 --peer 127.0.0.2 --wait 600001",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "--wait"},
    {.name = "chat peer is the wildcard address",
     .args = "chat --local 127.0.0.1 --peer 0.0.0.0",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "'0.0.0.0' is not the IPv4 address of one host"},
    {.name = "chat peer is a multicast group",
     .args = "chat --local 127.0.0.1 --peer 239.255.1.1",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "'239.255.1.1' is not the IPv4 address of one host"},
    {.name = "discover route form",
     .args = "discover 127.0.0.1/8 --route 192.168.7.0",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "'192.168.7.0' is not an IPv4 address with a /prefix"},
    {.name = "discover wait beyond an hour",
     .args = "discover 127.0.0.1/8 --wait 3601",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "--wait"},
    {.name = "discover wait not a number",
     .args = "discover 127.0.0.1/8 --wait soon",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "--wait"},
    {.name = "discover wait negative",
     .args = "discover 127.0.0.1/8 --wait -1",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "--wait"},
    {.name = "chat refuses -j",
     .args = "-j chat --local 127.0.0.1 --peer 127.0.0.2",
     .exitStatus = 2,
     .stream = Stream::kErr,
     .has = "-j does not fit chat"},
};

class RdiagUsageTest : public ::testing::TestWithParam<ArgumentCase>
{
};

TEST_P(RdiagUsageTest, HelpVersionAndUsageErrors)
{
    Check(GetParam(), RunRdiag(GetParam().args));
}

INSTANTIATE_TEST_SUITE_P(Arguments, RdiagUsageTest, ::testing::ValuesIn(kUsageCases), ByRowName());

// An own address that is not this PC's is named as such at once, exit 1, before anything is sent:
// not "no interface answered", not a wait for bind retries that blames another chat. 192.0.2.9
// is a documentation address, held by no interface.
const ArgumentCase kNotThisPcCases[] = {
    {.name = "discover from another computer's address",
     .args = "discover 192.0.2.9/24",
     .exitStatus = 1,
     .stream = Stream::kErr,
     .has = "rdiag discover: 192.0.2.9 is not an address of this PC"},
    {.name = "discover, one of two not this PC's",
     .args = "discover 127.0.0.1/8 192.0.2.9/24",
     .exitStatus = 1,
     .stream = Stream::kErr,
     .has = "192.0.2.9 is not an address of this PC"},
    {.name = "chat from another computer's address",
     .args = "chat --local 192.0.2.9 --peer 127.0.0.2",
     .exitStatus = 1,
     .stream = Stream::kErr,
     .has = "rdiag chat: 192.0.2.9 is not an address of this PC"},
};

class RdiagNotThisPcTest : public ::testing::TestWithParam<ArgumentCase>
{
};

TEST_P(RdiagNotThisPcTest, AnAddressThatIsNotThisPcsIsNamedAtOnce)
{
    const auto started = std::chrono::steady_clock::now();
    Check(GetParam(), RunRdiag(GetParam().args));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "not at once";
}

INSTANTIATE_TEST_SUITE_P(Addresses, RdiagNotThisPcTest, ::testing::ValuesIn(kNotThisPcCases), ByRowName());

// The stand-ins follow the same conventions; none of these rows starts one.
struct StandinCase
{
    const char* program;
    ArgumentCase row;
};
const StandinCase kStandinCases[] = {
    {"zt-standin",
     {.name = "--help", .args = "--help", .exitStatus = 0, .stream = Stream::kOut, .has = "Usage: zt-standin"}},
    {"zt-standin",
     {.name = "--version",
      .args = "--version",
      .exitStatus = 0,
      .stream = Stream::kOut,
      .has = std::string("zt-standin ") + kProgramVersion}},
    {"zt-standin",
     {.name = "unknown option", .args = "--bogus", .exitStatus = 2, .stream = Stream::kErr, .has = "--bogus"}},
    {"zt-standin",
     {.name = "bad controller",
      .args = "--controller 12",
      .exitStatus = 2,
      .stream = Stream::kErr,
      .has = "10 hexadecimal digits"}},
    {"zt-standin",
     {.name = "missing value", .args = "--port", .exitStatus = 2, .stream = Stream::kErr, .has = "--port"}},
    {"vci-standin",
     {.name = "--help lists both halves",
      .args = "-h",
      .exitStatus = 0,
      .stream = Stream::kOut,
      .has = "--chat-fault"}},
    {"vci-standin",
     {.name = "--version",
      .args = "--version",
      .exitStatus = 0,
      .stream = Stream::kOut,
      .has = std::string("vci-standin ") + kProgramVersion}},
    {"vci-standin",
     {.name = "unknown option", .args = "--bogus", .exitStatus = 2, .stream = Stream::kErr, .has = "--bogus"}},
    {"vci-standin",
     {.name = "missing value", .args = "--addr", .exitStatus = 2, .stream = Stream::kErr, .has = "--addr"}},
};

void PrintTo(const StandinCase& c, std::ostream* out)
{
    *out << c.program << " " << c.row.name;
}

class StandinArgumentsTest : public ::testing::TestWithParam<StandinCase>
{
};

TEST_P(StandinArgumentsTest, HelpVersionAndUsageErrors)
{
    Check(GetParam().row, rdiag_test::RunProgram(GetParam().program, GetParam().row.args));
}

INSTANTIATE_TEST_SUITE_P(Arguments, StandinArgumentsTest, ::testing::ValuesIn(kStandinCases),
                         [](const auto& c) { return RowName(std::string(c.param.program) + " " + c.param.row.name); });

class RdiagAgainstService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standin_.Start(R"({"networks": [{"number": "00000007", "requestingPolls": 0,
                                                    "assignedAddresses": ["10.147.17.5/24"]},
                                                   {"id": "1122334455667788", "joined": true}]})",
                                   {"--controller", "0123456789"}));
        global_ = "--home " + standin_.Home() + " --port " + std::to_string(standin_.Port());
    }
    ZtStandinProcess standin_;
    std::string global_;
};

TEST_F(RdiagAgainstService, MainOptionsGoBeforeOrAfterTheCommand)
{
    const RdiagResult before = RunRdiag(global_ + " -j status");
    const RdiagResult after = RunRdiag("status -j " + global_);
    EXPECT_EQ(before.exitStatus, 0) << before.err;
    EXPECT_EQ(after.exitStatus, 0) << after.err;
    // The same answer, but for the service's clock, which moves between the two calls.
    auto withoutClock = [](const std::string& out) {
        return std::regex_replace(out, std::regex(R"("clock":[0-9]+)"), R"("clock":N)");
    };
    EXPECT_EQ(withoutClock(before.out), withoutClock(after.out));
    EXPECT_NE(before.out.find(R"("clock":)"), std::string::npos) << before.out;
    EXPECT_EQ(RunRdiag("status-of 1122334455667788 " + global_).exitStatus, 0);
}

// Every command answers -j with exactly one JSON document on standard output.
struct JsonCase
{
    std::string args;
    const char* key; // a key the document's object (or first element) carries
    const char* before = nullptr; // run first, without -j: the network joined
};

void PrintTo(const JsonCase& c, std::ostream* out)
{
    *out << c.args;
}

const JsonCase kJsonCases[] = {
    {.args = "status", .key = "address"},
    {.args = "networks", .key = "id"},
    {.args = "expand 00000007", .key = "id"},
    {.args = "join 00000007", .key = "joined"},
    {.args = "status-of 00000007", .key = "status", .before = "join 00000007"},
    {.args = "wait 00000007", .key = "assignedAddresses", .before = "join 00000007"},
    {.args = "leave 00000007", .key = "left", .before = "join 00000007"},
    {.args = "leave-all", .key = "failed", .before = "join 00000007"},
};

class RdiagJsonTest : public RdiagAgainstService, public ::testing::WithParamInterface<JsonCase>
{
};

TEST_P(RdiagJsonTest, TheAnswerIsOneDocument)
{
    const JsonCase& c = GetParam();
    if (c.before != nullptr) {
        ASSERT_EQ(RunRdiag(std::string(c.before) + " " + global_).exitStatus, 0);
    }
    const RdiagResult result = RunRdiag("-j " + c.args + " " + global_);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const nlohmann::json document = nlohmann::json::parse(result.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << "not one JSON document: " << result.out;
    const nlohmann::json& object = document.is_array() && !document.empty() ? document.front() : document;
    EXPECT_TRUE(object.is_object() && object.contains(c.key)) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Commands, RdiagJsonTest, ::testing::ValuesIn(kJsonCases),
                         [](const auto& c) { return RowName(c.param.args); });

TEST_F(RdiagAgainstService, StatusCarriesTheServiceFields)
{
    const RdiagResult result = RunRdiag("-j status " + global_);
    const nlohmann::json document = nlohmann::json::parse(result.out, nullptr, false);
    ASSERT_TRUE(document.is_object()) << result.out;
    for (const char* key : {"address", "online", "clock"})
        EXPECT_TRUE(document.contains(key) && !document[key].is_null()) << key << " in " << result.out;
}

// leave takes what join takes: the eight-digit number as well as the 16-digit ID.
TEST_F(RdiagAgainstService, LeaveTakesTheNumberJoinTakes)
{
    ASSERT_EQ(RunRdiag("join 00000007 " + global_).exitStatus, 0);
    const RdiagResult left = RunRdiag("leave 00000007 " + global_);
    EXPECT_EQ(left.exitStatus, 0) << left.err;
    EXPECT_EQ(left.out, "left 0123456789000007\n");
    const RdiagResult networks = RunRdiag("networks " + global_);
    EXPECT_EQ(networks.out.find("0123456789000007"), std::string::npos) << networks.out;
}

} // namespace
