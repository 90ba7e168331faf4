// Code-page conversion with Windows' buffer rules: UTF-8 both ways, invalid input, sizes, the
// terminator with length -1, and the OEM page (ISO 8859-1 on this platform).
#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "tests/support/row_name.h"
#include "tests/support/test_platform.h"

namespace {

std::wstring ToWide(const std::string& bytes, DWORD flags = 0)
{
    int needed = MultiByteToWideChar(CP_UTF8, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(needed), L'\0');
    if (needed > 0)
        MultiByteToWideChar(CP_UTF8, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), needed);
    return out;
}

std::string ToUtf8(const std::wstring& wide)
{
    int needed
        = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(needed), '\0');
    if (needed > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), needed, nullptr,
                            nullptr);
    return out;
}

struct RoundTrip
{
    const char* name;
    const char* utf8;
    const wchar_t* wide;
};

const RoundTrip kRoundTrips[] = {
    {"OneAsciiByte", "a", L"a"},
    {"AsciiAddress", "10.147.17.5", L"10.147.17.5"},
    {"TwoBytes", "\xC3\xA9", L"\u00E9"},
    {"ThreeBytesCjk", "\xE4\xB8\xAD\xE6\x96\x87", L"\u4E2D\u6587"},
    {"FourBytesEmoji", "\xF0\x9F\x98\x80", L"\U0001F600"},
    {"LastOfThreeBytes", "\xEF\xBF\xBF", L"\uFFFF"},
    {"LastCodePoint", "\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
};

class Utf8RoundTrip : public ::testing::TestWithParam<RoundTrip>
{
};

TEST_P(Utf8RoundTrip, RoundTripsEveryLength)
{
    EXPECT_EQ(ToWide(GetParam().utf8), GetParam().wide);
    EXPECT_EQ(ToUtf8(GetParam().wide), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Utf8, Utf8RoundTrip, ::testing::ValuesIn(kRoundTrips), ByRowName());

struct Invalid
{
    const char* name;
    std::string bytes;
    std::wstring replaced;
};

const Invalid kInvalid[] = {
    {"LoneContinuation", "a\x80z", L"a\uFFFDz"},
    {"BadLeadByte", "\xFF", L"\uFFFD"},
    {"TruncatedCountsOnce", "\xE4\xB8", L"\uFFFD"},
    {"TruncatedBeforeAscii", "\xE4\xB8z", L"\uFFFDz"},
    {"Overlong", "\xC0\xAF", L"\uFFFD\uFFFD"},
    {"Surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
    {"BeyondUnicode", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
};

class Utf8Invalid : public ::testing::TestWithParam<Invalid>
{
};

TEST_P(Utf8Invalid, InvalidBytesAreReplacedOrRefused)
{
    const Invalid& c = GetParam();
    const std::wstring replaced = ToWide(c.bytes);
    if (rd_test::UnderWine() && (std::string(c.name) == "Surrogate" || std::string(c.name) == "BeyondUnicode")) {
        // Wine takes the first two bytes of an encoded surrogate or of a code point beyond
        // U+10FFFF as one broken sequence; the Linux layer replaces each byte, as Unicode's
        // maximal-subpart practice does. Both replace and lose nothing that follows.
        EXPECT_EQ(replaced.size() + 1, c.replaced.size()) << c.name;
        EXPECT_EQ(replaced.find_first_not_of(L'\uFFFD'), std::wstring::npos) << c.name;
    } else {
        EXPECT_EQ(replaced, c.replaced) << c.name;
    }
    SetLastError(0);
    wchar_t buffer[8];
    EXPECT_EQ(
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()), buffer, 8),
        0)
        << c.name;
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Utf8, Utf8Invalid, ::testing::ValuesIn(kInvalid), ByRowName());

TEST(Utf8, WideTextOutsideUnicodeBecomesTheReplacementCharacter)
{
    if (sizeof(wchar_t) == 2) {
        // 16-bit wide text (Windows) holds no value beyond U+FFFF; a lone surrogate of either half
        // is what cannot be encoded there.
        const wchar_t bad[] = {static_cast<wchar_t>(0xD800), L'a', static_cast<wchar_t>(0xDC00)};
        EXPECT_EQ(ToUtf8(std::wstring(bad, 3)),
                  "\xEF\xBF\xBD"
                  "a\xEF\xBF\xBD");
        return;
    }
    const auto beyond = static_cast<wchar_t>(sizeof(wchar_t) == 4 ? 0x110000 : 0xD800);
    const wchar_t bad[] = {static_cast<wchar_t>(0xD800), beyond, static_cast<wchar_t>(-1)};
    EXPECT_EQ(ToUtf8(std::wstring(bad, 3)), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CodePage, MinusOneLengthIncludesTheTerminator)
{
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0,
                                  "\xE4\xB8\xAD"
                                  "a",
                                  -1, nullptr, 0),
              3);
    wchar_t wide[3] = {L'x', L'x', L'x'};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0,
                                  "\xE4\xB8\xAD"
                                  "a",
                                  -1, wide, 3),
              3);
    EXPECT_EQ(std::wstring(wide, 3), std::wstring(L"\u4E2Da\0", 3));
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u4E2Da", -1, nullptr, 0, nullptr, nullptr), 5);
    char narrow[5];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u4E2Da", -1, narrow, 5, nullptr, nullptr), 5);
    EXPECT_EQ(std::string(narrow, 5),
              std::string("\xE4\xB8\xAD"
                          "a\0",
                          5));
}

TEST(CodePage, BufferSizesFollowWindowsRules)
{
    wchar_t wide[4];
    // Exactly enough room succeeds, one less fails with nothing claimed as written.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcd", 4, wide, 4), 4);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcd", 4, wide, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char narrow[3];
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u4E2D", 1, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u4E2D", 1, narrow, 3, nullptr, nullptr), 3);
}

struct BadCall
{
    const char* name;
    int (*call)();
    // Windows refuses a default character or a used flag with UTF-8; Wine ignores them.
    bool wineAccepts = false;
};

wchar_t g_wide[4];
char g_narrow[4];

const BadCall kBadCalls[] = {
    {"empty source", [] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, g_wide, 4); }},
    {"null source", [] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 1, g_wide, 4); }},
    {"null buffer with size", [] { return MultiByteToWideChar(CP_UTF8, 0, "a", 1, nullptr, 4); }},
    {"negative size", [] { return MultiByteToWideChar(CP_UTF8, 0, "a", 1, g_wide, -1); }},
    {"unknown code page", [] { return MultiByteToWideChar(12345, 0, "a", 1, g_wide, 4); }},
    {"wide empty source", [] { return WideCharToMultiByte(CP_UTF8, 0, L"a", 0, g_narrow, 4, nullptr, nullptr); }},
    {"UTF-8 with default char", [] { return WideCharToMultiByte(CP_UTF8, 0, L"a", 1, g_narrow, 4, "?", nullptr); },
     true},
    {"UTF-8 with used flag",
     [] {
         BOOL used = FALSE;
         return WideCharToMultiByte(CP_UTF8, 0, L"a", 1, g_narrow, 4, nullptr, &used);
     },
     true},
};

class CodePageBadArguments : public ::testing::TestWithParam<BadCall>
{
};

TEST_P(CodePageBadArguments, FailWithInvalidParameter)
{
    if (rd_test::UnderWine() && GetParam().wineAccepts)
        GTEST_SKIP() << "Wine ignores a default character and a used flag with UTF-8; Windows refuses them";
    SetLastError(0);
    EXPECT_EQ(GetParam().call(), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

INSTANTIATE_TEST_SUITE_P(CodePage, CodePageBadArguments, ::testing::ValuesIn(kBadCalls), ByRowName());

TEST(OemCodePage, KeepsAsciiAndMarksWhatItCannotHold)
{
    wchar_t wide[4];
    ASSERT_EQ(MultiByteToWideChar(CP_OEMCP, 0, "0fZ~", 4, wide, 4), 4);
    EXPECT_EQ(std::wstring(wide, 4), L"0fZ~");
    char back[4];
    BOOL used = TRUE;
    ASSERT_EQ(WideCharToMultiByte(CP_OEMCP, 0, L"a\u4E2D", 2, back, 4, nullptr, &used), 2);
    EXPECT_EQ(std::string(back, 2), "a?");
    EXPECT_TRUE(used);
}

TEST(OemCodePage, IsIso88591BothWaysInTheLinuxLayer)
{
    if (rd_test::kOnWindows)
        GTEST_SKIP() << "on Windows the OEM page is the system's (437 on an English system)";
    const char bytes[] = {'0', 'f', static_cast<char>(0xE9), static_cast<char>(0xFF)};
    wchar_t wide[4];
    ASSERT_EQ(MultiByteToWideChar(CP_OEMCP, 0, bytes, 4, wide, 4), 4);
    EXPECT_EQ(std::wstring(wide, 4), std::wstring(L"0f\u00E9\u00FF"));
    char back[4];
    BOOL used = TRUE;
    ASSERT_EQ(WideCharToMultiByte(CP_OEMCP, 0, wide, 4, back, 4, nullptr, &used), 4);
    EXPECT_EQ(std::string(back, 4), std::string(bytes, 4));
    EXPECT_FALSE(used);
    ASSERT_EQ(WideCharToMultiByte(CP_OEMCP, 0, L"a\u4E2D", 2, back, 4, nullptr, &used), 2);
    EXPECT_EQ(std::string(back, 2), "a?");
    EXPECT_TRUE(used);
}

} // namespace
