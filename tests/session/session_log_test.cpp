// The kept session log: the lines of the log box as its file holds them (times and colour
// markers), and the file itself (one a session, the newest kept, written off the caller's thread,
// a folder that cannot be written said once). Runs on both builds (under Wine on Windows).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "session/session_log_file.h"
#include "session/session_log_lines.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/file_text.h"

namespace fs = std::filesystem;

namespace {

struct Append
{
    const wchar_t* text;
    bool error;
    const wchar_t* time;
};

struct LinesCase
{
    const char* name;
    std::vector<Append> appends;
    std::wstring shown; // the log box's text after every append
    std::string kept; // the file's
};

class SessionLogLinesTest : public ::testing::TestWithParam<LinesCase>
{
};

TEST_P(SessionLogLinesTest, EveryLineGetsItsTimeAndItsColourMarker)
{
    SessionLogLines lines;
    std::wstring shown;
    std::string kept;
    for (const Append& append : GetParam().appends) {
        SessionLogLines::Formatted out = lines.Add(append.text, append.error, append.time);
        shown += out.shown;
        kept += out.kept;
    }
    EXPECT_EQ(shown, GetParam().shown);
    EXPECT_EQ(kept, GetParam().kept);
}

const LinesCase kLinesCases[] = {
    {.name = "one_information_line",
     .appends = {{L"Local node address: 4f2a91c3d7\n", false, L"10:00:01"}},
     .shown = L"10:00:01 Local node address: 4f2a91c3d7\n",
     .kept = "10:00:01 [info] Local node address: 4f2a91c3d7\n"},
    {.name = "error_line",
     .appends = {{L"The network was not found.\n", true, L"10:00:02"}},
     .shown = L"10:00:02 The network was not found.\n",
     .kept = "10:00:02 [error] The network was not found.\n"},
    {.name = "one_append_of_two_lines_has_two_times",
     .appends = {{L"a\nb\n", false, L"10:00:03"}},
     .shown = L"10:00:03 a\n10:00:03 b\n",
     .kept = "10:00:03 [info] a\n10:00:03 [info] b\n"},
    {.name = "continuation_keeps_the_line_and_its_time",
     .appends = {{L"Joining 12345678", false, L"10:00:04"}, {L" (network ID -)\n", false, L"10:00:05"}},
     .shown = L"10:00:04 Joining 12345678 (network ID -)\n",
     .kept = "10:00:04 [info] Joining 12345678 (network ID -)\n"},
    {.name = "continuation_in_another_colour_is_marked_where_it_begins",
     .appends = {{L"Connect failed:", false, L"10:00:06"}, {L" refused\n", true, L"10:00:06"}},
     .shown = L"10:00:06 Connect failed: refused\n",
     .kept = "10:00:06 [info] Connect failed:[error]  refused\n"},
    {.name = "chinese_is_kept_as_utf8",
     .appends = {{L"\u8fde\u63a5\u5931\u8d25\n", true, L"10:00:07"}},
     .shown = L"10:00:07 \u8fde\u63a5\u5931\u8d25\n",
     .kept = "10:00:07 [error] \xE8\xBF\x9E\xE6\x8E\xA5\xE5\xA4\xB1\xE8\xB4\xA5\n"},
    {.name = "empty_append_adds_nothing",
     .appends = {{L"", true, L"10:00:08"}, {L"x\n", false, L"10:00:09"}},
     .shown = L"10:00:09 x\n",
     .kept = "10:00:09 [info] x\n"},
};
INSTANTIATE_TEST_SUITE_P(Appends, SessionLogLinesTest, ::testing::ValuesIn(kLinesCases),
                         [](const auto& row) { return std::string(row.param.name); });

SYSTEMTIME At(WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME time {};
    time.wYear = 2027;
    time.wMonth = 1;
    time.wDay = 2;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    return time;
}

std::vector<std::string> NamesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SessionLogFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("rd-session-log-" + std::to_string(std::rand()));
        fs::remove_all(folder_);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path folder_;
    std::atomic<int> failures_ {0};
};

TEST_F(SessionLogFileTest, LinesAppendedFromAnyThreadAreInTheFileAfterTheStop)
{
    SessionLogFile log((folder_ / "logs").wstring()); // a folder that does not exist yet
    ASSERT_TRUE(log.Start(At(9, 5, 7), [this] { ++failures_; }));
    EXPECT_EQ(fs::path(log.Path()).filename().string(), "session-20270102-090507.log");
    log.Append("09:05:07 [info] first\n");
    std::thread([&log] {
        for (int i = 0; i < 1000; ++i)
            log.Append("09:05:08 [info] line " + std::to_string(i) + "\n");
    }).join();
    log.Append("09:05:09 [error] last\n");
    log.Stop(SessionLogFile::kStopDeadlineMs);

    const std::string text = rd_test::ReadFile(log.Path());
    EXPECT_EQ(text.rfind("09:05:07 [info] first\n09:05:08 [info] line 0\n", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("09:05:08 [info] line 999\n09:05:09 [error] last\n"), std::string::npos);
    EXPECT_EQ(failures_, 0);
    log.Append("after the stop\n");
    EXPECT_EQ(rd_test::ReadFile(log.Path()), text) << "nothing is written after the stop";
}

TEST_F(SessionLogFileTest, TheNewestThirtySessionLogsAreKeptAndNoOtherFileIsTouched)
{
    fs::create_directories(folder_);
    // 31 older sessions, one of them started in the same second as the new one.
    for (int i = 0; i < 31; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "session-20270101-%06d.log", 100000 + i);
        std::ofstream(folder_ / name) << "old\n";
    }
    std::ofstream(folder_ / "session-20270102-090507.log") << "same second\n";
    std::ofstream(folder_ / "notes.txt") << "the technician's own file\n";

    SessionLogFile log(folder_.wstring());
    ASSERT_TRUE(log.Start(At(9, 5, 7), [this] { ++failures_; }));
    log.Stop(SessionLogFile::kStopDeadlineMs);

    EXPECT_EQ(fs::path(log.Path()).filename().string(), "session-20270102-090507-2.log") << "a name of its own";
    std::vector<std::string> names = NamesIn(folder_);
    EXPECT_EQ(names.size(), SessionLogFile::kKeptFiles + 1) << "30 session logs and notes.txt";
    EXPECT_NE(std::find(names.begin(), names.end(), "notes.txt"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "session-20270101-100000.log"), names.end()) << "oldest kept";
    EXPECT_EQ(std::find(names.begin(), names.end(), "session-20270101-100002.log"), names.end()) << "oldest kept";
    EXPECT_NE(std::find(names.begin(), names.end(), "session-20270101-100003.log"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "session-20270102-090507.log"), names.end());
    EXPECT_EQ(failures_, 0);
}

TEST_F(SessionLogFileTest, AFolderThatCannotBeMadeIsSaidOnceAndNothingIsKept)
{
    // A file where the folder should be: neither the folder nor the log can be made.
    std::ofstream(folder_, std::ios::binary) << "not a folder\n";
    SessionLogFile log((folder_ / "logs").wstring());
    EXPECT_FALSE(log.Start(At(9, 5, 7), [this] { ++failures_; }));
    for (int i = 0; i < 10; ++i)
        log.Append("a line\n");
    log.Stop(SessionLogFile::kStopDeadlineMs);
    EXPECT_EQ(failures_, 1) << "said once";
    EXPECT_EQ(rd_test::ReadFile(folder_), "not a folder\n");
    fs::remove(folder_);
}

// A disk that fills up during the session: the failure is said once, nothing more is written,
// and the lines after it are not queued without end.
TEST_F(SessionLogFileTest, ADiskThatFillsUpIsSaidOnceAndNothingMoreIsWritten)
{
    SessionLogFile log(folder_.wstring());
    ASSERT_TRUE(log.Start(At(9, 5, 7), [this] { ++failures_; }));
    const std::string line(100, 'x');
    {
        rd_test::FileSizeLimit full(4096);
        if (!full.Applied())
            GTEST_SKIP() << "no cap on a file's size here (Windows has none per process): a full disk is not made";
        // Lines until the writer has found the disk full, 10 s at most.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (failures_ == 0 && std::chrono::steady_clock::now() < end) {
            log.Append(line + "\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(failures_, 1) << "the full disk was not said";
        for (int i = 0; i < 100; ++i)
            log.Append(line + "\n");
        log.Stop(SessionLogFile::kStopDeadlineMs);
    }
    EXPECT_EQ(failures_, 1) << "said more than once";
    EXPECT_LE(fs::file_size(log.Path()), 4096u);
}

TEST_F(SessionLogFileTest, WithoutAFolderNameTheFailureIsSaidOnce)
{
    SessionLogFile log(L"");
    EXPECT_FALSE(log.Start(At(9, 5, 7), [this] { ++failures_; }));
    log.Append("a line\n");
    log.Stop(SessionLogFile::kStopDeadlineMs);
    EXPECT_EQ(failures_, 1);
}

} // namespace
