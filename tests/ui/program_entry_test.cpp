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
        chmod((work_ / "run").c_str(), 0700);
    }
    void TearDown() override { fs::remove_all(work_); }

    std::string probe_;
    fs::path work_;
};

TEST_P(ProgramEntryTest, EveryWayOutDestroysTheFrameAndReturnsZero)
{
    const Way way = GetParam();
    rd_test_ui::Child program;
    std::vector<std::string> argv {probe_};
    if (*way.then != 0)
        argv.insert(argv.end(), {"--then", way.then});
    ASSERT_TRUE(program.Start(argv, {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + (work_ / "run").string()},
                              work_.string()));
    ASSERT_TRUE(program.WaitFor("shown", 5000)) << program.Output();
    if (way.signal != 0)
        program.Signal(way.signal);
    const int status = program.WaitExit(5000);
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(program.Output().find("shown\ndestroyed\n"), std::string::npos) << program.Output();
    EXPECT_FALSE(fs::exists(work_ / "setting.ini")); // start-up only reads the settings
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramEntryTest,
                         ::testing::Values(Way {"closebutton", "closebutton", 0}, Way {"sysclose", "sysclose", 0},
                                           Way {"sigterm", "", SIGTERM}, Way {"sigint", "", SIGINT},
                                           Way {"sighup", "", SIGHUP}),
                         [](const ::testing::TestParamInfo<Way>& way) { return std::string(way.param.name); });

} // namespace
