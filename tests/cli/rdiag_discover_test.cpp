// rdiag discover against vci-standin on a loopback of its own: a hostile label is shown escaped,
// and -j answers with one JSON array of the interfaces. Needs root for the private loopback
// (a network namespace); skips with the reason otherwise.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "tests/discovery/standin_process.h"
#include "tests/support/net_namespace.h"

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

} // namespace
