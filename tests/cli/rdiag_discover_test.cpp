// rdiag discover against vci-standin on a loopback of its own: a hostile label is shown escaped,
// -j answers with one JSON array of the interfaces, and --wait repeats passes until an interface
// answers or the time is up. Needs root for the private loopback (a network namespace); skips with
// the reason otherwise. rdiag.exe under Wine: tests/windows/rdiag_exe_test.sh.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

#include "tests/support/net_namespace.h"
#include "tests/support/vci_standin_process.h"
#include "tests/support/wait_until.h"

namespace {

constexpr const char* kHostileLabel = "\x1B]0;owned\x07VCI\xE2\x80\xAE\xC2\x9B";

class RdiagDiscover : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string unavailable = rd_test::NamespaceUnavailableReason();
        if (!unavailable.empty())
            GTEST_SKIP() << unavailable;
        ASSERT_FALSE(loopback_.Name().empty());
        ASSERT_TRUE(discovery_test::StartStandin(
            vci_, {"--addr", "127.0.0.20/8", "--label", kHostileLabel, "--reply", "unicast"}, loopback_.Name()));
    }

    // rdiag's output lines and exit status.
    std::vector<std::string> Run(const std::vector<std::string>& args, int& exitStatus)
    {
        std::vector<std::string> argv = {rd_test::BinDir() + "/rdiag"};
        argv.insert(argv.end(), args.begin(), args.end());
        rd_test::ChildProcess rdiag;
        EXPECT_TRUE(rdiag.Start(argv, loopback_.Name()));
        rdiag.DrainLines(5000);
        const int status = rdiag.Stop();
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return rdiag.Lines();
    }

    rd_test::IsolatedLoopback loopback_;
    rd_test::ChildProcess vci_;
};

TEST_F(RdiagDiscover, HostileLabelIsShownEscaped)
{
    int status = -1;
    const auto lines = Run({"discover", "127.0.0.5/8"}, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines, (std::vector<std::string> {"\\x1B]0;owned\\x07VCI\\u202E\\u009B\t127.0.0.20"}));
}

TEST_F(RdiagDiscover, JsonIsOneArrayOfInterfaces)
{
    int status = -1;
    const auto lines = Run({"discover", "127.0.0.5/8", "-j"}, status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::json document = nlohmann::json::parse(lines.front(), nullptr, false);
    ASSERT_TRUE(document.is_array()) << lines.front();
    ASSERT_EQ(document.size(), 1u);
    EXPECT_EQ(document[0]["label"], kHostileLabel) << "JSON carries the label as it came, escaped by JSON";
    EXPECT_EQ(document[0]["address"], "127.0.0.20");
}

// --wait: passes follow one another until one hears an interface or the time is up. A pass asks
// eight times (every 250 ms of its 2 s window); a stand-in that leaves the first nine requests
// unanswered is heard only by the second pass, about 2.25 s in.
struct WaitCase
{
    const char* name;
    std::vector<std::vector<std::string>> standins; // each one's arguments beyond --addr 127.0.0.2N/8
    std::vector<std::string> wait; // rdiag's --wait and its value, or nothing
    int exitStatus;
    std::vector<std::string> lines; // in any order
    double atLeastSeconds;
    double underSeconds; // a bound on the run, with room for a loaded machine
};

void PrintTo(const WaitCase& row, std::ostream* out)
{
    *out << row.name;
}

class RdiagDiscoverWait : public ::testing::TestWithParam<WaitCase>
{
};

TEST_P(RdiagDiscoverWait, PassesRepeatUntilAnInterfaceAnswersOrTheTimeIsUp)
{
    const WaitCase& c = GetParam();
    if (auto why = rd_test::NamespaceUnavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    rd_test::IsolatedLoopback loopback;
    ASSERT_FALSE(loopback.Name().empty());
    std::vector<std::unique_ptr<rd_test::ChildProcess>> standins;
    for (size_t i = 0; i < c.standins.size(); ++i) {
        std::vector<std::string> args = {"--addr", "127.0.0.2" + std::to_string(i) + "/8"};
        args.insert(args.end(), c.standins[i].begin(), c.standins[i].end());
        standins.push_back(std::make_unique<rd_test::ChildProcess>());
        ASSERT_TRUE(discovery_test::StartStandin(*standins.back(), args, loopback.Name()));
    }
    std::vector<std::string> argv = {rd_test::BinDir() + "/rdiag", "discover", "127.0.0.5/8"};
    argv.insert(argv.end(), c.wait.begin(), c.wait.end());
    const auto start = std::chrono::steady_clock::now();
    rd_test::ChildProcess rdiag;
    ASSERT_TRUE(rdiag.Start(argv, loopback.Name()));
    EXPECT_TRUE(rd_test::WaitUntil([&] { return !rdiag.Running(); }, static_cast<int>(c.underSeconds * 1000)));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    rdiag.DrainLines(100);
    const int status = rdiag.Running() ? rdiag.Stop() : rdiag.EndStatus();
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exitStatus);
    std::vector<std::string> lines = rdiag.Lines();
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected = c.lines;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    EXPECT_GE(took.count(), c.atLeastSeconds);
    EXPECT_LT(took.count(), c.underSeconds);
}

INSTANTIATE_TEST_SUITE_P(Wait, RdiagDiscoverWait,
                         ::testing::Values(WaitCase {.name = "one_pass_hears_an_interface_that_answers",
                                                     .standins = {{"--label", "A"}},
                                                     .wait = {},
                                                     .exitStatus = 0,
                                                     .lines = {"A\t127.0.0.20"},
                                                     .atLeastSeconds = 0,
                                                     .underSeconds = 2.0},
                                           WaitCase {.name = "one_pass_misses_an_interface_answering_only_later",
                                                     .standins = {{"--label", "A", "--ignore-requests", "9"}},
                                                     .wait = {},
                                                     .exitStatus = 1,
                                                     .lines = {},
                                                     .atLeastSeconds = 1.9,
                                                     .underSeconds = 4.0},
                                           WaitCase {.name = "wait_hears_an_interface_answering_only_later",
                                                     .standins = {{"--label", "A", "--ignore-requests", "9"}},
                                                     .wait = {"--wait", "10"},
                                                     .exitStatus = 0,
                                                     .lines = {"A\t127.0.0.20"},
                                                     .atLeastSeconds = 2.0,
                                                     .underSeconds = 6.0},
                                           WaitCase {.name = "wait_lists_every_interface_of_the_pass_that_heard",
                                                     .standins = {{"--label", "A", "--ignore-requests", "9"},
                                                                  {"--label", "B", "--ignore-requests", "9",
                                                                   "--delay-ms", "100"}},
                                                     .wait = {"--wait", "10"},
                                                     .exitStatus = 0,
                                                     .lines = {"A\t127.0.0.20", "B\t127.0.0.21"},
                                                     .atLeastSeconds = 2.0,
                                                     .underSeconds = 6.0},
                                           WaitCase {.name = "wait_ends_when_the_time_is_up",
                                                     .standins = {{"--label", "A", "--ignore-requests", "1000"}},
                                                     .wait = {"--wait", "3"},
                                                     .exitStatus = 1,
                                                     .lines = {},
                                                     .atLeastSeconds = 3.0,
                                                     .underSeconds = 7.0}),
                         [](const ::testing::TestParamInfo<WaitCase>& row) { return std::string(row.param.name); });

} // namespace
