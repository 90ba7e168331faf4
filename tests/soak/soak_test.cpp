// A small soak in the test suite: rd-soak with two randomised sessions of the real program.
// Needs root, namespaces and Xvfb; skips with the reason without them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/soak/program_harness.h"
#include "tests/support/net_namespace.h"

namespace {

TEST(Soak, TwoRandomSessionsPass)
{
    if (std::string why = ProgramHarness::UnavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    std::string output;
    // A seed may be given to play a failed run again; the driver prints the one it used.
    std::vector<std::string> argv = {rd_test::BinDir() + "/rd-soak", "--sessions", "2"};
    if (const char* seed = std::getenv("RD_SOAK_SEED"))
        argv.insert(argv.end(), {"--seed", seed});
    rd_test::RunCommand(argv, 150000, &output);
    auto last = output.find_last_not_of('\n');
    auto begin = output.rfind('\n', last);
    std::string lastLine = output.substr(begin == std::string::npos ? 0 : begin + 1, last - begin);
    EXPECT_EQ(lastLine, "2 passed, 0 failed") << output;
}

} // namespace
