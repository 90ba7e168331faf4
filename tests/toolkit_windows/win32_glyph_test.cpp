// Characters drawn by the Win32 toolkit (under Wine): in the chat list and in a label, an emoji, a symbol, a
// character outside the Basic Multilingual Plane and a Chinese line each draw ink of their own
// (not the box of a missing glyph) to the right of the glyph before them; the main frame's title
// fits its label at the skin's size. Read back from the screen of the test's X server.
//
// Under Wine the faces a Windows PC has are replacements for Debian fonts (scripts/wine_fonts.sh);
// run in a plain prefix (toolkit_win32_glyph_plain_test) only the Chinese and the title cases
// apply, since there no emoji or symbol face stands in for the Windows ones.

#include <gtest/gtest.h>

#include <richedit.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/glyph_ink.h"
#include "tests/support/windows/win32_test_window.h"
#include "toolkit/controls/label_ui.h"
#include "toolkit/controls/rich_edit_ui.h"
#include "toolkit/core/appearance.h"
#include "toolkit/windows/control_painter.h"
#include "toolkit/windows/control_private.h"
#include "toolkit/windows/font_fallback.h"

using namespace win32_test;
using glyph_ink::InkImage;

namespace {

std::wstring WindowText(HWND hwnd)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The pixels of a rectangle of the screen (screen coordinates) as the X server shows them.
InkImage Grab(const RECT& r)
{
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    InkImage image = glyph_ink::FromPixels(width, height, static_cast<const uint32_t*>(bits), width);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
}

class Win32GlyphTest : public ::testing::Test
{
protected:
    void SetUp() override { UseProjectResources(); }
    void TearDown() override
    {
        if (window_ && window_->GetHWND() != nullptr)
            CWindowWnd::DestroyAtOnce(*window_);
        Pump(std::chrono::milliseconds(1));
    }

    SkinWnd* Open(const wchar_t* skin, int cx, int cy)
    {
        window_ = std::make_unique<SkinWnd>(skin);
        if (window_->Create(nullptr, L"win32 glyph test", WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, 0, 0, cx, cy)
            == nullptr)
            return nullptr;
        if (!PumpUntil([this] { return !window_->Of(DUI_MSGTYPE_WINDOWINIT).empty(); }))
            return nullptr;
        return window_.get();
    }

    // The chat list showing text (one line), as drawn.
    InkImage ChatListShowing(const std::wstring& text)
    {
        auto* list = dynamic_cast<CRichEditUI*>(window_->pm.FindControl(L"msg_wnd"));
        EXPECT_NE(list, nullptr);
        if (list == nullptr)
            return {};
        list->SetText(L"");
        list->SetSel(0, 0);
        list->ReplaceSel(text.c_str(), false);
        // A new text may come in a fresh native control: it is looked up as drawn.
        HWND edit = nullptr;
        EXPECT_TRUE(PumpUntil([&] {
            edit = FindWindowExW(*window_, nullptr, MSFTEDIT_CLASS, nullptr);
            return edit != nullptr && WindowText(edit) == text;
        }));
        RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        Pump(std::chrono::milliseconds(150));
        RECT r {};
        GetWindowRect(edit, &r);
        return Grab(r);
    }

    // The label of the label skin showing text, as drawn.
    InkImage LabelShowing(const std::wstring& text)
    {
        CControlUI* label = window_->pm.FindControl(L"probe");
        EXPECT_NE(label, nullptr);
        if (label == nullptr)
            return {};
        label->SetText(text.c_str());
        RedrawWindow(*window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        Pump(std::chrono::milliseconds(150));
        RECT r = label->GetPos();
        MapWindowPoints(*window_, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return Grab(r);
    }

    // A window of one label in the UI face at 14 pixels, black on white, from a skin of the test's.
    SkinWnd* OpenLabel()
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        const std::wstring dir = std::wstring(temp) + L"rd-glyph-test-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(dir.c_str(), nullptr);
        const char skin[] = "<Window size=\"400,60\"><VerticalLayout bkcolor=\"#FFFFFFFF\" inset=\"10,10,10,10\">"
                            "<Label name=\"probe\" fontsize=\"14\" textcolor=\"#FF000000\"/></VerticalLayout></Window>";
        HANDLE file = CreateFileW((dir + L"\\glyph_label.xml").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, skin, sizeof(skin) - 1, &written, nullptr);
        CloseHandle(file);
        CPaintManagerUI::SetResourcePath(dir.c_str());
        return Open(L"glyph_label.xml", 400, 60);
    }

    std::unique_ptr<SkinWnd> window_;
};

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

// Where the text is drawn: the chat list (the Msftedit rich edit) or a label (GDI). The chat
// input, a native edit, has one font and its own drawing: on Windows it falls back to a face with
// the glyph itself (Uniscribe's font fallback); Wine's draws a box for every character outside
// the BMP and the check mark over the glyph before it, so it is not in the table.
enum class Where {
    kChatList,
    kLabel,
};

void PrintTo(Where where, std::ostream* os)
{
    *os << (where == Where::kChatList ? "chat list" : "label");
}

class Win32GlyphDrawingTest : public Win32GlyphTest, public ::testing::WithParamInterface<std::tuple<Where, GlyphCase>>
{
protected:
    InkImage Showing(const std::wstring& text)
    {
        return std::get<0>(GetParam()) == Where::kChatList ? ChatListShowing(text) : LabelShowing(text);
    }
};

const wchar_t* const kBefore = L"H";
// A code point that no font has (plane 16, private use): drawn as the missing-glyph box.
const wchar_t* const kMissing = L"\U0010FFFD";

TEST_P(Win32GlyphDrawingTest, DrawsInkOfItsOwnRightOfTheGlyphBefore)
{
    const GlyphCase& c = std::get<1>(GetParam());
    if (std::get<0>(GetParam()) != Where::kLabel)
        ASSERT_NE(Open(L"chatbox.xml", 797, 565), nullptr) << window_->buildError;
    else
        ASSERT_NE(OpenLabel(), nullptr) << window_->buildError;
    const InkImage blank = Showing(L" ");
    const InkImage before = Showing(kBefore);
    const InkImage withProbe = Showing(kBefore + c.probe);
    std::wstring boxes = kBefore;
    for (int i = 0; i < c.codePoints; ++i)
        boxes += kMissing;
    const InkImage withBoxes = Showing(boxes);
    ASSERT_TRUE(glyph_ink::DifferingColumns(blank, before).has_value()) << "nothing shows on this display";
    const glyph_ink::ProbeVerdict verdict = glyph_ink::JudgeProbe(blank, before, withProbe, withBoxes);
    EXPECT_TRUE(verdict.drewInk && verdict.rightOfBefore && verdict.differsFromBox) << verdict.Describe();
}

const GlyphCase kGlyphCases[] = {
    {.name = "grinning_face_emoji", .probe = L"\U0001F600", .codePoints = 1},
    {.name = "car_emoji", .probe = L"\U0001F697", .codePoints = 1},
    {.name = "check_mark_symbol", .probe = L"\u2705", .codePoints = 1},
    {.name = "g_clef_outside_the_bmp", .probe = L"\U0001D11E", .codePoints = 1},
    {.name = "chinese_line", .probe = L"\u4E2D\u6587\u804A\u5929", .codePoints = 4}, // 中文聊天
};

INSTANTIATE_TEST_SUITE_P(Characters, Win32GlyphDrawingTest,
                         ::testing::Combine(::testing::Values(Where::kChatList, Where::kLabel),
                                            ::testing::ValuesIn(kGlyphCases)),
                         [](const ::testing::TestParamInfo<std::tuple<Where, GlyphCase>>& row) {
                             return std::string(std::get<0>(row.param) == Where::kChatList ? "chat_list_" : "label_")
                                 + std::get<1>(row.param).name;
                         });

TEST_F(Win32GlyphTest, TheTitleFitsItsLabelAtTheSkinsSize)
{
    ASSERT_NE(Open(L"skin.xml", 900, 640), nullptr) << window_->buildError;
    CControlUI* title = window_->pm.FindControl(L"app_title");
    ASSERT_NE(title, nullptr);
    const toolkit::Appearance a = toolkit::AppearanceOf(*title->GetPrivate());
    const toolkit::LayoutMargins pad = a.textPadding.value_or(toolkit::LayoutMargins {});
    const RECT pos = title->GetPos();
    const std::wstring text = title->GetText().Str();
    HDC dc = GetDC(*window_);
    HGDIOBJ old = SelectObject(dc, toolkit::FontFor(toolkit::FontPixels(a, *window_->pm.GetDPIObj()), a.bold));
    SIZE size {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(*window_, dc);
    EXPECT_LE(size.cx, pos.right - pos.left - pad.left - pad.right)
        << "the title in " << std::wstring(toolkit::UiFontFace()) << " is " << size.cx << " pixels wide";
}

TEST_F(Win32GlyphTest, TheUiFaceIsAnInstalledFaceWithChinese)
{
    EXPECT_TRUE(toolkit::FaceInstalled(toolkit::UiFontFace()));
    EXPECT_TRUE(toolkit::FaceHasGlyph(toolkit::UiFontFace(), U'\u4E2D'));
    EXPECT_TRUE(toolkit::FaceHasGlyph(toolkit::UiFontFace(), U'R'));
}

} // namespace
