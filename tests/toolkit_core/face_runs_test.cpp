// Splitting a text into runs of one face: characters go to the first face that has them, a
// surrogate pair is never split, and what belongs to the character before stays in its run.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "toolkit/core/face_runs.h"

using toolkit::FaceRun;

namespace {

// Three faces: 0 has Latin and Chinese, 1 has emoji and the check mark, 2 has the G clef.
bool HasGlyph(int face, char32_t c)
{
    static const std::set<char32_t> kEmoji {0x1F600, 0x1F697, 0x2705, 0x1F44D};
    if (face == 0)
        return c < 0x80 || (c >= 0x4E00 && c <= 0x9FFF);
    if (face == 1)
        return kEmoji.count(c) != 0;
    return c == 0x1D11E;
}

// The text in UTF-16 units, as on Windows (wchar_t is 32 bits on Linux).
std::wstring Utf16(const std::u16string& s)
{
    return std::wstring(s.begin(), s.end());
}

struct RunCase
{
    const char* name;
    std::u16string text;
    std::vector<FaceRun> runs;
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

class FaceRunsTest : public ::testing::TestWithParam<RunCase>
{
};

TEST_P(FaceRunsTest, SplitsWhereTheFaceChanges)
{
    EXPECT_EQ(toolkit::SplitIntoFaceRuns(Utf16(GetParam().text), 3, HasGlyph), GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FaceRunsTest,
    ::testing::Values(
        RunCase {.name = "empty", .text = u"", .runs = {}},
        RunCase {.name = "latin_and_chinese_in_one_face", .text = u"ok \u4E2D\u6587", .runs = {{0, 5, 0}}},
        RunCase {
            .name = "emoji_pair_between_letters", .text = u"a\U0001F600b", .runs = {{0, 1, 0}, {1, 2, 1}, {3, 1, 0}}},
        RunCase {.name = "clef_after_emoji_takes_the_third_face",
                 .text = u"\u2705\U0001D11E",
                 .runs = {{0, 1, 1}, {1, 2, 2}}},
        RunCase {.name = "variation_selector_skin_tone_and_space_stay_with_the_emoji",
                 .text = u"\u2705\uFE0F\U0001F44D\U0001F3FD x",
                 .runs = {{0, 7, 1}, {7, 1, 0}}},
        RunCase {.name = "missing_everywhere_stays_in_the_first_face", .text = u"a\U0010FFFD", .runs = {{0, 3, 0}}},
        RunCase {.name = "lone_surrogate_is_one_unit",
                 .text = u"a\xD83D"
                         u"b",
                 .runs = {{0, 3, 0}}}),
    [](const ::testing::TestParamInfo<RunCase>& row) { return std::string(row.param.name); });

} // namespace
