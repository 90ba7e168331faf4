// The main of every GoogleTest program of the tree (rd_add_gtest): GoogleTest's own run, and what
// ctest and ./run test's summary need to tell a skip from a pass. Each skipped case prints one line
// "rd-skip: Suite.Case: reason". When cases were skipped and none passed or failed, the last line
// "rd-skip: every case skipped" makes ctest count the program as skipped
// (SKIP_REGULAR_EXPRESSION); after a failure it is never printed, so a skip cannot hide one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The first skip message among RESULT's parts, on one line.
std::string SkipReason(const testing::TestResult& result)
{
    for (int i = 0; i < result.total_part_count(); ++i) {
        const testing::TestPartResult& part = result.GetTestPartResult(i);
        if (!part.skipped())
            continue;
        std::string reason = part.message();
        for (char& c : reason)
            if (c == '\n' || c == '\r')
                c = ' ';
        while (!reason.empty() && reason.back() == ' ')
            reason.pop_back();
        return reason;
    }
    return {};
}

class SkipReporter : public testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const testing::TestInfo& info) override
    {
        if (!info.result()->Skipped())
            return;
        std::string reason = SkipReason(*info.result());
        // A skip in SetUpTestSuite is recorded on the suite.
        const testing::TestSuite* suite = testing::UnitTest::GetInstance()->current_test_suite();
        if (reason.empty() && suite != nullptr)
            reason = SkipReason(suite->ad_hoc_test_result());
        std::printf("rd-skip: %s.%s: %s\n", info.test_suite_name(), info.name(),
                    reason.empty() ? "(no reason given)" : reason.c_str());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The listeners own what is appended.
    testing::UnitTest::GetInstance()->listeners().Append(new SkipReporter);
    const int status = RUN_ALL_TESTS();
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (status == 0 && unit.skipped_test_count() > 0 && unit.successful_test_count() == 0
        && unit.failed_test_count() == 0)
        std::printf("rd-skip: every case skipped\n");
    return status;
}
