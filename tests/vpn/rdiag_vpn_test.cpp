// rdiag's network commands against zt-standin: exit status and output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

} // namespace
