// The soak harness keeps the program on its own X server while another X server, started in
// another network namespace, takes the same display number: such a server replaces the socket in
// /tmp/.X11-unix that a program in the session's namespaces would otherwise connect through (seen
// when several suites ran beside the soak: the program's window went to a stranger's server, a
// stranger's window covered the program's, the program lost its server when the stranger ended).
//
// The test runs in a mount namespace of its own with a fresh /tmp/.X11-unix, so its stranger
// touches nothing of the machine's X servers. Needs root, namespaces, Xvfb and xdotool; skips
// with the reason without them.
#include <gtest/gtest.h>

#include <gmock/gmock.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/soak/program_harness.h"
#include "tests/support/net_namespace.h"
#include "tests/support/wait_until.h"

namespace {

namespace fs = std::filesystem;

// This process and its children get a /tmp/.X11-unix of their own; empty when done, else why not.
std::string PrivateSocketFolder()
{
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("making the mounts private: ") + std::strerror(errno);
    fs::create_directories("/tmp/.X11-unix");
    if (mount("rd-x11", "/tmp/.X11-unix", "tmpfs", 0, "mode=1777") != 0)
        return std::string("mounting a tmpfs on /tmp/.X11-unix: ") + std::strerror(errno);
    return {};
}

HarnessOptions Options(const fs::path& run)
{
    HarnessOptions options;
    options.binDir = rd_test::BinDir();
    const char* source = std::getenv("RD_SOURCE_DIR");
    options.sourceDir = source != nullptr ? source : ".";
    options.runDir = run.string();
    options.scenario = R"({"node": {"address": "4f2a91c3d7", "online": true}, "networks": []})";
    return options;
}

TEST(SoakHarness, TheProgramStaysOnItsOwnServerWhenAnotherServerTakesItsDisplayNumber)
{
    if (std::string why = ProgramHarness::UnavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(PrivateSocketFolder(), "");

    const fs::path run = fs::temp_directory_path() / ("rd-harness-display-" + std::to_string(getpid()));
    ProgramHarness harness;
    std::string error;
    ASSERT_TRUE(harness.Setup(Options(run), &error)) << error;

    // The stranger: the same number in a network namespace of its own, where that number's
    // abstract socket is free; -nolock, as a server started with -displayfd writes no lock file.
    const std::string display = harness.Desktop().Display();
    rd_test::ChildProcess stranger;
    ASSERT_TRUE(stranger.Start({"/usr/bin/unshare", "--net", "/bin/sh", "-c",
                                "exec Xvfb " + display
                                    + " -nolock -nolisten tcp -noreset -screen 0 640x480x24 "
                                      "-displayfd 1 2>/dev/null"},
                               {}, &error))
        << error;
    std::string line;
    ASSERT_TRUE(stranger.ReadLine(line, 15000)) << "the second X server did not start";
    ASSERT_EQ(":" + line, display);

    EXPECT_TRUE(harness.StartProgram(&error)) << error;
    EXPECT_EQ(harness.HarnessFault(), "");
    stranger.Stop(3000);
    harness.Stop();
    fs::remove_all(run);
}

// A session whose X server goes away is the harness's failure, said as such: never a pass.
TEST(SoakHarness, AnXServerThatEndsUnderASessionIsAHarnessFault)
{
    if (std::string why = ProgramHarness::UnavailableReason(); !why.empty())
        GTEST_SKIP() << why;
    const fs::path run = fs::temp_directory_path() / ("rd-harness-ended-" + std::to_string(getpid()));
    ProgramHarness harness;
    std::string error;
    ASSERT_TRUE(harness.Setup(Options(run), &error)) << error;
    ASSERT_TRUE(harness.StartProgram(&error)) << error;
    EXPECT_EQ(harness.HarnessFault(), "");

    const pid_t server = harness.Desktop().ServerPid();
    ASSERT_GT(server, 0);
    ASSERT_EQ(kill(server, SIGKILL), 0);
    std::string fault;
    EXPECT_TRUE(rd_test::WaitUntil(
        [&] {
            fault = harness.HarnessFault();
            return !fault.empty();
        },
        5000, 50));
    EXPECT_THAT(fault, ::testing::HasSubstr("ended by signal 9"));
    harness.Stop();
    fs::remove_all(run);
}

} // namespace
