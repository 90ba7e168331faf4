// The rich edit's text model as both backends use it: the selection rules, what a replacement
// leaves for the widget to draw (an append at the end, or a redraw of everything), and what the
// model leaves when appended text gets its format: the pending appends, split where the format
// changes, or a redraw.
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

// Builds the model's own format with an explicit colour. autoColor has to be cleared along with
// setting the colour, because formats are compared as a whole further down, where a red append
// must equal Coloured(kRed).
RichFormat Coloured(COLORREF colour)
{
    RichFormat f;
    f.color = colour;
    f.autoColor = false;
    return f;
}

// Builds the same colour as a rich edit format request. The mask limits the change to the colour,
// and with dwEffects at zero CFE_AUTOCOLOR is off, so crTextColor is the colour that counts.
CHARFORMAT2W Colour(COLORREF colour)
{
    CHARFORMAT2W cf;
    cf.dwMask = CFM_COLOR;
    cf.dwEffects = 0;
    cf.crTextColor = colour;
    return cf;
}

// The part of a pending operation that the table compares. Positions are left out because the test
// checks them separately while it walks the queue; the defaulted equality lets whole vectors be
// compared in one expectation.
struct PendingAppend
{
    std::wstring text;
    COLORREF colour;
    bool operator==(const PendingAppend&) const = default;
};

// Lets a failed comparison print readable pieces. Each wide character is narrowed on its own,
// which suits the ASCII texts of this table. The colour is printed in hex with red in the lowest
// byte, so kRed shows as ff.
std::ostream& operator<<(std::ostream& out, const PendingAppend& p)
{
    return out << std::string(p.text.begin(), p.text.end()) << " #" << std::hex << p.colour;
}

// One formatting request and its outcome. The range is half open, from inclusive and to exclusive,
// counted over the whole text: "shown\n" is 0 to 6, "one\n" is 6 to 10 and "two\n" is 10 to 14.
struct FormatCase
{
    const char* name;
    long from;
    long to;
    COLORREF colour;
    bool redraw; // the widget must redraw from the model
    std::vector<PendingAppend> pending; // else: what is left to draw
};

// GoogleTest finds this overload by argument type and prints the row's name instead of its raw
// bytes.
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
    // The append is queued by hand, with positions that match the text just put into the model: 6
    // plus eight characters gives 14. Nothing is queued for "shown\n", which is what makes it
    // count as drawn.
    m.pending.push_back({OpKind::kAppend, 6, 14, L"one\ntwo\n", Coloured(kBlue)});

    // FormatRange and RecordFormat get the same range and colour: the first changes the format of
    // the model's text, the second settles what the widget still has to draw because of it.
    m.FormatRange(row.from, row.to, Colour(row.colour));
    m.RecordFormat(row.from, row.to, Colour(row.colour));

    EXPECT_EQ(m.resetWidget, row.redraw);
    // With a redraw the widget starts from the model, so the queue is not examined and such rows
    // leave their pending list empty.
    if (!row.redraw) {
        std::vector<PendingAppend> left;
        // The queued text begins at 6. Each piece must start where the previous one ended, so a
        // gap, an overlap or a change of order fails.
        long end = 6;
        for (const auto& op : m.pending) {
            ASSERT_EQ(op.kind, OpKind::kAppend);
            EXPECT_EQ(op.start, end) << "pieces follow one another";
            // A split has to cut the text and the positions at the same place, so the length of
            // each piece is checked against its range.
            EXPECT_EQ(op.end - op.start, static_cast<long>(op.text.size()));
            end = op.end;
            left.push_back({op.text, op.format.color});
        }
        EXPECT_EQ(left, row.pending);
    }
}

// In the middle case the range 7 to 9 covers "ne", so the append 6 to 14 becomes "o" (6 to 7),
// "ne" (7 to 9) and "\ntwo\n" (9 to 14). The range 4 to 8 begins in text already drawn, which no
// queued piece can recolour, so everything is redrawn. The names use underscores because the last
// argument turns them into test names, where GoogleTest accepts no spaces.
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

// Joining works backwards across a boundary: once the second append turns red, it has the format
// of the first, and two operations become one that covers 0 to 9.
TEST(RecordFormatMerge, APieceInTheFormatOfTheAppendBeforeItJoinsIt)
{
    RichEditModel m;
    m.Replace(0, 0, L"red\nblue\n", Coloured(kRed));
    m.pending.push_back({OpKind::kAppend, 0, 4, L"red\n", Coloured(kRed)});
    // The queue holds this piece in blue although the text went into the model in red, so the
    // recolouring has a real change to make in the queue.
    m.pending.push_back({OpKind::kAppend, 4, 9, L"blue\n", Coloured(kBlue)});
    m.FormatRange(4, 9, Colour(kRed));
    m.RecordFormat(4, 9, Colour(kRed));
    EXPECT_FALSE(m.resetWidget);
    ASSERT_EQ(m.pending.size(), 1u);
    EXPECT_EQ(m.pending[0].text, L"red\nblue\n");
    EXPECT_EQ(m.pending[0].end, 9);
}

// A requested selection and the one the model reports afterwards. In a request, -1 stands for the
// end of the text; the expected values are real positions from 0 to 11.
struct SelectionCase
{
    const char* name;
    long start;
    long end;
    long selStart; // afterwards
    long selEnd;
};

void PrintTo(const SelectionCase& row, std::ostream* out)
{
    *out << row.name;
}

class Selection : public ::testing::TestWithParam<SelectionCase>
{
};

// The text is "hello\nworld": 11 characters.
TEST_P(Selection, IsClampedToTheText)
{
    const SelectionCase& row = GetParam();
    RichEditModel m;
    // The carriage return and line feed are stored as one line feed, which gives 5 + 1 + 5 = 11
    // characters; the limits in the table depend on this.
    m.SetText(L"hello\r\nworld");
    m.SetSelection(row.start, row.end);
    // -2 is neither a position nor the end marker, so a call that left these untouched would fail
    // the expectations.
    long start = -2;
    long end = -2;
    m.Selection(start, end);
    EXPECT_EQ(start, row.selStart);
    EXPECT_EQ(end, row.selEnd);
}

// A start of -1 overrides the end: -1 and 4 give 11 and 11, not a range back to 4. The backward
// range 6 to 1 is reported unsorted, so code that uses a selection must be ready for a start
// greater than its end.
INSTANTIATE_TEST_SUITE_P(
    Ranges, Selection,
    ::testing::Values(
        SelectionCase {.name = "a range inside", .start = 2, .end = 5, .selStart = 2, .selEnd = 5},
        SelectionCase {.name = "end -1 selects to the end", .start = 3, .end = -1, .selStart = 3, .selEnd = 11},
        SelectionCase {.name = "an end past the text is the end", .start = 3, .end = 99, .selStart = 3, .selEnd = 11},
        SelectionCase {
            .name = "a start past the text is the end", .start = 50, .end = 60, .selStart = 11, .selEnd = 11},
        SelectionCase {
            .name = "start -1 puts the caret at the end", .start = -1, .end = 4, .selStart = 11, .selEnd = 11},
        SelectionCase {.name = "a backward range is kept", .start = 6, .end = 1, .selStart = 6, .selEnd = 1}));

// One replacement through the selection. The expected caret is a single number because the
// selection must be empty afterwards, with both ends at that position. The text and the appends
// are given with line feeds only, whatever line ends the inserted text has.
struct ReplaceCase
{
    const char* name;
    long start; // selection before the replacement
    long end;
    const wchar_t* insert;
    std::wstring text; // afterwards
    long caret;
    bool redraw; // the widget must redraw from the model
    std::vector<std::wstring> appends; // else: the appends left to draw
};

void PrintTo(const ReplaceCase& row, std::ostream* out)
{
    *out << row.name;
}

class ReplaceSelection : public ::testing::TestWithParam<ReplaceCase>
{
};

// The model holds "shown\n", drawn already.
TEST_P(ReplaceSelection, AppendsAtTheEndAndRedrawsForAnythingElse)
{
    const ReplaceCase& row = GetParam();
    RichEditModel m;
    // Taking the batch that follows SetText marks the text as drawn; without that, the batch
    // checked below would also carry the work left by SetText.
    m.SetText(L"shown\n");
    (void)m.TakePending();
    m.SetSelection(row.start, row.end);
    m.ReplaceSelection(row.insert);
    EXPECT_EQ(m.Text(), row.text);
    long start = -2;
    long end = -2;
    m.Selection(start, end);
    EXPECT_EQ(start, row.caret);
    EXPECT_EQ(end, row.caret);
    const toolkit::RenderBatch batch = m.TakePending();
    EXPECT_EQ(batch.reset, row.redraw);
    // A batch is either a full redraw with the whole text or a list of operations. If a redraw
    // also carried appends, the widget would draw that text twice.
    if (batch.reset) {
        EXPECT_EQ(batch.text, row.text) << "a redraw draws the whole text";
        EXPECT_TRUE(batch.ops.empty()) << "appends are part of the redrawn text";
    } else {
        std::vector<std::wstring> appends;
        for (const auto& op : batch.ops)
            appends.push_back(op.text);
        EXPECT_EQ(appends, row.appends);
    }
}

// The caret lands at the lower end of the selection plus the length of the stored text. "one\r\n"
// is stored as four characters, so appending it at 6 leaves the caret at 10. The backward
// selection 5 to 1 removes "hown" and leaves "s\n" with the caret at 1. The empty append changes
// nothing, so it leaves neither an operation nor a redraw.
INSTANTIATE_TEST_SUITE_P(Edits, ReplaceSelection,
                         ::testing::Values(ReplaceCase {.name = "an append at the end is drawn alone",
                                                        .start = -1,
                                                        .end = -1,
                                                        .insert = L"one\r\n",
                                                        .text = L"shown\none\n",
                                                        .caret = 10,
                                                        .redraw = false,
                                                        .appends = {L"one\n"}},
                                           ReplaceCase {.name = "a lone carriage return is a line feed",
                                                        .start = -1,
                                                        .end = -1,
                                                        .insert = L"a\rb",
                                                        .text = L"shown\na\nb",
                                                        .caret = 9,
                                                        .redraw = false,
                                                        .appends = {L"a\nb"}},
                                           ReplaceCase {.name = "an empty append draws nothing",
                                                        .start = -1,
                                                        .end = -1,
                                                        .insert = L"",
                                                        .text = L"shown\n",
                                                        .caret = 6,
                                                        .redraw = false,
                                                        .appends = {}},
                                           ReplaceCase {.name = "a replacement inside redraws",
                                                        .start = 0,
                                                        .end = 5,
                                                        .insert = L"SHOWN",
                                                        .text = L"SHOWN\n",
                                                        .caret = 5,
                                                        .redraw = true,
                                                        .appends = {}},
                                           ReplaceCase {.name = "an insertion at the start redraws",
                                                        .start = 0,
                                                        .end = 0,
                                                        .insert = L"> ",
                                                        .text = L"> shown\n",
                                                        .caret = 2,
                                                        .redraw = true,
                                                        .appends = {}},
                                           ReplaceCase {.name = "a backward selection is replaced as a forward one",
                                                        .start = 5,
                                                        .end = 1,
                                                        .insert = L"",
                                                        .text = L"s\n",
                                                        .caret = 1,
                                                        .redraw = true,
                                                        .appends = {}}));

TEST(RichEditModelAppends, TwoAppendsInOneFormatAreOnePieceAndAColourSplitsThem)
{
    RichEditModel m;
    // Selecting -1 to -1 puts the caret at the end of the text, position 0 while the model is
    // empty, so each replacement is an append.
    m.SetSelection(-1, -1);
    m.ReplaceSelection(L"one\n");
    m.SetSelection(-1, -1);
    m.ReplaceSelection(L"two\n");
    // The range 4 to -1 resolves to 4 to 8, exactly "two\n". Both texts are still pending, so the
    // colour can be given to the second piece without a redraw.
    m.SetSelection(4, -1);
    EXPECT_TRUE(m.FormatSelection(Colour(kRed)));
    m.SetSelection(-1, -1);
    EXPECT_FALSE(m.FormatSelection(Colour(kBlue))) << "an empty selection formats nothing";
    const toolkit::RenderBatch batch = m.TakePending();
    EXPECT_FALSE(batch.reset);
    ASSERT_EQ(batch.ops.size(), 2u);
    EXPECT_EQ(batch.ops[0].text, L"one\n");
    EXPECT_EQ(batch.ops[1].text, L"two\n");
    EXPECT_EQ(batch.ops[1].format, Coloured(kRed));
    CHARFORMAT2W cf;
    ASSERT_TRUE(m.FormatAt(4, cf));
    EXPECT_EQ(cf.crTextColor, kRed);
    EXPECT_EQ(cf.dwEffects & CFE_AUTOCOLOR, 0u);
    ASSERT_TRUE(m.FormatAt(0, cf));
    EXPECT_NE(cf.dwEffects & CFE_AUTOCOLOR, 0u) << "text never coloured keeps the automatic colour";
    // The text has eight characters, so 0 to 7 can be asked for; 8 is a valid caret position but
    // has no character to report a format for.
    EXPECT_FALSE(m.FormatAt(8, cf)) << "the end is no character";
    EXPECT_FALSE(m.FormatAt(-1, cf));
    EXPECT_TRUE(m.TakePending().ops.empty()) << "taken once";
}

// A paragraph indent is queued as an operation of its own kind, which carries the selected range
// and the indent and needs no redraw of the text.
TEST(RichEditModelParagraphs, OnlyAnIndentOtherThanZeroIsLeftToDraw)
{
    RichEditModel m;
    m.SetText(L"a\nb\n");
    (void)m.TakePending();
    m.SetSelection(0, 2);
    // An indent of zero leaves no operation. The selection survives both this call and the taking
    // of the batch, so the next indent applies to the same range, 0 to 2.
    m.IndentSelection(0);
    EXPECT_TRUE(m.TakePending().ops.empty());
    m.IndentSelection(300);
    const toolkit::RenderBatch batch = m.TakePending();
    ASSERT_EQ(batch.ops.size(), 1u);
    EXPECT_EQ(batch.ops[0].kind, OpKind::kPara);
    EXPECT_EQ(batch.ops[0].indent, 300);
    EXPECT_EQ(batch.ops[0].start, 0);
    EXPECT_EQ(batch.ops[0].end, 2);
}

TEST(RichEditModelUserEdits, TheUsersTextIsPlainWithNothingLeftToDraw)
{
    RichEditModel m;
    m.SetSelection(-1, -1);
    m.ReplaceSelection(L"log\n");
    m.SetSelection(0, -1);
    // Before the user's text arrives the model has coloured text and an append not yet drawn, so
    // the checks below show that both are dropped.
    m.FormatSelection(Colour(kRed));
    // The user's text replaces the whole content, not the selection, and its line end is stored as
    // a line feed: seven characters come in and six are kept.
    m.TakeUserText(L"typed\r\n");
    EXPECT_EQ(m.Text(), L"typed\n");
    EXPECT_EQ(m.TextLength(), 6);
    CHARFORMAT2W cf;
    ASSERT_TRUE(m.FormatAt(0, cf));
    EXPECT_NE(cf.dwEffects & CFE_AUTOCOLOR, 0u);
    const toolkit::RenderBatch batch = m.TakePending();
    EXPECT_FALSE(batch.reset) << "the widget shows the user's text already";
    EXPECT_TRUE(batch.ops.empty());
}

// ScheduleRender returns true for the first request and false while that one is outstanding, so a
// caller can post one render for many changes. Taking the batch ends the wait, and the next
// request returns true again.
TEST(RichEditModelRender, IsScheduledOnceUntilTaken)
{
    RichEditModel m;
    EXPECT_TRUE(m.ScheduleRender());
    EXPECT_FALSE(m.ScheduleRender());
    // The scroll request travels with the next batch and is used up by it, so the second batch no
    // longer asks for it.
    m.RequestScrollToEnd();
    EXPECT_TRUE(m.TakePending().scrollToEnd);
    EXPECT_FALSE(m.TakePending().scrollToEnd);
    EXPECT_TRUE(m.ScheduleRender());
}

} // namespace
