// The program entry's one shutdown: however the message loop ends (the frame's close button, the
// system close command, SIGTERM, SIGINT, SIGHUP), the frame is destroyed before the process
// ends, and the process ends with 0.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/ui/probe_process.h"

namespace fs = std::filesystem;

namespace {

// Runs the rd_entry_probe binary as a child process and judges it from outside, by its output and
// exit status. Each row names either an action the probe takes itself or a signal the test sends;
// SetUp makes a work folder for the row, the test body passes the row on and waits for the end,
// and TearDown removes the folder. The resources case instead runs a copy of the probe from a
// folder tree that holds no skins.
struct Way
{
    const char* name;
    const char* then; // the probe's own action once shown, or empty
    int signal; // else the signal the test sends
};

class ProgramEntryTest : public ::testing::TestWithParam<Way>
{
protected:
    void SetUp() override
    {
        const char* bin = std::getenv("RD_BIN_DIR");
        probe_ = std::string(bin != nullptr ? bin : "bin") + "/rd_entry_probe";
        ASSERT_EQ(access(probe_.c_str(), X_OK), 0) << probe_;
        work_ = fs::temp_directory_path() / ("rd_entry_test_" + std::to_string(getpid()) + "_" + GetParam().name);
        fs::create_directories(work_ / "run");
        // The XDG base directory rules want the runtime folder open to its owner only, and
        // create_directories leaves the mode to the umask.
        chmod((work_ / "run").c_str(), 0700);
    }
    void TearDown() override { fs::remove_all(work_); }

    std::string probe_;
    fs::path work_;
};

TEST_P(ProgramEntryTest, EveryWayOutDestroysTheFrameAndReturnsZero)
{
    const Way way = GetParam();
    rd_test::Subprocess program;
    std::vector<std::string> argv {probe_};
    // An empty action adds no arguments, so the probe gets only its path and its frame stays open
    // until the signal comes.
    if (*way.then != 0)
        argv.insert(argv.end(), {"--then", way.then});
    ASSERT_TRUE(program.Start(
        argv,
        rd_test_ui::ProbeOptions({"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + (work_ / "run").string(),
                                  "XDG_CONFIG_HOME=" + (work_ / "config").string()},
                                 work_.string())));
    // Waiting for "shown" means the frame exists before the signal is sent, so there is a frame
    // for "destroyed" to report.
    ASSERT_TRUE(program.WaitForOutput("shown", 5000)) << program.Output();
    if (way.signal != 0)
        program.Signal(way.signal);
    const int status = rd_test_ui::WaitExit(program, 5000);
    ASSERT_NE(status, -1) << "the program did not end";
    // The status is the raw wait status: a child killed by the signal's default action fails here,
    // before its exit code is looked at.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(program.Output().find("shown\ndestroyed\n"), std::string::npos) << program.Output();
    EXPECT_FALSE(fs::exists(work_ / "config")); // start-up only reads the settings
    EXPECT_FALSE(fs::exists(work_ / "setting.ini"));
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramEntryTest,
                         ::testing::Values(Way {"closebutton", "closebutton", 0}, Way {"sysclose", "sysclose", 0},
                                           Way {"sigterm", "", SIGTERM}, Way {"sigint", "", SIGINT},
                                           Way {"sighup", "", SIGHUP}),
                         [](const ::testing::TestParamInfo<Way>& way) { return std::string(way.param.name); });

// Without its skins the program says on stderr where it looked and ends with 1, instead of showing
// a blank window.
TEST(ProgramEntryResources, MissingSkinsAreReportedAndTheProgramEndsWithOne)
{
    const char* bin = std::getenv("RD_BIN_DIR");
    const fs::path probe = fs::path(bin != nullptr ? bin : "bin") / "rd_entry_probe";
    const fs::path work = fs::temp_directory_path() / ("rd_entry_noskins_" + std::to_string(getpid()));
    fs::create_directories(work / "prefix" / "bin");
    fs::create_directories(work / "run");
    chmod((work / "run").c_str(), 0700);
    const fs::path copy = work / "prefix" / "bin" / "rd_entry_probe";
    fs::copy_file(probe, copy);

    rd_test::Subprocess program;
    // With "sh -c" the first argument after the script becomes $0, here the copied probe. 2>&1
    // puts its stderr into the output read below, and exec replaces the shell, so the status is
    // the probe's own.
    ASSERT_TRUE(program.Start(
        {"/bin/sh", "-c", "exec \"$0\" 2>&1", copy.string()},
        rd_test_ui::ProbeOptions({"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + (work / "run").string(),
                                  "XDG_CONFIG_HOME=" + (work / "config").string()},
                                 work.string())));
    const int status = rd_test_ui::WaitExit(program, 5000);
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    const std::string said = program.Output();
    // Both places hang off the copy's own location, prefix/bin, so skins in the build folder
    // cannot satisfy the search.
    EXPECT_NE(said.find((work / "prefix" / "bin" / "resource").string()), std::string::npos) << said;
    EXPECT_NE(said.find((work / "prefix" / "share" / "remote-diagnostic").string()), std::string::npos) << said;
    EXPECT_EQ(said.find("shown"), std::string::npos) << "no window without skins";
    fs::remove_all(work);
}

} // namespace
