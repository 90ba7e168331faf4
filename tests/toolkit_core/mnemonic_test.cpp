// How a text marks its Alt key: what is drawn, what a screen reader is told, which key answers,
// and the text handed to the drawers that take markers themselves; and what a control shows of a
// marked text (buttons read the marker, labels show the words alone).
#include <gtest/gtest.h>

#include <string>

#include "platform/text_conversion.h"
#include "toolkit/core/control_state.h"
#include "toolkit/core/mnemonic.h"
#include "toolkit/core/multi_language_string_store.h"

namespace {

struct MnemonicCase
{
    const char* name;
    const wchar_t* text;
    const wchar_t* shown;
    const wchar_t* accessibleName;
    int underline;
    wchar_t key;
    const wchar_t* oneMarker;
};

class MnemonicOfText : public ::testing::TestWithParam<MnemonicCase>
{
};

TEST_P(MnemonicOfText, ShownNamedKeyedAndMarkedOnce)
{
    const MnemonicCase& row = GetParam();
    const toolkit::MnemonicText parsed = toolkit::ParseMnemonic(row.text);
    EXPECT_EQ(Utf8FromWide(parsed.shown), Utf8FromWide(row.shown));
    EXPECT_EQ(Utf8FromWide(parsed.name), Utf8FromWide(row.accessibleName));
    EXPECT_EQ(parsed.underline, row.underline);
    EXPECT_EQ(parsed.key, row.key);
    EXPECT_EQ(Utf8FromWide(toolkit::WithOneMarker(parsed)), Utf8FromWide(row.oneMarker));
}

INSTANTIATE_TEST_SUITE_P(Texts, MnemonicOfText,
                         ::testing::Values(MnemonicCase {.name = "english_first_letter",
                                                         .text = L"&Connect",
                                                         .shown = L"Connect",
                                                         .accessibleName = L"Connect",
                                                         .underline = 0,
                                                         .key = L'C',
                                                         .oneMarker = L"&Connect"},
                                           MnemonicCase {.name = "english_inner_letter_lower_case",
                                                         .text = L"C&hat",
                                                         .shown = L"Chat",
                                                         .accessibleName = L"Chat",
                                                         .underline = 1,
                                                         .key = L'H',
                                                         .oneMarker = L"C&hat"},
                                           MnemonicCase {.name = "chinese_bracketed_key",
                                                         .text = L"连接(&C)",
                                                         .shown = L"连接(C)",
                                                         .accessibleName = L"连接",
                                                         .underline = 3,
                                                         .key = L'C',
                                                         .oneMarker = L"连接(&C)"},
                                           MnemonicCase {.name = "chinese_key_before_an_ellipsis",
                                                         .text = L"保存日志(&S)...",
                                                         .shown = L"保存日志(S)...",
                                                         .accessibleName = L"保存日志...",
                                                         .underline = 5,
                                                         .key = L'S',
                                                         .oneMarker = L"保存日志(&S)..."},
                                           MnemonicCase {.name = "double_ampersand_is_literal",
                                                         .text = L"Tom && Jerry",
                                                         .shown = L"Tom & Jerry",
                                                         .accessibleName = L"Tom & Jerry",
                                                         .underline = -1,
                                                         .key = 0,
                                                         .oneMarker = L"Tom && Jerry"},
                                           MnemonicCase {.name = "literal_then_marker",
                                                         .text = L"R&&&D",
                                                         .shown = L"R&D",
                                                         .accessibleName = L"R&D",
                                                         .underline = 2,
                                                         .key = L'D',
                                                         .oneMarker = L"R&&&D"},
                                           MnemonicCase {.name = "ampersand_before_a_blank_is_shown",
                                                         .text = L"Save & quit",
                                                         .shown = L"Save & quit",
                                                         .accessibleName = L"Save & quit",
                                                         .underline = -1,
                                                         .key = 0,
                                                         .oneMarker = L"Save && quit"},
                                           MnemonicCase {.name = "trailing_ampersand_is_shown",
                                                         .text = L"Q&A&",
                                                         .shown = L"QA&",
                                                         .accessibleName = L"QA&",
                                                         .underline = 1,
                                                         .key = L'A',
                                                         .oneMarker = L"Q&A&&"},
                                           MnemonicCase {.name = "only_the_first_marker_counts",
                                                         .text = L"&One &Two",
                                                         .shown = L"One Two",
                                                         .accessibleName = L"One Two",
                                                         .underline = 0,
                                                         .key = L'O',
                                                         .oneMarker = L"&One Two"},
                                           MnemonicCase {.name = "digit_key",
                                                         .text = L"Page &2",
                                                         .shown = L"Page 2",
                                                         .accessibleName = L"Page 2",
                                                         .underline = 5,
                                                         .key = L'2',
                                                         .oneMarker = L"Page &2"},
                                           MnemonicCase {.name = "no_marker",
                                                         .text = L"Connect",
                                                         .shown = L"Connect",
                                                         .accessibleName = L"Connect",
                                                         .underline = -1,
                                                         .key = 0,
                                                         .oneMarker = L"Connect"},
                                           MnemonicCase {.name = "chinese_character_is_no_key",
                                                         .text = L"&连接",
                                                         .shown = L"&连接",
                                                         .accessibleName = L"&连接",
                                                         .underline = -1,
                                                         .key = 0,
                                                         .oneMarker = L"&&连接"}),
                         [](const ::testing::TestParamInfo<MnemonicCase>& row) { return std::string(row.param.name); });

TEST(MnemonicKey, EitherCaseOfTheLetterAnswersAndNothingElse)
{
    const toolkit::MnemonicText parsed = toolkit::ParseMnemonic(L"连接(&C)");
    EXPECT_TRUE(toolkit::IsMnemonicKey(parsed, L'c'));
    EXPECT_TRUE(toolkit::IsMnemonicKey(parsed, L'C'));
    EXPECT_FALSE(toolkit::IsMnemonicKey(parsed, L'D'));
    EXPECT_FALSE(toolkit::IsMnemonicKey(toolkit::ParseMnemonic(L"Tom && Jerry"), L'&'));
    EXPECT_FALSE(toolkit::IsMnemonicKey(toolkit::ParseMnemonic(L"none"), 0));
}

// A button reads its marker; a label that shows the same message shows the words alone; a text the
// program gives a label (an interface's name from the network) is shown as it is.
TEST(MnemonicCaption, ButtonsReadTheMarkerLabelsShowTheWordsProgramTextsStayAsTheyAre)
{
    multi_language_string_store::Add(9300, L"远程会话(&R)");
    toolkit::ControlState button;
    button.takesMnemonic = true;
    button.SetAttribute(L"textid", L"9300");
    EXPECT_EQ(Utf8FromWide(button.Caption().shown), "远程会话(R)");
    EXPECT_EQ(button.Caption().key, L'R');

    toolkit::ControlState label;
    label.SetAttribute(L"textid", L"9300");
    EXPECT_EQ(Utf8FromWide(label.Caption().shown), "远程会话");
    EXPECT_EQ(label.Caption().key, 0);
    EXPECT_EQ(Utf8FromWide(label.ShownText()), "远程会话(&R)") << "the text itself keeps its marker";

    toolkit::ControlState programText;
    programText.text = L"VAS6154 R&D (10.147.17.20)";
    EXPECT_EQ(Utf8FromWide(programText.Caption().shown), "VAS6154 R&D (10.147.17.20)");
}

} // namespace
