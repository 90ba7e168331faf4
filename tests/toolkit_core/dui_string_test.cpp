// Wide formats are written the Windows way ("%s" takes a wide string); every log line and dialog
// text goes through this, so a misread argument would truncate or garble what the user sees.
#include <gtest/gtest.h>

#include <thread>

#include "toolkit/core/dui_string.h"
#include "toolkit/core/multi_language_string_store.h"

namespace {

TEST(CDuiStringFormat, WideStringArgumentsAreReadWhole)
{
    CDuiString text;
    // The conversions must match the argument types: in this wide format a plain %s reads a wide
    // string, so both arguments come out complete, space included.
    text.Format(L"%s %s\n", L"Node address:", L"8056c2e21c");
    EXPECT_EQ(text.Str(), L"Node address: 8056c2e21c\n");
    text.Format(L"  %s\n", L"加入网络");
    EXPECT_EQ(text.Str(), L"  加入网络\n");
}

TEST(CDuiStringFormat, ConversionTable)
{
    CDuiString text;
    text.Format(L"%s %d\n", L"Failed:", -3);
    EXPECT_EQ(text.Str(), L"Failed: -3\n");
    // The prefix or the capital decides the width here: %ls reads wide text, while %hs and %S both
    // read narrow text.
    text.Format(L"%ls|%hs|%S", L"wide", "narrow", "narrow too");
    EXPECT_EQ(text.Str(), L"wide|narrow|narrow too");
    text.Format(L"%c%hc%C", L'ж', 'a', 'b');
    EXPECT_EQ(text.Str(), L"жab");
    // %-6s pads "ab" with four spaces on its right; %5.2s first cuts "xyz" to "xy", then pads it
    // with three on its left.
    text.Format(L"100%% %-6s| %5.2s|", L"ab", L"xyz");
    EXPECT_EQ(text.Str(), L"100% ab    |    xy|");
}

TEST(CDuiStringFormat, LongTextsGrowTheBuffer)
{
    std::wstring longText(10000, L'x');
    CDuiString text;
    // Format returns the number of characters written, without the terminator: 10000 plus the
    // exclamation mark.
    EXPECT_EQ(text.Format(L"%s!", longText.c_str()), 10001);
    EXPECT_EQ(text.Str(), longText + L"!");
}

TEST(MultiLanguageStringStore, LaterTextReplacesAndMissingNumbersGiveNothing)
{
    // The store is reached through free functions and shared by the tests, so each one clears it
    // first.
    multi_language_string_store::ClearForTesting();
    multi_language_string_store::Add(8, L"first");
    multi_language_string_store::Add(8, L"second");
    std::wstring text = L"untouched";
    EXPECT_TRUE(multi_language_string_store::Get(8, text));
    EXPECT_EQ(text, L"second");
    text = L"untouched";
    EXPECT_FALSE(multi_language_string_store::Get(9, text));
    EXPECT_EQ(text, L"untouched");
}

TEST(MultiLanguageStringStore, LookupsDuringAReloadSeeOneWholeText)
{
    multi_language_string_store::ClearForTesting();
    // The two texts differ in both length and letter, so a mixture of them equals neither.
    const std::wstring english(200, L'e');
    const std::wstring chinese(300, L'中');
    multi_language_string_store::Add(17, english);
    std::thread reloader([&] {
        for (int i = 0; i < 20000; ++i)
            multi_language_string_store::Add(17, (i % 2) ? english : chinese);
    });
    for (int i = 0; i < 20000; ++i) {
        // A fresh string in each pass keeps an earlier result from standing in for this lookup.
        std::wstring text;
        ASSERT_TRUE(multi_language_string_store::Get(17, text));
        ASSERT_TRUE(text == english || text == chinese);
    }
    reloader.join();
}

} // namespace
