// Whole-string conversion: UTF-8 both ways, broken input, embedded NUL, the OEM page, and texts
// long enough to go through in pieces with characters across the piece boundaries.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_conversion.h"
#include "tests/support/row_name.h"
#include "tests/support/test_platform.h"

namespace {

struct Utf8Case
{
    const char* name;
    std::string utf8;
    std::wstring wide;
};

const Utf8Case kRoundTrips[] = {
    {.name = "empty", .utf8 = "", .wide = L""},
    {.name = "address", .utf8 = "10.147.17.5/24", .wide = L"10.147.17.5/24"},
    {.name = "two-byte", .utf8 = "caf\xC3\xA9", .wide = L"caf\u00E9"},
    {.name = "chinese", .utf8 = "\xE8\xBF\x9E\xE6\x8E\xA5", .wide = L"\u8FDE\u63A5"},
    {.name = "beyond the BMP", .utf8 = "\xF0\x9F\x9A\x97", .wide = L"\U0001F697"},
    {.name = "embedded NUL", .utf8 = std::string("a\0b", 3), .wide = std::wstring(L"a\0b", 3)},
};

class TextConversionRoundTrip : public ::testing::TestWithParam<Utf8Case>
{
};

TEST_P(TextConversionRoundTrip, RoundTripsEveryCharacter)
{
    EXPECT_EQ(WideFromUtf8(GetParam().utf8), GetParam().wide);
    EXPECT_EQ(Utf8FromWide(GetParam().wide), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(TextConversion, TextConversionRoundTrip, ::testing::ValuesIn(kRoundTrips), ByRowName());

const Utf8Case kBroken[] = {
    {.name = "stray continuation", .utf8 = "a\x80z", .wide = L"a\uFFFDz"},
    {.name = "truncated at the end", .utf8 = "ab\xE8\xBF", .wide = L"ab\uFFFD"},
    {.name = "overlong",
     .utf8 = "\xC0\xAF"
             "b",
     .wide = L"\uFFFD\uFFFDb"},
    {.name = "surrogate", .utf8 = "\xED\xA0\x80", .wide = L"\uFFFD\uFFFD\uFFFD"},
};

class TextConversionBroken : public ::testing::TestWithParam<Utf8Case>
{
};

TEST_P(TextConversionBroken, BrokenUtf8BecomesReplacementsAndKeepsWhatFollows)
{
    const Utf8Case& c = GetParam();
    if (rd_test::UnderWine() && std::string(c.name) == "surrogate") {
        // Wine takes an encoded surrogate's first two bytes as one broken sequence (two
        // replacements in all); the Linux layer replaces each of the three bytes.
        EXPECT_EQ(WideFromUtf8(c.utf8), L"\uFFFD\uFFFD");
        return;
    }
    EXPECT_EQ(WideFromUtf8(c.utf8), c.wide);
}

INSTANTIATE_TEST_SUITE_P(TextConversion, TextConversionBroken, ::testing::ValuesIn(kBroken), ByRowName());

TEST(TextConversion, OemIsOneCharacterPerByte)
{
    EXPECT_EQ(WideFromOem("89e92ceee5"), L"89e92ceee5");
    // The OEM page is ISO 8859-1 in the Linux layer; on Windows it is the system's (437 on an
    // English system: 0xE9 is capital theta, 0xFF a no-break space).
    EXPECT_EQ(WideFromOem(std::string("\xE9\x00\xFF", 3)),
              rd_test::kOnWindows ? std::wstring(L"\u0398\0\u00A0", 3) : std::wstring(L"\u00E9\0\u00FF", 3));
    EXPECT_EQ(WideFromOem(""), L"");
}

// Several megabytes of three- and four-byte characters put sequences across every internal piece
// boundary, at each offset within a sequence.
const Utf8Case kLongUnits[] = {
    {.name = "three-byte", .utf8 = "\xE8\xBF\x9E", .wide = L"\u8FDE"},
    {.name = "four-byte", .utf8 = "\xF0\x9F\x9A\x97", .wide = L"\U0001F697"},
    {.name = "mixed", .utf8 = "a\xE8\xBF\x9E\xF0\x9F\x9A\x97", .wide = L"a\u8FDE\U0001F697"},
};

class TextConversionLong : public ::testing::TestWithParam<Utf8Case>
{
};

TEST_P(TextConversionLong, LongTextsConvertWhole)
{
    const Utf8Case& unit = GetParam();
    constexpr size_t kRepeats = 1'200'000;
    std::string utf8;
    std::wstring wide;
    utf8.reserve(unit.utf8.size() * kRepeats);
    wide.reserve(unit.wide.size() * kRepeats);
    for (size_t i = 0; i < kRepeats; ++i) {
        utf8 += unit.utf8;
        wide += unit.wide;
    }
    EXPECT_TRUE(WideFromUtf8(utf8) == wide);
    EXPECT_TRUE(Utf8FromWide(wide) == utf8);
}

INSTANTIATE_TEST_SUITE_P(TextConversion, TextConversionLong, ::testing::ValuesIn(kLongUnits), ByRowName());

} // namespace
