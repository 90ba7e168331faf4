// Outside text as rdiag and the stand-ins print it: nothing that could drive a
// terminal survives.
#include <gtest/gtest.h>

#include "display_text/display_text.h"
#include "tests/support/row_name.h"

namespace {

struct EscapeCase
{
    const char* name;
    std::string input;
    LineFeeds lineFeeds = LineFeeds::kEscape;
    std::string shown;
};

const EscapeCase kTerminalCases[] = {
    {.name = "plain text passes", .input = "vas6154 ok", .shown = "vas6154 ok"},
    {.name = "empty stays empty", .input = "", .shown = ""},
    {.name = "CJK and emoji pass",
     .input = "\xE8\xAF\x8A\xE6\x96\xAD \xF0\x9F\x9A\x97",
     .shown = "\xE8\xAF\x8A\xE6\x96\xAD \xF0\x9F\x9A\x97"},
    {.name = "ESC sequence", .input = "\x1B[2Jclear", .shown = "\\x1B[2Jclear"},
    {.name = "OSC title with BEL", .input = "\x1B]0;owned\x07", .shown = "\\x1B]0;owned\\x07"},
    {.name = "NUL inside", .input = std::string("a\0b", 3), .shown = "a\\x00b"},
    {.name = "DEL", .input = "a\x7F", .shown = "a\\x7F"},
    {.name = "line feed, CR and tab in a field", .input = "a\nb\rc\td", .shown = "a\\nb\\rc\\td"},
    {.name = "line feed kept in chat text", .input = "a\nb\r", .lineFeeds = LineFeeds::kKeep, .shown = "a\nb\\r"},
    {.name = "C1 CSI as UTF-8",
     .input = "\xC2\x9B"
              "31m",
     .shown = "\\u009B31m"},
    {.name = "C1 NEL", .input = "\xC2\x85", .shown = "\\u0085"},
    {.name = "first printable after C1 passes", .input = "\xC2\xA0", .shown = "\xC2\xA0"},
    {.name = "right-to-left override",
     .input = "abc\xE2\x80\xAE"
              "def",
     .shown = "abc\\u202Edef"},
    {.name = "isolates and marks",
     .input = "\xE2\x81\xA6\xE2\x81\xA9\xE2\x80\x8F\xD8\x9C",
     .shown = "\\u2066\\u2069\\u200F\\u061C"},
    {.name = "line separator", .input = "\xE2\x80\xA8", .shown = "\\u2028"},
    {.name = "lone C1 byte (Latin-1 CSI)",
     .input = "\x9B"
              "2J",
     .shown = "\\x9B2J"},
    {.name = "invalid byte FF",
     .input = "a\xFF"
              "b",
     .shown = "a\\xFFb"},
    {.name = "truncated sequence at end", .input = "a\xE8\xAF", .shown = "a\\xE8\\xAF"},
    {.name = "overlong slash", .input = "\xC0\xAF", .shown = "\\xC0\\xAF"},
    {.name = "overlong ESC", .input = "\xE0\x80\x9B", .shown = "\\xE0\\x80\\x9B"},
    {.name = "UTF-8 encoded surrogate", .input = "\xED\xA0\x80", .shown = "\\xED\\xA0\\x80"},
    {.name = "above U+10FFFF", .input = "\xF4\x90\x80\x80", .shown = "\\xF4\\x90\\x80\\x80"},
    {.name = "valid after an invalid lead resynchronises",
     .input = "\xE8"
              "A\xE8\xAF\x8A",
     .shown = "\\xE8A\xE8\xAF\x8A"},
};

class EscapeForDisplayTest : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(EscapeForDisplayTest, EscapesWhatCouldDriveATerminal)
{
    EXPECT_EQ(EscapeForDisplay(GetParam().input, GetParam().lineFeeds), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(DisplayText, EscapeForDisplayTest, ::testing::ValuesIn(kTerminalCases), ByRowName());

// -j output: a JSON writer's document, its C1 and bidirectional controls
// written as \u escapes.
const EscapeCase kJsonCases[] = {
    {.name = "plain document passes", .input = R"({"a":"b","n":[1,null]})", .shown = R"({"a":"b","n":[1,null]})"},
    {.name = "CJK passes", .input = "{\"a\":\"\xE8\xAF\x8A\"}", .shown = "{\"a\":\"\xE8\xAF\x8A\"}"},
    {.name = "C1 CSI",
     .input = "{\"a\":\"\xC2\x9B"
              "31m\"}",
     .shown = R"({"a":"\u009b31m"})"},
    {.name = "right-to-left override",
     .input = "[\"\xE2\x80\xAE"
              "evil\"]",
     .shown = R"(["\u202eevil"])"},
    {.name = "line separator",
     .input = "[\"a\xE2\x80\xA8"
              "b\"]",
     .shown = R"(["a\u2028b"])"},
    {.name = "escapes of the writer stay", .input = R"(["\u001b[2J\\"])", .shown = R"(["\u001b[2J\\"])"},
};

class EscapeJsonForDisplayTest : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(EscapeJsonForDisplayTest, JsonKeepsItsMeaningAndLosesItsControls)
{
    EXPECT_EQ(EscapeJsonForDisplay(GetParam().input), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(DisplayText, EscapeJsonForDisplayTest, ::testing::ValuesIn(kJsonCases), ByRowName());

} // namespace
