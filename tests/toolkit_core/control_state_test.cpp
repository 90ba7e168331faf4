// The skin attributes as both backends read them: the value parsers, what each attribute of
// every control does to the control's state (and to nothing else), and the appearance read from
// the attributes kept by name.
#include "toolkit/core/control_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/support/row_name.h"
#include "toolkit/core/appearance.h"
#include "toolkit/core/attribute_values.h"
#include "toolkit/core/multi_language_string_store.h"

namespace {

using toolkit::ControlState;
using toolkit::HorizontalAlign;
using toolkit::LayoutMargins;
using toolkit::LayoutRect;
using toolkit::SkinColour;
using toolkit::TextAlign;
using toolkit::VerticalAlign;

// Feeds attribute strings to the value parsers, to ControlState and to the appearance functions,
// and compares what comes out, mostly through tables of rows run by one parameterised test each.
// The parsers are checked first, then SetAttribute, which stores a value in a typed field or keeps
// it as text under its name. AppearanceOf later reads the kept text into optional colours and
// sizes, and LookIn picks from these the colours for one state of a control. The tests of shown
// texts share the string store, so they clear it before and after use.
std::string Narrow(const std::wstring& text)
{
    // Cuts each wide character down to one char, so it is exact for ASCII only. Texts beyond ASCII
    // are compared as wide strings instead.
    return {text.begin(), text.end()};
}

// One row of the margin table: the attribute value as a skin would write it and the four sides it
// must give.
struct MarginsCase
{
    const char* name;
    const wchar_t* value;
    LayoutMargins margins;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in its
// output instead of the bytes of the struct. The other row types have one for the same reason.
void PrintTo(const MarginsCase& row, std::ostream* out)
{
    *out << row.name;
}

class Margins : public ::testing::TestWithParam<MarginsCase>
{
};

TEST_P(Margins, ReadLeftTopRightBottom)
{
    const MarginsCase& row = GetParam();
    const LayoutMargins m = toolkit::ParseMargins(row.value);
    // The sides are compared one by one, so a failure names the side that is wrong.
    EXPECT_EQ(m.left, row.margins.left);
    EXPECT_EQ(m.top, row.margins.top);
    EXPECT_EQ(m.right, row.margins.right);
    EXPECT_EQ(m.bottom, row.margins.bottom);
}

// The first number stands in for every side that is missing: "5,2" gives left 5 and top 2, then
// right 5 and bottom 5, so the right side doesn't mirror the top or the left by position but takes
// the first number. Blanks around numbers are skipped, and a value without any number gives 0 on
// all sides, the same as an empty one.
INSTANTIATE_TEST_SUITE_P(
    Values, Margins,
    ::testing::Values(
        MarginsCase {.name = "four numbers", .value = L"1,2,3,4", .margins = {1, 2, 3, 4}},
        MarginsCase {.name = "one number for every side", .value = L"6", .margins = {6, 6, 6, 6}},
        MarginsCase {.name = "missing sides take the first", .value = L"5,2", .margins = {5, 2, 5, 5}},
        MarginsCase {.name = "blanks and negatives", .value = L" -3 , 4,0,2", .margins = {-3, 4, 0, 2}},
        MarginsCase {.name = "numbers past the fourth are ignored", .value = L"1,2,3,4,5,6", .margins = {1, 2, 3, 4}},
        MarginsCase {.name = "no number at all", .value = L"none", .margins = {0, 0, 0, 0}},
        MarginsCase {.name = "empty", .value = L"", .margins = {0, 0, 0, 0}}));

TEST(Rect, ReadsLeftTopRightBottomWithMissingNumbersZero)
{
    // The four numbers are edges, not a position and a size: the width is 110 - 10 = 100 and the
    // height 60 - 20 = 40.
    const LayoutRect r = toolkit::ParseRect(L"10,20,110,60");
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 40);
    // Unlike margins, a rectangle doesn't repeat its first number: "7,8" leaves right and bottom
    // at 0, not at 7.
    const LayoutRect part = toolkit::ParseRect(L"7,8");
    EXPECT_EQ(part.left, 7);
    EXPECT_EQ(part.top, 8);
    EXPECT_EQ(part.right, 0);
    EXPECT_EQ(part.bottom, 0);
}

// One row of the colour table. A row that must not be read leaves its colour at the default, since
// the test doesn't look at it then.
struct ColourCase
{
    const char* name;
    const wchar_t* value;
    // What ParseColour must return, which also decides which colour the test expects afterwards.
    bool read;
    SkinColour colour; // when read
};

void PrintTo(const ColourCase& row, std::ostream* out)
{
    *out << row.name;
}

class Colours : public ::testing::TestWithParam<ColourCase>
{
};

TEST_P(Colours, ReadHexWithOptionalOpacityOrLeaveTheColourAlone)
{
    const ColourCase& row = GetParam();
    // Four different values that no readable row expects, so a parser that writes part of a colour
    // before it gives up is caught, and so is one that reports success without writing.
    const SkinColour untouched {.red = 1, .green = 2, .blue = 3, .alpha = 4};
    SkinColour c = untouched;
    EXPECT_EQ(toolkit::ParseColour(row.value, c), row.read);
    // On failure the caller's colour must stay as it was, so a caller can set a default first and
    // ignore a bad value.
    EXPECT_EQ(c, row.read ? row.colour : untouched);
}

// Six digits are red, green and blue with opacity 255. With eight, the first pair is the opacity:
// "#80102030" gives alpha 0x80, red 0x10, green 0x20 and blue 0x30. Any other count fails, as do a
// letter beyond F and a trailing blank, which the margin parser would skip. Alpha 0 is a valid
// colour and counts as read.
INSTANTIATE_TEST_SUITE_P(
    Values, Colours,
    ::testing::Values(ColourCase {.name = "hash with opacity",
                                  .value = L"#80102030",
                                  .read = true,
                                  .colour = {.red = 0x10, .green = 0x20, .blue = 0x30, .alpha = 0x80}},
                      ColourCase {.name = "hash without opacity is opaque",
                                  .value = L"#FFA500",
                                  .read = true,
                                  .colour = {.red = 0xFF, .green = 0xA5, .blue = 0x00, .alpha = 255}},
                      ColourCase {.name = "0x prefix, lower case",
                                  .value = L"0xff344ca8",
                                  .read = true,
                                  .colour = {.red = 0x34, .green = 0x4C, .blue = 0xA8, .alpha = 255}},
                      ColourCase {.name = "fully transparent",
                                  .value = L"#00FFFFFF",
                                  .read = true,
                                  .colour = {.red = 255, .green = 255, .blue = 255, .alpha = 0}},
                      ColourCase {.name = "five digits", .value = L"#12345", .read = false, .colour = {}},
                      ColourCase {.name = "seven digits", .value = L"#1234567", .read = false, .colour = {}},
                      ColourCase {.name = "not hexadecimal", .value = L"#GG0000", .read = false, .colour = {}},
                      ColourCase {.name = "a trailing blank", .value = L"#102030 ", .read = false, .colour = {}},
                      ColourCase {.name = "a colour name", .value = L"red", .read = false, .colour = {}},
                      ColourCase {.name = "empty", .value = L"", .read = false, .colour = {}}));

// One row of the yes-or-no table. The parser returns a plain bool, so a value it doesn't know
// can't be told apart from a real "false".
struct BoolCase
{
    const char* name;
    const wchar_t* value;
    bool read;
};

void PrintTo(const BoolCase& row, std::ostream* out)
{
    *out << row.name;
}

class Bools : public ::testing::TestWithParam<BoolCase>
{
};

// The words are matched exactly and with their case, so "TRUE" and "on" are false just like an
// empty value.
TEST_P(Bools, OnlyTrueOneAndYesAreTrue)
{
    EXPECT_EQ(toolkit::ParseBool(GetParam().value), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Values, Bools,
                         ::testing::Values(BoolCase {.name = "true", .value = L"true", .read = true},
                                           BoolCase {.name = "one", .value = L"1", .read = true},
                                           BoolCase {.name = "yes", .value = L"yes", .read = true},
                                           BoolCase {.name = "false", .value = L"false", .read = false},
                                           BoolCase {.name = "zero", .value = L"0", .read = false},
                                           BoolCase {.name = "no", .value = L"no", .read = false},
                                           BoolCase {.name = "empty", .value = L"", .read = false},
                                           BoolCase {.name = "TRUE in capitals", .value = L"TRUE", .read = false},
                                           BoolCase {.name = "on", .value = L"on", .read = false}),
                         ByRowName());

// One row of the alignment table, with the alignment before and after reading the value.
struct AlignCase
{
    const char* name;
    const wchar_t* value;
    // What a direction keeps when the value has no word for it.
    TextAlign fallback;
    TextAlign align;
};

void PrintTo(const AlignCase& row, std::ostream* out)
{
    *out << row.name;
}

class Align : public ::testing::TestWithParam<AlignCase>
{
};

// Horizontal and vertical are settled separately: "right" over left and middle changes the
// horizontal part to right and leaves the vertical part centred.
TEST_P(Align, WordsSetTheirDirectionAndTheFallbackKeepsTheOther)
{
    const AlignCase& row = GetParam();
    EXPECT_EQ(toolkit::ParseAlign(row.value, row.fallback), row.align);
}

// Its horizontal part is left, so rows that expect centre or right can't pass by merely returning
// the fallback.
constexpr TextAlign kLeftMiddle {.horizontal = HorizontalAlign::kLeft, .vertical = VerticalAlign::kCenter};
constexpr TextAlign kCentred {.horizontal = HorizontalAlign::kCenter, .vertical = VerticalAlign::kCenter};

// Words may be separated by a comma, a bar or blanks. "center" is the horizontal word here, as
// "center,bottom" gives centre and bottom. If two words name the same direction the later one
// counts, so "left right" ends up right.
INSTANTIATE_TEST_SUITE_P(
    Values, Align,
    ::testing::Values(
        AlignCase {.name = "none keeps the fallback", .value = L"", .fallback = kCentred, .align = kCentred},
        AlignCase {.name = "one direction",
                   .value = L"right",
                   .fallback = kLeftMiddle,
                   .align = {.horizontal = HorizontalAlign::kRight, .vertical = VerticalAlign::kCenter}},
        AlignCase {.name = "both, comma",
                   .value = L"center,bottom",
                   .fallback = kLeftMiddle,
                   .align = {.horizontal = HorizontalAlign::kCenter, .vertical = VerticalAlign::kBottom}},
        AlignCase {.name = "both, bar and blank",
                   .value = L"top | hcenter",
                   .fallback = kLeftMiddle,
                   .align = {.horizontal = HorizontalAlign::kCenter, .vertical = VerticalAlign::kTop}},
        AlignCase {.name = "the last word of a direction wins",
                   .value = L"left right",
                   .fallback = kCentred,
                   .align = {.horizontal = HorizontalAlign::kRight, .vertical = VerticalAlign::kCenter}},
        AlignCase {
            .name = "unknown words are ignored", .value = L"middle,vcenter", .fallback = kCentred, .align = kCentred}));

// Every field of the state that differs from a fresh control's, as "field=value" words.
std::string Changed(const ControlState& s)
{
    // Comparing with a default-constructed state keeps the defaults out of this test: one that
    // changes in ControlState needs no edit in this function.
    const ControlState fresh;
    std::ostringstream out;
    auto word = [&out](const char* field, const auto& value) {
        // The position is 0 while nothing is written, so the blank goes between words but not
        // before the first. Bools print as 1 and 0, which is why the rows expect "enabled=0" and
        // not "enabled=false".
        out << (out.tellp() > 0 ? " " : "") << field << "=" << value;
    };
    // Serves for printing and for comparing, since two margins are equal exactly when their four
    // numbers print the same.
    auto margins = [](const LayoutMargins& m) {
        std::ostringstream o;
        o << m.left << "," << m.top << "," << m.right << "," << m.bottom;
        return o.str();
    };
    // The order of these checks is the order of the words, and the expected strings in the table
    // must follow it. A field added to ControlState needs a check here too, otherwise a change to
    // it goes unnoticed by every row.
    if (s.name != fresh.name)
        word("name", Narrow(s.name));
    if (s.text != fresh.text)
        word("text", Narrow(s.text));
    if (s.textId != fresh.textId)
        word("textId", s.textId);
    if (s.enabled != fresh.enabled)
        word("enabled", s.enabled);
    if (s.visible != fresh.visible)
        word("visible", s.visible);
    if (s.tooltip != fresh.tooltip)
        word("tooltip", Narrow(s.tooltip));
    if (s.tooltipId != fresh.tooltipId)
        word("tooltipId", s.tooltipId);
    // Compared with the fresh value, not with 0, so that a width of 0 set by the skin shows up as
    // a change.
    if (s.fixedWidth != fresh.fixedWidth)
        word("fixedWidth", s.fixedWidth);
    if (s.fixedHeight != fresh.fixedHeight)
        word("fixedHeight", s.fixedHeight);
    if (s.minWidth != fresh.minWidth)
        word("minWidth", s.minWidth);
    if (s.minHeight != fresh.minHeight)
        word("minHeight", s.minHeight);
    if (s.maxWidth != fresh.maxWidth)
        word("maxWidth", s.maxWidth);
    if (s.maxHeight != fresh.maxHeight)
        word("maxHeight", s.maxHeight);
    if (margins(s.padding) != margins(fresh.padding))
        word("padding", margins(s.padding));
    if (margins(s.inset) != margins(fresh.inset))
        word("inset", margins(s.inset));
    if (s.childPadding != fresh.childPadding)
        word("childPadding", s.childPadding);
    if (s.floating != fresh.floating)
        word("floating", s.floating);
    const LayoutRect& p = s.floatPos;
    // Compared with zeros directly, so a position of four zeros would be reported through
    // "floating" alone.
    if (p.left != 0 || p.top != 0 || p.right != 0 || p.bottom != 0)
        word("floatPos", margins({p.left, p.top, p.right, p.bottom}));
    // Every attribute kept by name is listed, so one that should have gone into a typed field but
    // was stored as text shows up as an extra word. The temporary string behind c_str() lives
    // until the call to word returns.
    for (const auto& [key, value] : s.attributes)
        word(("attribute " + Narrow(key)).c_str(), Narrow(value));
    return out.str();
}

// One row of the attribute table: a single SetAttribute call and the whole difference it must
// make.
struct AttributeCase
{
    const char* name;
    const wchar_t* attribute;
    const wchar_t* value;
    std::string changed; // what Changed() reports afterwards
};

void PrintTo(const AttributeCase& row, std::ostream* out)
{
    *out << row.name;
}

class Attributes : public ::testing::TestWithParam<AttributeCase>
{
};

TEST_P(Attributes, SetTheirOwnFieldAndNothingElse)
{
    const AttributeCase& row = GetParam();
    // A new state for each row, so the rows don't influence each other.
    ControlState s;
    s.SetAttribute(row.attribute, row.value);
    // Comparing the whole string checks both halves at once: a missing word means the attribute
    // had no effect, and an extra one means that it touched another field.
    EXPECT_EQ(Changed(s), row.changed);
}

// "pos" is the one row that changes two fields, as giving a position also makes the control float.
// The value "5" for inset fills all four sides by the margin rule. "tall" is no number and is read
// as 0, which still appears as a change because an unset height isn't 0. Appearance values such as
// bkcolor are kept as the raw text and are not parsed at this stage, so an unreadable colour isn't
// noticed here.
INSTANTIATE_TEST_SUITE_P(
    EveryControl, Attributes,
    ::testing::Values(
        AttributeCase {.name = "name", .attribute = L"name", .value = L"btn_ok", .changed = "name=btn_ok"},
        AttributeCase {.name = "literal text", .attribute = L"text", .value = L"OK", .changed = "text=OK"},
        AttributeCase {.name = "message number", .attribute = L"textid", .value = L"42", .changed = "textId=42"},
        AttributeCase {.name = "hidden", .attribute = L"visible", .value = L"false", .changed = "visible=0"},
        AttributeCase {.name = "disabled", .attribute = L"enabled", .value = L"0", .changed = "enabled=0"},
        AttributeCase {.name = "tooltip", .attribute = L"tooltip", .value = L"Help", .changed = "tooltip=Help"},
        AttributeCase {.name = "tooltip number", .attribute = L"tooltipid", .value = L"7", .changed = "tooltipId=7"},
        AttributeCase {.name = "fixed width", .attribute = L"width", .value = L"120", .changed = "fixedWidth=120"},
        AttributeCase {.name = "fixed height", .attribute = L"height", .value = L"30", .changed = "fixedHeight=30"},
        AttributeCase {.name = "width 0 is a size", .attribute = L"width", .value = L"0", .changed = "fixedWidth=0"},
        AttributeCase {.name = "min width", .attribute = L"minwidth", .value = L"10", .changed = "minWidth=10"},
        AttributeCase {.name = "min height", .attribute = L"minheight", .value = L"11", .changed = "minHeight=11"},
        AttributeCase {.name = "max width", .attribute = L"maxwidth", .value = L"12", .changed = "maxWidth=12"},
        AttributeCase {.name = "max height", .attribute = L"maxheight", .value = L"13", .changed = "maxHeight=13"},
        AttributeCase {
            .name = "outer margin", .attribute = L"padding", .value = L"1,2,3,4", .changed = "padding=1,2,3,4"},
        AttributeCase {.name = "inner margin", .attribute = L"inset", .value = L"5", .changed = "inset=5,5,5,5"},
        AttributeCase {
            .name = "child padding", .attribute = L"childpadding", .value = L"8", .changed = "childPadding=8"},
        AttributeCase {.name = "float alone", .attribute = L"float", .value = L"true", .changed = "floating=1"},
        AttributeCase {.name = "a position makes the control float",
                       .attribute = L"pos",
                       .value = L"10,20,110,60",
                       .changed = "floating=1 floatPos=10,20,110,60"},
        AttributeCase {.name = "appearance is kept by name for the backend",
                       .attribute = L"bkcolor",
                       .value = L"#FF344CA8",
                       .changed = "attribute bkcolor=#FF344CA8"},
        AttributeCase {.name = "an unknown name is kept too, not lost",
                       .attribute = L"shadow",
                       .value = L"soft",
                       .changed = "attribute shadow=soft"},
        AttributeCase {
            .name = "a number that is none", .attribute = L"height", .value = L"tall", .changed = "fixedHeight=0"}));

TEST(ShownText, ComesFromTheStringStoreWhileTheNumberHasATextAndFallsBackOtherwise)
{
    // The store is shared by the whole process, so texts left by another test could otherwise
    // answer for number 9001.
    multi_language_string_store::ClearForTesting();
    ControlState s;
    s.SetAttribute(L"text", L"literal");
    EXPECT_EQ(s.ShownText(), L"literal");
    // At this point the number is set but the store has no text for it, which is the case that
    // must fall back.
    s.SetAttribute(L"textid", L"9001");
    EXPECT_EQ(s.ShownText(), L"literal") << "a number without a text shows the literal text";
    multi_language_string_store::Add(9001, L"from the store");
    EXPECT_EQ(s.ShownText(), L"from the store");
    // Adding the same number again replaces its text. The control isn't touched in between, so
    // ShownText has to look the number up at each call and must not keep the text it found
    // earlier.
    multi_language_string_store::Add(9001, L"after a language switch");
    EXPECT_EQ(s.ShownText(), L"after a language switch");
    // Tooltips use the same store and numbers as texts, so 9001 gives the same string here.
    s.SetAttribute(L"tooltipid", L"9001");
    EXPECT_EQ(s.ShownTooltip(), L"after a language switch");
    EXPECT_EQ(toolkit::AttributeOf(s, L"bkcolor"), L"") << "an attribute the skin leaves out is empty";
    multi_language_string_store::ClearForTesting();
}

TEST(Appearance, WhatTheSkinLeavesOutIsEmptyAndWhatItGivesIsRead)
{
    ControlState bare;
    const toolkit::Appearance none = toolkit::AppearanceOf(bare);
    // Each member is an optional that converts to bool, so a single one with a value makes the
    // whole condition true and fails the check.
    EXPECT_FALSE(none.background || none.text || none.border || none.focusBorder || none.hotBackground || none.hotText
                 || none.pushedBackground || none.selectedBackground || none.selectedText || none.disabledBackground
                 || none.disabledText);
    EXPECT_FALSE(none.borderSize || none.borderRound || none.fontSize || none.textPadding);
    EXPECT_FALSE(none.bold);

    ControlState s;
    // Mixes readable values with two that can't be read, "grey" and "wide", to show that colours
    // and numbers fail in different ways.
    for (const auto& [name, value] : {std::pair {L"bkcolor", L"#FF344CA8"},
                                      {L"selectedtextcolor", L"#80FFFFFF"},
                                      {L"disabledtextcolor", L"grey"},
                                      {L"bordersize", L"2"},
                                      {L"borderround", L"wide"},
                                      {L"fontsize", L"15"},
                                      {L"bold", L"true"},
                                      {L"textpadding", L"4"}})
        s.SetAttribute(name, value);
    const toolkit::Appearance a = toolkit::AppearanceOf(s);
    // Asserted, not just expected, because the next line dereferences the optional.
    ASSERT_TRUE(a.background);
    // bkcolor has eight digits, so its first pair FF is the opacity of 255 and the remaining
    // 344CA8 are the channels.
    EXPECT_EQ(*a.background, (SkinColour {.red = 0x34, .green = 0x4C, .blue = 0xA8, .alpha = 255}));
    ASSERT_TRUE(a.selectedText);
    EXPECT_EQ(a.selectedText->alpha, 0x80);
    EXPECT_FALSE(a.disabledText) << "a colour that cannot be read is left out";
    EXPECT_EQ(a.borderSize, 2);
    // An empty optional doesn't equal 0, so this check also proves that a value is present. Code
    // using the appearance will see a given size of 0 and not a missing one.
    EXPECT_EQ(a.borderRound, 0) << "a number that cannot be read is 0, and given";
    EXPECT_EQ(a.fontSize, 15);
    EXPECT_TRUE(a.bold);
    ASSERT_TRUE(a.textPadding);
    // The single number 4 fills all four sides, and 4 + 4 + 4 + 4 = 16.
    EXPECT_EQ(a.textPadding->left + a.textPadding->top + a.textPadding->right + a.textPadding->bottom, 16);
    EXPECT_FALSE(a.text) << "only what the skin names";
}

TEST(PromptText, ComesFromTheStringStoreElseTheLiteral)
{
    multi_language_string_store::ClearForTesting();
    ControlState s;
    // Neither a text nor a number has been set yet, so the prompt is empty.
    EXPECT_EQ(toolkit::PromptText(s), L"");
    s.SetAttribute(L"prompttext", L"Network ID");
    EXPECT_EQ(toolkit::PromptText(s), L"Network ID");
    s.SetAttribute(L"promptid", L"9002");
    // The number 9002 has no text yet, so the literal stays visible. This is the same fallback as
    // in ShownText, but the two attributes here are kept by name and have no typed field.
    EXPECT_EQ(toolkit::PromptText(s), L"Network ID");
    multi_language_string_store::Add(9002, L"网络 ID");
    // Compared as wide strings, since Narrow would damage these characters.
    EXPECT_EQ(toolkit::PromptText(s), L"网络 ID");
    multi_language_string_store::ClearForTesting();
}

// Opaque and with equal channels, so that one small number identifies a colour in the table of
// looks.
constexpr SkinColour Grey(std::uint8_t level)
{
    return {.red = level, .green = level, .blue = level, .alpha = 255};
}

// Every state colour of the skin, each its own grey, so that a row names which one shows.
toolkit::Appearance EveryStateColour()
{
    // The levels work as labels for the rows below: 1 to 3 are the plain background, text and
    // border, 4 is the focus border, 5 and 6 are hot, 7 is pushed, 8 and 9 are selected, and 10
    // and 11 are disabled. Renumbering one here means changing the rows that expect it.
    toolkit::Appearance a;
    a.background = Grey(1);
    a.text = Grey(2);
    a.border = Grey(3);
    a.focusBorder = Grey(4);
    a.hotBackground = Grey(5);
    a.hotText = Grey(6);
    a.pushedBackground = Grey(7);
    a.selectedBackground = Grey(8);
    a.selectedText = Grey(9);
    a.disabledBackground = Grey(10);
    a.disabledText = Grey(11);
    return a;
}

toolkit::Appearance EveryStateColourButFocus()
{
    toolkit::Appearance a = EveryStateColour();
    // Everything else stays set, so the border of a focused control has to come from the text
    // colour it shows at that moment.
    a.focusBorder.reset();
    return a;
}

// A skin without any state colour, used to check what each state falls back to.
toolkit::Appearance OnlyPlainColours()
{
    toolkit::Appearance a;
    a.background = Grey(1);
    a.text = Grey(2);
    a.border = Grey(3);
    return a;
}

// One row of the table of looks: a skin, a state and the three colours that must come out.
struct LookCase
{
    const char* name;
    // A function and not a finished value, so the appearance is built when the test runs and the
    // table names it in one word.
    toolkit::Appearance (*appearance)();
    // Rows name only the flags that matter to them. A control counts as enabled unless the row
    // says otherwise, which is why the disabled rows set the flag to false.
    toolkit::LookState state;
    std::optional<SkinColour> background;
    // Empty when the look must give no text colour and leave the choice to the backend.
    std::optional<SkinColour> text;
    std::optional<SkinColour> border;
};

void PrintTo(const LookCase& row, std::ostream* out)
{
    *out << row.name;
}

class Looks : public ::testing::TestWithParam<LookCase>
{
};

TEST_P(Looks, TakeTheColoursOfTheirState)
{
    const LookCase& row = GetParam();
    const toolkit::Look look = toolkit::LookIn(row.appearance(), row.state);
    // Both sides are optionals, so an expected std::nullopt matches only a look that has no colour
    // there.
    EXPECT_EQ(look.background, row.background);
    EXPECT_EQ(look.text, row.text);
    EXPECT_EQ(look.border, row.border);
}

// For the background, disabled comes first, then pushed, selected, hot and plain. Text follows the
// same order without pushed, which has no text colour: pressed while hot gives background 7 with
// hot text 6, and selected as well gives 7 with 9. Pushed counts only while the control is also
// hot, and both count only for a button. Focus changes just the border, to 4, or without a focus
// colour to the text colour in use: 2 when plain, 9 when selected. A missing disabled background
// keeps the plain one, but a missing disabled text colour gives none.
INSTANTIATE_TEST_SUITE_P(
    States, Looks,
    ::testing::Values(LookCase {.name = "plain",
                                .appearance = EveryStateColour,
                                .state = {.button = true},
                                .background = Grey(1),
                                .text = Grey(2),
                                .border = Grey(3)},
                      LookCase {.name = "a hot button",
                                .appearance = EveryStateColour,
                                .state = {.button = true, .hot = true},
                                .background = Grey(5),
                                .text = Grey(6),
                                .border = Grey(3)},
                      LookCase {.name = "a label has no hot look",
                                .appearance = EveryStateColour,
                                .state = {.hot = true, .pushed = true},
                                .background = Grey(1),
                                .text = Grey(2),
                                .border = Grey(3)},
                      LookCase {.name = "pressed while hot",
                                .appearance = EveryStateColour,
                                .state = {.button = true, .hot = true, .pushed = true},
                                .background = Grey(7),
                                .text = Grey(6),
                                .border = Grey(3)},
                      LookCase {.name = "pressed and dragged off",
                                .appearance = EveryStateColour,
                                .state = {.button = true, .pushed = true},
                                .background = Grey(1),
                                .text = Grey(2),
                                .border = Grey(3)},
                      LookCase {.name = "selected wins over hot",
                                .appearance = EveryStateColour,
                                .state = {.button = true, .selected = true, .hot = true},
                                .background = Grey(8),
                                .text = Grey(9),
                                .border = Grey(3)},
                      LookCase {.name = "selected and pressed",
                                .appearance = EveryStateColour,
                                .state = {.button = true, .selected = true, .hot = true, .pushed = true},
                                .background = Grey(7),
                                .text = Grey(9),
                                .border = Grey(3)},
                      LookCase {.name = "focused",
                                .appearance = EveryStateColour,
                                .state = {.focused = true},
                                .background = Grey(1),
                                .text = Grey(2),
                                .border = Grey(4)},
                      LookCase {.name = "disabled takes no hot look",
                                .appearance = EveryStateColour,
                                .state = {.button = true, .hot = true, .pushed = true, .enabled = false},
                                .background = Grey(10),
                                .text = Grey(11),
                                .border = Grey(3)},
                      LookCase {.name = "disabled and selected",
                                .appearance = EveryStateColour,
                                .state = {.button = true, .selected = true, .enabled = false},
                                .background = Grey(10),
                                .text = Grey(11),
                                .border = Grey(3)},
                      LookCase {.name = "state colours left out keep the plain ones",
                                .appearance = OnlyPlainColours,
                                .state = {.button = true, .selected = true, .hot = true, .pushed = true},
                                .background = Grey(1),
                                .text = Grey(2),
                                .border = Grey(3)},
                      LookCase {.name = "focused without a focus colour: the mark in the text colour",
                                .appearance = OnlyPlainColours,
                                .state = {.button = true, .focused = true},
                                .background = Grey(1),
                                .text = Grey(2),
                                .border = Grey(2)},
                      LookCase {.name = "a focused selected option without a focus colour: its selected text colour",
                                .appearance = EveryStateColourButFocus,
                                .state = {.button = true, .selected = true, .focused = true},
                                .background = Grey(8),
                                .text = Grey(9),
                                .border = Grey(9)},
                      LookCase {.name = "disabled without a disabled text colour: the backend's grey",
                                .appearance = OnlyPlainColours,
                                .state = {.enabled = false},
                                .background = Grey(1),
                                .text = std::nullopt,
                                .border = Grey(3)}));

} // namespace
