// What the rich-edit model leaves for the widget to draw when appended text gets its format: the
// pending appends, split where the format changes, or a redraw of everything.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "toolkit/core/rich_text_model.h"

namespace {

using toolkit::OpKind;
using toolkit::RichFormat;

constexpr COLORREF kBlue = RGB(52, 76, 168);
constexpr COLORREF kRed = RGB(255, 0, 0);

RichFormat Coloured(COLORREF colour)
{
    RichFormat f;
    f.color = colour;
    f.autoColor = false;
    return f;
}

CHARFORMAT2W Colour(COLORREF colour)
{
    CHARFORMAT2W cf;
    cf.dwMask = CFM_COLOR;
    cf.dwEffects = 0;
    cf.crTextColor = colour;
    return cf;
}

struct PendingAppend
{
    std::wstring text;
    COLORREF colour;
    bool operator==(const PendingAppend&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PendingAppend& p)
{
    return out << std::string(p.text.begin(), p.text.end()) << " #" << std::hex << p.colour;
}

struct FormatCase
{
    const char* name;
    long from;
    long to;
    COLORREF colour;
    bool redraw; // the widget must redraw from the model
    std::vector<PendingAppend> pending; // else: what is left to draw
};

void PrintTo(const FormatCase& row, std::ostream* out)
{
    *out << row.name;
}

class RecordFormat : public ::testing::TestWithParam<FormatCase>
{
};

// The model holds "shown\n" (drawn already) and "one\ntwo\n" (appended in blue, not drawn yet).
TEST_P(RecordFormat, LeavesTheWidgetOnlyWhatChanged)
{
    const FormatCase& row = GetParam();
    RichEditModel m;
    m.Replace(0, 0, L"shown\n", Coloured(kBlue));
    m.Replace(6, 6, L"one\ntwo\n", Coloured(kBlue));
    m.pending.push_back({OpKind::kAppend, 6, 14, L"one\ntwo\n", Coloured(kBlue)});

    m.FormatRange(row.from, row.to, Colour(row.colour));
    m.RecordFormat(row.from, row.to, Colour(row.colour));

    EXPECT_EQ(m.resetWidget, row.redraw);
    if (!row.redraw) {
        std::vector<PendingAppend> left;
        long end = 6;
        for (const auto& op : m.pending) {
            ASSERT_EQ(op.kind, OpKind::kAppend);
            EXPECT_EQ(op.start, end) << "pieces follow one another";
            EXPECT_EQ(op.end - op.start, static_cast<long>(op.text.size()));
            end = op.end;
            left.push_back({op.text, op.format.color});
        }
        EXPECT_EQ(left, row.pending);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, RecordFormat,
    ::testing::Values(
        FormatCase {.name = "same_format_at_the_tail",
                    .from = 10,
                    .to = 14,
                    .colour = kBlue,
                    .redraw = false,
                    .pending = {{L"one\ntwo\n", kBlue}}},
        FormatCase {.name = "new_format_at_the_tail",
                    .from = 10,
                    .to = 14,
                    .colour = kRed,
                    .redraw = false,
                    .pending = {{L"one\n", kBlue}, {L"two\n", kRed}}},
        FormatCase {.name = "new_format_in_the_middle",
                    .from = 7,
                    .to = 9,
                    .colour = kRed,
                    .redraw = false,
                    .pending = {{L"o", kBlue}, {L"ne", kRed}, {L"\ntwo\n", kBlue}}},
        FormatCase {.name = "new_format_over_the_whole_append",
                    .from = 6,
                    .to = 14,
                    .colour = kRed,
                    .redraw = false,
                    .pending = {{L"one\ntwo\n", kRed}}},
        FormatCase {.name = "text_already_shown", .from = 0, .to = 5, .colour = kRed, .redraw = true, .pending = {}},
        FormatCase {
            .name = "across_shown_and_pending", .from = 4, .to = 8, .colour = kRed, .redraw = true, .pending = {}}),
    [](const ::testing::TestParamInfo<FormatCase>& row) { return std::string(row.param.name); });

TEST(RecordFormatMerge, APieceInTheFormatOfTheAppendBeforeItJoinsIt)
{
    RichEditModel m;
    m.Replace(0, 0, L"red\nblue\n", Coloured(kRed));
    m.pending.push_back({OpKind::kAppend, 0, 4, L"red\n", Coloured(kRed)});
    m.pending.push_back({OpKind::kAppend, 4, 9, L"blue\n", Coloured(kBlue)});
    m.FormatRange(4, 9, Colour(kRed));
    m.RecordFormat(4, 9, Colour(kRed));
    EXPECT_FALSE(m.resetWidget);
    ASSERT_EQ(m.pending.size(), 1u);
    EXPECT_EQ(m.pending[0].text, L"red\nblue\n");
    EXPECT_EQ(m.pending[0].end, 9);
}

} // namespace
