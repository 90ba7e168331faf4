// Characters drawn by the Qt toolkit's chat list: an emoji, a symbol, a character outside the
// Basic Multilingual Plane and a Chinese line each draw ink of their own (not the box of a
// missing glyph) to the right of the glyph before them, read back from the widget's pixels. The
// same table runs on the Win32 toolkit under Wine (tests/toolkit_windows/win32_glyph_test.cpp).

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>

#include <memory>
#include <string>

#include "tests/support/glyph_ink.h"
#include "tests/toolkit/skin_wnd.h"
#include "toolkit/controls/rich_edit_ui.h"
#include "toolkit/qt/control_widget.h"

using namespace toolkit_test;
using glyph_ink::InkImage;

namespace {

struct GlyphCase
{
    const char* name;
    std::wstring probe;
    int codePoints;
};

void PrintTo(const GlyphCase& c, std::ostream* os)
{
    *os << c.name;
}

class GlyphDrawingTest : public ::testing::TestWithParam<GlyphCase>
{
protected:
    void SetUp() override
    {
        UseProjectResources();
        wnd_ = std::make_unique<SkinWnd>(L"chatbox.xml");
        ASSERT_NE(wnd_->Create(nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 0, 797, 565), nullptr);
        ASSERT_TRUE(PumpUntil([this] { return !wnd_->notifications.empty(); }));
        list_ = wnd_->Find<CRichEditUI>(L"msg_wnd");
        ASSERT_NE(list_, nullptr);
        edit_ = qobject_cast<QPlainTextEdit*>(toolkit::WidgetOf(*list_));
        ASSERT_NE(edit_, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(*wnd_);
        Pump(std::chrono::milliseconds(1));
    }

    // The chat list showing text (one line), as drawn.
    InkImage ChatListShowing(const std::wstring& text)
    {
        list_->SetText(L"");
        list_->SetSel(0, 0);
        list_->ReplaceSel(text.c_str(), false);
        EXPECT_TRUE(PumpUntil([&] { return edit_->toPlainText().toStdWString() == text; }));
        const QImage image = edit_->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return glyph_ink::FromPixels(image.width(), image.height(),
                                     reinterpret_cast<const uint32_t*>(image.constBits()),
                                     static_cast<int>(image.bytesPerLine() / 4));
    }

    std::unique_ptr<SkinWnd> wnd_;
    CRichEditUI* list_ = nullptr;
    QPlainTextEdit* edit_ = nullptr;
};

const wchar_t* const kBefore = L"H";
// A code point that no font has (plane 16, private use): drawn as the missing-glyph box.
const wchar_t* const kMissing = L"\U0010FFFD";

TEST_P(GlyphDrawingTest, DrawsInkOfItsOwnRightOfTheGlyphBefore)
{
    const GlyphCase& c = GetParam();
    const InkImage blank = ChatListShowing(L" ");
    const InkImage before = ChatListShowing(kBefore);
    const InkImage withProbe = ChatListShowing(kBefore + c.probe);
    std::wstring boxes = kBefore;
    for (int i = 0; i < c.codePoints; ++i)
        boxes += kMissing;
    const InkImage withBoxes = ChatListShowing(boxes);
    ASSERT_TRUE(glyph_ink::DifferingColumns(blank, before).has_value()) << "the chat list shows nothing";
    const glyph_ink::ProbeVerdict verdict = glyph_ink::JudgeProbe(blank, before, withProbe, withBoxes);
    EXPECT_TRUE(verdict.drewInk && verdict.rightOfBefore && verdict.differsFromBox) << verdict.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    Characters, GlyphDrawingTest,
    ::testing::Values(GlyphCase {.name = "grinning_face_emoji", .probe = L"\U0001F600", .codePoints = 1},
                      GlyphCase {.name = "car_emoji", .probe = L"\U0001F697", .codePoints = 1},
                      GlyphCase {.name = "check_mark_symbol", .probe = L"\u2705", .codePoints = 1},
                      GlyphCase {.name = "g_clef_outside_the_bmp", .probe = L"\U0001D11E", .codePoints = 1},
                      // 中文聊天
                      GlyphCase {.name = "chinese_line", .probe = L"\u4E2D\u6587\u804A\u5929", .codePoints = 4}),
    [](const ::testing::TestParamInfo<GlyphCase>& row) { return std::string(row.param.name); });

} // namespace
