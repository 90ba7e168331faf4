// The launcher every suite starts its children with: what a child writes is captured, its exit
// code, input, environment and working directory reach it, every wait ends at its deadline, and
// ending a child ends what it started. The child is subprocess_probe, the same program in both
// builds (under Wine a Windows program, in a job of its own).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#endif

#include "tests/support/net_namespace.h"
#include "tests/support/row_name.h"
#include "tests/support/subprocess.h"
#include "tests/support/wait_until.h"

namespace {

using rd_test::Stream;
using rd_test::Subprocess;
using rd_test::SubprocessOptions;

// Puts the probe's path in front as argv[0], so a test names only the mode and its argument.
std::vector<std::string> Probe(std::vector<std::string> args)
{
    args.insert(args.begin(), RD_SUBPROCESS_PROBE);
    return args;
}

// True once no Linux process has the ID any more (or only a zombie that is not ours to reap).
// Under Wine the Linux side's /proc is seen through Z:.
bool LinuxProcessGone(int pid)
{
#ifdef _WIN32
    std::ifstream stat("Z:\\proc\\" + std::to_string(pid) + "\\stat");
#else
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
#endif
    std::string text;
    // A stat file that cannot be opened or read counts as a process that has gone.
    if (!std::getline(stat, text))
        return true;
    // The program name stands in parentheses and may itself hold a ')', so the last one is taken.
    // The state letter comes two characters later: in "42 (sleep) Z 1" the ')' is at 9 and the Z
    // at 11.
    const size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z';
}

// The same for a process the launcher started: a Windows process ID in the Windows build.
bool ProcessGone(int pid)
{
#ifdef _WIN32
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return true;
    // A process that has ended can still be opened while someone holds a handle to it, so opening
    // it proves nothing. The zero timeout asks whether it has ended without waiting.
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
#else
    return LinuxProcessGone(pid);
#endif
}

// One row of the table below: what the probe is told, how it is launched and what must come back.
// Rows write line ends as a plain "\n" on both platforms.
struct CapturedCase
{
    const char* name;
    std::vector<std::string> args;
    SubprocessOptions options;
    int exitCode;
    std::string output; // what Output() holds once it has ended
};

// Entries have the form NAME=value. The rest is as in CapturedOutput, so these rows differ from
// the others only in the environment.
SubprocessOptions WithEnvironment(std::vector<std::string> entries)
{
    SubprocessOptions options = rd_test::CapturedOutput();
    options.environment = std::move(entries);
    return options;
}

// With errors sent to null, a probe that writes only to standard error must leave the captured
// output empty.
SubprocessOptions ErrorsApart()
{
    SubprocessOptions options = rd_test::CapturedOutput();
    options.errors = Stream::kNull;
    return options;
}

class CapturedOutputTest : public ::testing::TestWithParam<CapturedCase>
{
};

TEST_P(CapturedOutputTest, TheChildsOutputAndExitCodeComeBack)
{
    const CapturedCase& row = GetParam();
    const rd_test::Completion done = rd_test::RunToEnd(Probe(row.args), 20000, row.options);
    ASSERT_TRUE(done.started);
    EXPECT_TRUE(done.ended);
    EXPECT_EQ(done.exitCode, row.exitCode);
    std::string output = done.output;
    // The Windows probe ends its lines with "\r\n"; dropping the '\r' lets both builds share the
    // expected text.
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    EXPECT_EQ(output, row.output);
}

// The environment_kept row expects "(unset)", so RD_PROBE_WORD must not be set in the environment
// the tests run in.
INSTANTIATE_TEST_SUITE_P(
    Subprocess, CapturedOutputTest,
    ::testing::Values(
        CapturedCase {"standard_output", {"print", "hello"}, rd_test::CapturedOutput(), 0, "hello\n"},
        CapturedCase {"standard_error_with_it", {"error", "trouble"}, rd_test::CapturedOutput(), 0, "trouble\n"},
        CapturedCase {"standard_error_apart", {"error", "trouble"}, ErrorsApart(), 0, ""},
        CapturedCase {"exit_code", {"exit", "3"}, rd_test::CapturedOutput(), 3, ""},
        CapturedCase {
            "environment_added", {"env", "RD_PROBE_WORD"}, WithEnvironment({"RD_PROBE_WORD=added"}), 0, "added\n"},
        CapturedCase {
            "environment_replaced", {"env", "RD_BIN_DIR"}, WithEnvironment({"RD_BIN_DIR=replaced"}), 0, "replaced\n"},
        CapturedCase {"environment_kept", {"env", "RD_PROBE_WORD"}, rd_test::CapturedOutput(), 0, "(unset)\n"}),
    ByRowName());

TEST(Subprocess, TheWorkingDirectoryIsTheOneGiven)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "rd-subprocess-cwd";
    std::filesystem::create_directories(folder);
    SubprocessOptions options = rd_test::CapturedOutput();
    options.workingDirectory = folder.string();
    const rd_test::Completion done = rd_test::RunToEnd(Probe({"cwd"}), 20000, options);
    // Removed only after RunToEnd is back, because Windows does not remove a folder that is a
    // running process's working directory.
    std::filesystem::remove(folder);
    EXPECT_TRUE(done.Succeeded());
    // The probe prints just the last part of its path, so the way the temporary folder is spelled
    // does not matter. The cut drops "\n" or "\r\n".
    EXPECT_EQ(done.output.substr(0, done.output.find_first_of("\r\n")), "rd-subprocess-cwd");
}

TEST(Subprocess, InputWrittenReachesTheChildAndClosingItEndsIt)
{
    Subprocess child;
    SubprocessOptions options;
    options.input = Stream::kPipe;
    std::string error;
    ASSERT_TRUE(child.Start(Probe({"echo-input"}), options, &error)) << error;
    ASSERT_TRUE(child.WriteInput("first\nsecond\n"));
    // Seeing the second line come back while the input is still open shows that the probe answers
    // as it reads, not only once its input ends.
    EXPECT_TRUE(child.WaitForOutput("second", 20000)) << child.Output();
    // The end of input makes the probe's getline fail, so its loop ends and it returns 0. Without
    // this the exit wait below would run into its timeout.
    child.CloseInput();
    int status = -1;
    ASSERT_TRUE(child.WaitForExit(20000, &status));
    EXPECT_EQ(rd_test::ExitCodeOf(status), 0);
}

TEST(Subprocess, OutputToAFileIsAppended)
{
    const std::filesystem::path log = std::filesystem::temp_directory_path() / "rd-subprocess-log.txt";
    {
        // Truncating clears what an earlier run may have left. The line written here must survive
        // both launches, which shows that the launcher appends.
        std::ofstream before(log, std::ios::trunc);
        before << "before\n";
    }
    SubprocessOptions options;
    options.input = Stream::kNull;
    options.output = Stream::kFile;
    options.outputFile = log.string();
    options.errors = Stream::kToOutput;
    EXPECT_TRUE(rd_test::RunToEnd(Probe({"print", "out"}), 20000, options).Succeeded());
    // The second run writes to standard error, so its line reaches the log only if errors follow
    // the output into the file.
    EXPECT_TRUE(rd_test::RunToEnd(Probe({"error", "err"}), 20000, options).Succeeded());
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Closed before the removal, as Windows normally refuses to delete a file that is still open.
    in.close();
    std::filesystem::remove(log);
    std::string written = text.str();
    written.erase(std::remove(written.begin(), written.end(), '\r'), written.end());
    EXPECT_EQ(written, "before\nout\nerr\n");
}

TEST(Subprocess, AProgramThatCannotRunDoesNotSucceed)
{
    const rd_test::Completion done
        = rd_test::RunToEnd({(std::filesystem::temp_directory_path() / "rd-no-such-program").string()}, 20000);
    // Checks only that it did not succeed, so a failed start and a child that starts but ends with
    // an error code both pass.
    EXPECT_FALSE(done.Succeeded()) << "exit " << done.exitCode;
}

TEST(Subprocess, EveryWaitEndsAtItsDeadline)
{
    Subprocess child;
    ASSERT_TRUE(child.Start(Probe({"wait"})));
    // Once this line has arrived the probe writes nothing more, so the short waits below have
    // nothing to find and can end only by their timeouts.
    ASSERT_TRUE(child.WaitForOutput("waiting", 20000));
    EXPECT_FALSE(child.WaitForOutput("never written", 50));
    EXPECT_FALSE(child.ReadMore(50));
    EXPECT_FALSE(child.WaitForExit(50));
    EXPECT_TRUE(child.Running());
    // The first Stop ends the running probe and gives its status; the second finds no child and
    // gives -1.
    EXPECT_NE(child.Stop(), -1) << "a running child has a status once stopped";
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(child.Stop(), -1) << "nothing runs any more";
}

TEST(Subprocess, StoppingAChildThatEndedByItselfGivesItsStatus)
{
    Subprocess child;
    ASSERT_TRUE(child.Start(Probe({"exit", "5"})));
    // Reading to the end lets the probe leave with its own code before Stop is called; stopped too
    // early, it might not report 5.
    child.ReadToEnd(20000);
    EXPECT_EQ(rd_test::ExitCodeOf(child.Stop()), 5);
    EXPECT_EQ(child.Stop(), -1) << "nothing runs any more";
}

TEST(Subprocess, AChildStillRunningAtTheDeadlineIsEnded)
{
    // The 300 ms must be enough for the probe to start and print "waiting", yet far less than the
    // minute it sleeps.
    const rd_test::Completion done = rd_test::RunToEnd(Probe({"wait"}), 300);
    EXPECT_TRUE(done.started);
    EXPECT_FALSE(done.ended);
    EXPECT_FALSE(done.Succeeded());
    EXPECT_NE(done.output.find("waiting"), std::string::npos);
}

TEST(Subprocess, EndingAChildEndsWhatItStarted)
{
    Subprocess child;
    ASSERT_TRUE(child.Start(Probe({"with-grandchild"})));
    // Waits for the line end, not just the word, so that the PID is complete before it is parsed.
    ASSERT_TRUE(child.WaitForOutput("\n", 20000)) << child.Output();
    // In "grandchild 4321" the space is at 10, so parsing starts at 11 and gives 4321. With no
    // space, find gives npos, npos + 1 wraps to 0, and parsing the word gives 0, which the next
    // check rejects.
    const int grandchild
        = static_cast<int>(std::strtol(child.Output().substr(child.Output().find(' ') + 1).c_str(), nullptr, 10));
    ASSERT_GT(grandchild, 0) << child.Output();
    // Shows that the grandchild was alive before Stop; otherwise its absence afterwards would
    // prove nothing.
    EXPECT_FALSE(ProcessGone(grandchild));
    child.Stop();
    // Polled, because the grandchild may take a moment to disappear after Stop returns.
    EXPECT_TRUE(rd_test::WaitUntil([&] { return ProcessGone(grandchild); }, 10000, 20));
}

// A stand-in or command started for a test (ChildProcess, built on the launcher) goes with what it
// started: a shell's background job is ended with the shell. Under Wine the child is a Linux
// process started through /bin/sh, and the IDs are Linux ones.
TEST(ChildProcess, StoppingItEndsWhatItStarted)
{
    rd_test::ChildProcess shell;
    std::string error;
    // The shell prints the PID of its background job through $!, then waits, so it is still
    // running when Stop is called.
    ASSERT_TRUE(shell.Start({"/bin/sh", "-c", "sleep 60 & echo $!; wait"}, {}, &error)) << error;
    std::string line;
    ASSERT_TRUE(shell.ReadLine(line, 20000));
    const int background = static_cast<int>(std::strtol(line.c_str(), nullptr, 10));
    ASSERT_GT(background, 0) << line;
    EXPECT_FALSE(LinuxProcessGone(background));
    shell.Stop();
    EXPECT_TRUE(rd_test::WaitUntil([&] { return LinuxProcessGone(background); }, 10000, 20))
        << "the shell's background job outlived it";
}

#ifndef _WIN32
// A shell's background job shares the shell's process group, and nothing else ends it: only
// ending the group does.
TEST(Subprocess, EndingAChildEndsItsProcessGroup)
{
    Subprocess shell;
    ASSERT_TRUE(shell.Start({"/bin/sh", "-c", "sleep 60 & echo $!; wait"}));
    ASSERT_TRUE(shell.WaitForOutput("\n", 10000));
    // The output is the bare PID and a line end, so it is parsed from the start, unlike the
    // grandchild's line above.
    const int background = static_cast<int>(std::strtol(shell.Output().c_str(), nullptr, 10));
    ASSERT_GT(background, 0);
    shell.Stop();
    EXPECT_TRUE(rd_test::WaitUntil([&] { return ProcessGone(background); }, 10000, 20));
}

TEST(Subprocess, AFunctionRunsInAChildAndItsResultIsTheExitCode)
{
    Subprocess child;
    ASSERT_TRUE(child.StartFunction([] { return 7; }));
    int status = -1;
    ASSERT_TRUE(child.WaitForExit(10000, &status));
    EXPECT_EQ(rd_test::ExitCodeOf(status), 7);

    // Starts a second child on the same object, which is possible here because the first one's
    // exit has been collected.
    ASSERT_TRUE(child.StartFunction([]() -> int { throw 1; }));
    ASSERT_TRUE(child.WaitForExit(10000, &status));
    EXPECT_EQ(rd_test::ExitCodeOf(status), 124) << "an exception ends the child, not the test";
}

TEST(Subprocess, ASignalReachesTheChildAlone)
{
    Subprocess child;
    ASSERT_TRUE(child.Start(Probe({"wait"})));
    ASSERT_TRUE(child.WaitForOutput("waiting", 10000));
    // The probe installs no handler, so SIGINT ends it by default and the status holds a signal
    // instead of an exit code.
    ASSERT_TRUE(child.Signal(SIGINT));
    int status = -1;
    ASSERT_TRUE(child.WaitForExit(10000, &status));
    EXPECT_EQ(rd_test::SignalOf(status), SIGINT);
}
#else
TEST(Subprocess, AFunctionCannotRunInAChildOnWindows)
{
    Subprocess child;
    std::string error;
    EXPECT_FALSE(child.StartFunction([] { return 0; }, {}, &error));
    // The reason must be given as well, so a caller can tell a missing ability from a failed
    // start.
    EXPECT_NE(error.find("no fork"), std::string::npos) << error;
}
#endif

} // namespace
