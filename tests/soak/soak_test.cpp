// A small soak in the test suite: rd-soak with two randomised sessions of the real program for each
// row, one with the plans as drawn and one whose plans kill the service after the last connect
// and start it again (the drawn plans of the suite's fixed seeds never do).
// Needs root, namespaces and Xvfb; skips with the reason without.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/soak/program_harness.h"
#include "tests/support/net_namespace.h"
#include "tests/support/row_name.h"

namespace {

struct SoakCase
{
    const char* name;
    const char* serviceFault; // rd-soak's --service-fault
    const char* everyPlanShows; // a text each session's line must hold; empty: none
};

class Soak : public ::testing::TestWithParam<SoakCase>
{
};

TEST_P(Soak, TwoRandomSessionsPass)
{
    const SoakCase& c = GetParam();
    if (std::string why = ProgramHarness::UnavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    std::string output;
    // A seed may be given to play a failed run again; the driver prints the one it used.
    std::vector<std::string> argv
        = {rd_test::BinDir() + "/rd-soak", "--sessions", "2", "--service-fault", c.serviceFault};
    if (const char* seed = std::getenv("RD_SOAK_SEED"))
        argv.insert(argv.end(), {"--seed", seed});
    rd_test::RunCommand(argv, 150000, &output);
    auto last = output.find_last_not_of('\n');
    auto begin = output.rfind('\n', last);
    std::string lastLine = output.substr(begin == std::string::npos ? 0 : begin + 1, last - begin);
    EXPECT_EQ(lastLine, "2 passed, 0 failed") << output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("PASS ", 0) == 0 || line.rfind("FAIL ", 0) == 0) {
            EXPECT_NE(line.find(c.everyPlanShows), std::string::npos) << "a plan without it: " << line;
        }
    }
}

const SoakCase kSoakCases[] = {
    {.name = "plans as drawn", .serviceFault = "drawn", .everyPlanShows = ""},
    {.name = "service killed and started again", .serviceFault = "kill", .everyPlanShows = "service killed"},
};
INSTANTIATE_TEST_SUITE_P(Plans, Soak, ::testing::ValuesIn(kSoakCases), ByRowName());

} // namespace
