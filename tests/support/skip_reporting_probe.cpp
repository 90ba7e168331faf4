// A GoogleTest program for skip_reporting_test.sh, linked with the tree's main
// (skip_reporting_main.cpp): RD_PROBE_CASES says what its three cases do, one letter each,
// p passes, s skips (reason "probe reason N"), f fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class ProbeCase : public testing::TestWithParam<int>
{
};

TEST_P(ProbeCase, DoesWhatItsLetterSays)
{
    const char* cases = std::getenv("RD_PROBE_CASES");
    const std::string letters = cases != nullptr ? cases : "";
    const size_t index = static_cast<size_t>(GetParam());
    const char letter = index < letters.size() ? letters[index] : 'p';
    if (letter == 's')
        GTEST_SKIP() << "probe reason " << GetParam();
    if (letter == 'f')
        FAIL() << "probe failure " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Cases, ProbeCase, testing::Values(0, 1, 2));

} // namespace
