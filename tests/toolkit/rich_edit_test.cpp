// The rich-edit log: appended text keeps the colour it was given, appends from a work thread
// arrive whole and in order, and the widget shows exactly the control's text.

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QRegion>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <string>
#include <thread>
#include <vector>

#include "tests/toolkit/skin_wnd.h"
#include "toolkit/controls/rich_edit_ui.h"
#include "toolkit/qt/control_widget.h"

using namespace toolkit_test;

namespace {

// Drives a rich-edit control through the append sequence of a log and compares the control's
// record with what its Qt widget shows. The fixture builds a one-control skin, waits for the
// window's first notification and then takes the control and its QPlainTextEdit. Tests change the
// control, pump the event loop so that the widget catches up, and read the widget back as runs of
// one colour. Reading the widget before a pump would show the earlier state. Other tests watch the
// document's changes, the painted area and the scroll bar.
constexpr COLORREF kInfo = 0x00CA7B6E; // RGB(110, 123, 202)
// A COLORREF holds red in its lowest byte, so this is pure red.
constexpr COLORREF kError = 0x000000FF;

// The append sequence the program's log uses.
void Append(CRichEditUI* box, const std::wstring& text, COLORREF colour)
{
    const long start = box->GetTextLength();
    // An empty selection at the old end makes ReplaceSel insert there; a selection with length
    // would be overwritten.
    box->SetSel(start, start);
    box->ReplaceSel(text.c_str(), false);
    CHARFORMAT2W cf;
    cf.dwMask = CFM_COLOR | CFM_UNDERLINETYPE | CFM_LINK | CFM_UNDERLINE;
    // The mask names underline and link as well as colour, so zero effects switch both off and let
    // crTextColor count.
    cf.dwEffects = 0;
    cf.crTextColor = colour;
    // The end is asked for again and not worked out from text.size(), because "\r\n" counts as one
    // character: "ab\r\ncd\n" has 7 characters but adds 6.
    box->SetSel(start, box->GetTextLength());
    box->SetSelectionCharFormat(cf);
    PARAFORMAT2 pf;
    pf.dwMask = PFM_STARTINDENT;
    pf.dxStartIndent = 0;
    box->SetParaFormat(pf);
    box->EndDown();
    box->SetSel(0, 0);
}

struct Span
{
    std::string text;
    COLORREF colour;
    bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Span& s)
{
    return os << '"' << s.text << "\" #" << std::hex << s.colour;
}

// The widget's text as runs of one colour; underlined or linked text fails the test.
std::vector<Span> WidgetSpans(QPlainTextEdit* edit)
{
    std::vector<Span> spans;
    QTextDocument* doc = edit->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment f = it.fragment();
            EXPECT_FALSE(f.charFormat().fontUnderline());
            EXPECT_FALSE(f.charFormat().isAnchor());
            QColor c = f.charFormat().foreground().color();
            COLORREF colour = RGB(c.red(), c.green(), c.blue());
            std::string text = f.text().toStdString();
            // Neighbouring fragments of one colour are joined, also across lines, so the result
            // does not depend on how Qt splits the text into fragments.
            if (!spans.empty() && spans.back().colour == colour)
                spans.back().text += text;
            else
                spans.push_back({text, colour});
        }
        // A line break is in no fragment, so it is added for each block that has a successor:
        // "ab\n" is two blocks, the second empty, and gives "ab\n" again. The break goes to the
        // last run whatever its own format, and the first line must hold text so that there is a
        // run to take it.
        if (block.next().isValid())
            spans.back().text += "\n";
    }
    return spans;
}

class RichEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto dir = UseTemporaryResources();
        WriteFile(dir / "log.xml",
                  "<Window size=\"400,300\"><VerticalLayout><RichEdit name=\"log\"/></VerticalLayout></Window>");
        wnd_ = std::make_unique<SkinWnd>(L"log.xml");
        ASSERT_NE(wnd_->Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 400, 300), nullptr);
        // The controls are looked up once the window has begun to notify.
        ASSERT_TRUE(PumpUntil([this] { return !wnd_->notifications.empty(); }));
        box_ = wnd_->Find<CRichEditUI>(L"log");
        ASSERT_NE(box_, nullptr);
        edit_ = qobject_cast<QPlainTextEdit*>(toolkit::WidgetOf(*box_));
        ASSERT_NE(edit_, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(*wnd_);
        Pump(std::chrono::milliseconds(1));
    }

    std::unique_ptr<SkinWnd> wnd_;
    CRichEditUI* box_ = nullptr;
    QPlainTextEdit* edit_ = nullptr;
};

TEST_F(RichEditTest, ColourRunsStayAsAppended)
{
    // Partial lines too: a line begun in one colour may be finished in another.
    Append(box_, L"Local node address: 1234567890\n", kInfo);
    Append(box_, L"Joining network 12345678", kInfo);
    Append(box_, L"  please wait\n", kError);
    Append(box_, L"The network operation failed with status 404\n", kError);
    Append(box_, L"Connected\n", kInfo);
    Pump(std::chrono::milliseconds(1));
    const std::vector<Span> expected = {
        {"Local node address: 1234567890\nJoining network 12345678", kInfo},
        {"  please wait\nThe network operation failed with status 404\n", kError},
        {"Connected\n", kInfo},
    };
    EXPECT_EQ(WidgetSpans(edit_), expected);

    // The control's own record agrees, character by character.
    CHARFORMAT2W cf;
    ASSERT_TRUE(box_->GetCharFormatAt(0, cf));
    EXPECT_EQ(cf.crTextColor, kInfo);
    // The first two appends have 31 and 24 characters, so the error text starts at 55. Index 54 is
    // the last digit before it and must still have the first colour.
    const long errorStart = static_cast<long>(expected[0].text.size());
    ASSERT_TRUE(box_->GetCharFormatAt(errorStart, cf));
    EXPECT_EQ(cf.crTextColor, kError);
    EXPECT_EQ(cf.dwEffects & (CFE_UNDERLINE | CFE_LINK | CFE_AUTOCOLOR), 0u);
    ASSERT_TRUE(box_->GetCharFormatAt(errorStart - 1, cf));
    EXPECT_EQ(cf.crTextColor, kInfo);

    long s = -1, e = -1;
    box_->GetSel(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 0);
}

TEST_F(RichEditTest, SeveralAppendsBeforeOneDrawNeverRedrawWhatIsShown)
{
    Append(box_, L"shown\n", kInfo);
    Pump(std::chrono::milliseconds(1));
    // An append may write the last line break again (so that only the new lines are repainted);
    // nothing shown before the last line break is taken out.
    const int shownBreak = edit_->document()->characterCount() - 2;
    // For "shown\n" characterCount is 7, six characters and the final separator that Qt counts, so
    // shownBreak is 5, the position of the break after "shown".
    long removed = 0;
    QObject::connect(edit_->document(), &QTextDocument::contentsChange,
                     [&removed, shownBreak](int from, int charsRemoved, int) {
                         // A change from position 5 on may rewrite the break; one from 0 to 4 that
                         // takes characters out means shown text was removed.
                         if (from < shownBreak)
                             removed += charsRemoved;
                     });
    // Lines in the same colour and in another, all before the widget draws again.
    Append(box_, L"one\n", kInfo);
    Append(box_, L"two\n", kInfo);
    Append(box_, L"three\n", kError);
    Append(box_, L"four\n", kInfo);
    Pump(std::chrono::milliseconds(1));
    EXPECT_EQ(removed, 0) << "the shown text was cleared and drawn again";
    const std::vector<Span> expected = {{"shown\none\ntwo\n", kInfo}, {"three\n", kError}, {"four\n", kInfo}};
    EXPECT_EQ(WidgetSpans(edit_), expected);
}

// Collects the regions the log's text area paints.
class PaintRecorder : public QObject
{
public:
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(e)->region();
        // False passes the event on, so the viewport still paints while it is watched.
        return false;
    }
};

TEST_F(RichEditTest, AnAppendToAScrolledLogRepaintsTheNewLinesNotTheWholeView)
{
    for (int i = 0; i < 100; ++i)
        Append(box_, L"line " + std::to_wstring(i) + L"\n", i % 3 == 0 ? kError : kInfo);
    Pump(std::chrono::milliseconds(5));
    PaintRecorder recorder;
    edit_->viewport()->installEventFilter(&recorder);
    for (int i = 100; i < 103; ++i) {
        // Emptied for each append, so that one line's painting does not add to the next one's.
        recorder.painted = QRegion();
        Append(box_, L"line " + std::to_wstring(i) + L"\n", kError);
        Pump(std::chrono::milliseconds(2));
        // The bounding rectangle includes the gap between separate strips, so painting one line at
        // the top and one at the bottom would count as nearly the whole view.
        const QRect bounds = recorder.painted.boundingRect();
        // The appended line, its neighbours and the lines the scroll uncovers: a few lines high.
        EXPECT_LT(bounds.height(), edit_->viewport()->height() / 3)
            << "line " << i << " repainted " << bounds.height() << " of " << edit_->viewport()->height() << " px";
    }
    edit_->viewport()->removeEventFilter(&recorder);
    EXPECT_EQ(edit_->toPlainText().toStdString(), Narrow(box_->GetText()));
    const std::vector<Span> spans = WidgetSpans(edit_);
    ASSERT_FALSE(spans.empty());
    EXPECT_EQ(spans.back(), (Span {"line 99\nline 100\nline 101\nline 102\n", kError}));
}

TEST_F(RichEditTest, LengthCountsALineBreakAsOneCharacter)
{
    Append(box_, L"ab\r\ncd\n", kInfo);
    // a, b, break, c, d, break: the carriage return is not kept.
    EXPECT_EQ(box_->GetTextLength(), 6);
    EXPECT_EQ(Narrow(box_->GetText()), "ab\ncd\n");
    Pump(std::chrono::milliseconds(1));
    EXPECT_EQ(edit_->toPlainText().toStdString(), "ab\ncd\n");
}

TEST_F(RichEditTest, ReplacingInsideTheTextRedrawsFromTheControl)
{
    Append(box_, L"one two three\n", kInfo);
    // Characters 4 to 6 are "two". The later selection 0 to 3 lies before the replaced part, so
    // the shorter text does not move it.
    box_->SetSel(4, 7);
    box_->ReplaceSel(L"2", false);
    CHARFORMAT2W cf;
    cf.dwMask = CFM_COLOR;
    cf.crTextColor = kError;
    box_->SetSel(0, 3);
    box_->SetSelectionCharFormat(cf);
    Pump(std::chrono::milliseconds(1));
    EXPECT_EQ(edit_->toPlainText().toStdString(), "one 2 three\n");
    const std::vector<Span> expected = {{"one", kError}, {" 2 three\n", kInfo}};
    EXPECT_EQ(WidgetSpans(edit_), expected);
}

TEST_F(RichEditTest, AppendsFromWorkThreadsArriveWholeAndInOrder)
{
    constexpr int kLines = 400;
    std::mutex logMutex; // the program's log serialises its appends the same way
    auto writer = [&](COLORREF colour, const char* tag) {
        for (int i = 0; i < kLines; ++i) {
            // The lock covers the whole Append, which is many calls on one shared selection; with
            // a lock per call the other thread could move the selection between inserting and
            // colouring.
            std::lock_guard lock(logMutex);
            Append(box_, std::wstring(tag, tag + 1) + std::to_wstring(i) + L"\n", colour);
        }
    };
    std::thread a(writer, kInfo, "a");
    std::thread b(writer, kError, "b");
    // The UI thread keeps drawing while the threads append.
    while (box_->GetTextLength() < 2 * (kLines * 3))
        Pump(std::chrono::milliseconds(1));
    // The loop above ends at 2400 characters, counting three per line as in "a0\n". Longer numbers
    // bring the full text to 3780, so the threads may still be writing; the joins wait for the
    // rest and the next Pump draws it.
    a.join();
    b.join();
    Pump(std::chrono::milliseconds(5));
    const std::string text = edit_->toPlainText().toStdString();
    EXPECT_EQ(text, Narrow(box_->GetText()));
    // Each writer's lines in order, each line in its writer's colour.
    int nextA = 0, nextB = 0;
    for (const Span& span : WidgetSpans(edit_)) {
        size_t pos = 0;
        while (pos < span.text.size()) {
            size_t end = span.text.find('\n', pos);
            // Each append is one whole line in one colour, so a run that does not end in a break
            // means a line was torn between colours.
            ASSERT_NE(end, std::string::npos);
            const std::string line = span.text.substr(pos, end - pos);
            if (line[0] == 'a') {
                EXPECT_EQ(span.colour, kInfo);
                EXPECT_EQ(line, "a" + std::to_string(nextA++));
            } else {
                EXPECT_EQ(span.colour, kError);
                EXPECT_EQ(line, "b" + std::to_string(nextB++));
            }
            pos = end + 1;
        }
    }
    // The loop above checks the order of the lines it finds; the totals show that none is missing
    // at the end.
    EXPECT_EQ(nextA, kLines);
    EXPECT_EQ(nextB, kLines);
}

TEST_F(RichEditTest, EndDownShowsTheEnd)
{
    for (int i = 0; i < 200; ++i)
        Append(box_, L"line " + std::to_wstring(i) + L"\n", kInfo);
    Pump(std::chrono::milliseconds(5));
    QScrollBar* bar = edit_->verticalScrollBar();
    // Without something to scroll, value and maximum would both be 0 and the next check would
    // prove nothing.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

} // namespace
