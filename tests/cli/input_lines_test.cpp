// The bounded line queue between rdiag chat's reader thread and the command.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "cli/input_lines.h"
#include "tests/support/row_name.h"

namespace {

using namespace std::chrono_literals;

std::deque<std::string> ReadAll(const std::string& input, size_t maxLineBytes)
{
    std::istringstream stream(input);
    auto lines = InputLines::Create(100, maxLineBytes);
    lines->StartReader(stream);
    std::deque<std::string> out;
    for (int turn = 0; turn < 500 && !(lines->Ended() && lines->Queued() == 0); ++turn) {
        lines->WaitForLines(10ms);
        lines->Take(out, 100);
    }
    lines->Finish(1000ms);
    return out;
}

struct LinesCase
{
    const char* name;
    std::string input;
    size_t maxLineBytes;
    std::deque<std::string> lines;
};

const LinesCase kLinesCases[] = {
    {.name = "lines, CRLF, empty lines skipped", .input = "a\r\n\nb\n", .maxLineBytes = 100, .lines = {"a", "b"}},
    {.name = "last line without line feed", .input = "a\nb", .maxLineBytes = 100, .lines = {"a", "b"}},
    {.name = "long ASCII line cut", .input = "abcdefghij\n", .maxLineBytes = 4, .lines = {"abcd", "efgh", "ij"}},
    // Each of these characters takes three bytes: a cut never splits one.
    {.name = "long CJK line cut before a partial character",
     .input = "\xE8\xAF\x8A\xE6\x96\xAD\xE8\xAF\x8A\n",
     .maxLineBytes = 4,
     .lines = {"\xE8\xAF\x8A", "\xE6\x96\xAD", "\xE8\xAF\x8A"}},
};

class InputLinesSplitTest : public ::testing::TestWithParam<LinesCase>
{
};

TEST_P(InputLinesSplitTest, SplitsLinesAndCutsLongOnesAtCharacterBoundaries)
{
    EXPECT_EQ(ReadAll(GetParam().input, GetParam().maxLineBytes), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(InputLines, InputLinesSplitTest, ::testing::ValuesIn(kLinesCases), ByRowName());

TEST(InputLines, FinishReleasesAReaderWaitingForRoom)
{
    std::istringstream stream("1\n2\n3\n4\n5\n");
    auto lines = InputLines::Create(2, 100);
    lines->StartReader(stream);
    for (int turn = 0; turn < 400 && lines->Queued() < 2; ++turn)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(lines->Queued(), 2u) << "the reader stops at the bound";
    EXPECT_FALSE(lines->Ended());
    lines->Finish(2000ms);
    EXPECT_TRUE(lines->Ended()) << "the reader was released and joined";
}

} // namespace
