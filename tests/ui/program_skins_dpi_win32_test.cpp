// The program's windows on Win32 at 96, 144 and 192 DPI (under Wine, on a private X server): a
// window told of a new DPI (WM_DPICHANGED, as when it moves to a monitor of another scale) takes
// the suggested size, places every control where the 96-DPI layout puts it times the scale,
// draws each text in a font of the scaled size that fits the text's box in both languages, and
// gives its native edits and its rich edits the scaled font; the main frame's pages follow.
//
// Win32 only: the Qt backend lays out and draws in device-independent pixels, which Qt scales to
// the screen by itself (the Linux build at QT_SCALE_FACTOR=2 is exactly twice the size), so there
// is nothing of the toolkit's own to scale there. The Wine prefix's own DPI does not matter here:
// each case sets the window's DPI itself, and the fonts are made in pixels.
#include <gtest/gtest.h>

#include <richedit.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/message_table.h"
#include "tests/support/windows/win32_test_window.h"
#include "toolkit/control_tree.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/controls/rich_edit_ui.h"
#include "toolkit/core/appearance.h"
#include "toolkit/paint_manager_state.h"
#include "toolkit/windows/control_painter.h"
#include "toolkit/windows/control_private.h"
#include "toolkit/windows/dpi_awareness.h"
#include "ui/chat_box_wnd.h"
#include "ui/main_frame.h"
#include "ui/remote_info_wnd.h"

using namespace win32_test;

namespace {

struct SkinCase
{
    const wchar_t* skin;
    int width; // what the program creates the window with (a skin size replaces it)
    int height;
    int language; // 0 English, 1 Chinese
    int dpi;
};

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::string CaseName(const SkinCase& c)
{
    std::string name = Narrow(c.skin);
    name = name.substr(0, name.find('.'));
    return name + (c.language == 1 ? "_chinese_" : "_english_") + std::to_string(c.dpi);
}

// Every control of the tree, depth first.
void Walk(CControlUI* control, const std::function<void(CControlUI*)>& fn)
{
    if (control == nullptr)
        return;
    fn(control);
    if (auto* container = dynamic_cast<CContainerUI*>(control))
        for (int i = 0; i < container->GetCount(); ++i)
            Walk(container->GetItemAt(i), fn);
}

std::wstring MessageFile()
{
    std::wstring path = CPaintManagerUI::GetResourcePath().Str();
    return path + L"messages.xml";
}

// Tells a window of a new DPI as the system does, with the rectangle it suggests: the same
// top-left corner, the size scaled from the 96-DPI size.
void ChangeDpi(HWND hwnd, int dpi, SIZE at96)
{
    RECT suggested {};
    GetWindowRect(hwnd, &suggested);
    suggested.right = suggested.left + MulDiv(at96.cx, dpi, 96);
    suggested.bottom = suggested.top + MulDiv(at96.cy, dpi, 96);
    SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    Pump(std::chrono::milliseconds(30));
}

class ProgramSkinDpiTest : public ::testing::TestWithParam<SkinCase>
{
protected:
    void SetUp() override
    {
        UseProjectResources();
        ASSERT_TRUE(LoadMessageTableFromFile(MessageFile(), GetParam().language));
    }
    void TearDown() override
    {
        if (window_ != nullptr && window_->GetHWND() != nullptr)
            DestroyWindow(*window_);
        Pump(std::chrono::milliseconds(1));
        LoadMessageTableFromFile(MessageFile(), 0);
    }

    std::unique_ptr<SkinWnd> window_;
};

TEST_P(ProgramSkinDpiTest, TheWindowScalesAndEveryTextFitsItsBox)
{
    const SkinCase& c = GetParam();
    window_ = std::make_unique<SkinWnd>(c.skin);
    ASSERT_NE(window_->Create(nullptr, L"dpi test", WS_POPUP | WS_VISIBLE, 0, 0, 0, c.width, c.height), nullptr)
        << Narrow(window_->buildError);
    ASSERT_TRUE(PumpUntil([this] { return !window_->Of(DUI_MSGTYPE_WINDOWINIT).empty(); }));
    CPaintManagerUI& pm = window_->pm;
    // The 96-DPI layout first, whatever the prefix's DPI.
    pm.SetDPI(96);
    RECT window {};
    GetWindowRect(*window_, &window);
    const SIZE at96 {window.right - window.left, window.bottom - window.top};
    std::vector<RECT> before;
    Walk(pm.GetRoot(), [&before](CControlUI* control) {
        before.push_back(control->GetPos());
        // A line in every rich edit, written at 96 DPI: it takes the new size with the change.
        if (auto* rich = dynamic_cast<CRichEditUI*>(control)) {
            const long end = rich->GetTextLength();
            rich->SetSel(end, end);
            rich->ReplaceSel(L"A line written before the change\n", false);
        }
    });
    Pump(std::chrono::milliseconds(30));

    ChangeDpi(*window_, c.dpi, at96);
    const double factor = c.dpi / 96.0;
    EXPECT_EQ(pm.GetDPIObj()->GetDPI(), c.dpi);
    RECT client {};
    GetClientRect(*window_, &client);
    EXPECT_EQ(client.right, MulDiv(at96.cx, c.dpi, 96));
    EXPECT_EQ(client.bottom, MulDiv(at96.cy, c.dpi, 96));
    const SIZE corner = pm.GetRoundCorner();
    const RECT& caption = pm.GetCaptionRect();
    EXPECT_EQ(caption.bottom, pm.GetDPIObj()->Scale(pm.State().caption.bottom));
    EXPECT_EQ(corner.cx, pm.GetDPIObj()->Scale(pm.State().roundCorner.cx));

    HDC dc = GetDC(*window_);
    size_t index = 0;
    Walk(pm.GetRoot(), [&](CControlUI* control) {
        const RECT was = before[index++];
        const RECT pos = control->GetPos();
        const std::string name = Narrow(control->GetName().Str()) + " (" + Narrow(control->GetClass()) + ")";
        // Each edge where the 96-DPI layout put it times the scale, within the rounding of the
        // attributes that place it (each is rounded on its own, a few add up along a row).
        const double slack = 3.0;
        EXPECT_LE(std::abs(pos.left - was.left * factor), slack) << name;
        EXPECT_LE(std::abs(pos.top - was.top * factor), slack) << name;
        EXPECT_LE(std::abs(pos.right - was.right * factor), slack) << name;
        EXPECT_LE(std::abs(pos.bottom - was.bottom * factor), slack) << name;

        const ControlPrivate& d = *control->GetPrivate();
        const toolkit::Appearance a = toolkit::AppearanceOf(d);
        const int pixels = toolkit::FontPixels(a, *pm.GetDPIObj());
        EXPECT_EQ(pixels, pm.GetDPIObj()->Scale(a.fontSize.value_or(13))) << name;
        if (d.native != nullptr) {
            if (dynamic_cast<CRichEditUI*>(control) != nullptr) {
                // Twips at the screen's device DPI, which the rich edit draws them at: the line
                // written before and what the user types next.
                for (const WPARAM which : {static_cast<WPARAM>(SCF_SELECTION), static_cast<WPARAM>(SCF_DEFAULT)}) {
                    SendMessageW(d.native, EM_SETSEL, 0, 1);
                    CHARFORMAT2W cf {};
                    cf.cbSize = sizeof(cf);
                    SendMessageW(d.native, EM_GETCHARFORMAT, which, reinterpret_cast<LPARAM>(&cf));
                    EXPECT_NEAR(cf.yHeight * toolkit::ScreenDeviceDpi() / 1440.0, pixels, 1.0)
                        << name << (which == SCF_DEFAULT ? " typed" : " written");
                }
            } else {
                LOGFONTW font {};
                GetObjectW(reinterpret_cast<HFONT>(SendMessageW(d.native, WM_GETFONT, 0, 0)), sizeof(font), &font);
                EXPECT_EQ(font.lfHeight, -pixels) << name;
            }
        }

        const std::wstring cls = control->GetClass();
        const bool oneLine = cls == L"Label" || cls == L"Button" || cls == L"Option" || cls == L"MenuElement";
        const std::wstring text = control->GetText().Str();
        if ((!oneLine && cls != L"Text") || text.empty() || !toolkit::ShownInTree(control))
            return;
        const toolkit::LayoutMargins pad = pm.GetDPIObj()->Scale(a.textPadding.value_or(toolkit::LayoutMargins {}));
        const int boxWidth = pos.right - pos.left - pad.left - pad.right;
        const int boxHeight = pos.bottom - pos.top - pad.top - pad.bottom;
        HGDIOBJ old = SelectObject(dc, toolkit::FontFor(pixels, a.bold));
        RECT measured {0, 0, boxWidth, 0};
        UINT format = DT_CALCRECT | DT_NOPREFIX | (oneLine ? DT_SINGLELINE : DT_WORDBREAK);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, format);
        SelectObject(dc, old);
        EXPECT_LE(measured.right - measured.left, boxWidth)
            << name << " \"" << Narrow(text) << "\" is " << measured.right << " pixels wide";
        EXPECT_LE(measured.bottom - measured.top, boxHeight)
            << name << " \"" << Narrow(text) << "\" is " << measured.bottom << " pixels high";
    });
    ReleaseDC(*window_, dc);
}

std::vector<SkinCase> AllCases()
{
    struct Skin
    {
        const wchar_t* file;
        int width;
        int height;
    };
    // The sizes the program creates them with (a skin's own size replaces it).
    const Skin skins[] = {
        {L"skin.xml", 800, 600},           {L"remote_info.xml", 797, 565},   {L"chatbox.xml", 797, 565},
        {L"input_nwid_dlg.xml", 640, 480}, {L"messageboxdlg.xml", 400, 250}, {L"yes_no_messageboxdlg.xml", 450, 350},
        {L"menu_setting.xml", 150, 84},
    };
    std::vector<SkinCase> cases;
    for (const Skin& skin : skins)
        for (int language : {0, 1})
            for (int dpi : {96, 144, 192})
                cases.push_back({skin.file, skin.width, skin.height, language, dpi});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Skins, ProgramSkinDpiTest, ::testing::ValuesIn(AllCases()),
                         [](const auto& row) { return CaseName(row.param); });

class MainFrameDpiTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { UseProjectResources(); }
};

TEST_P(MainFrameDpiTest, ThePagesLieUnderTheHeaderAtTheFramesDpi)
{
    const int dpi = GetParam();
    auto* frame = new CMainFrame();
    HWND hwnd = frame->Create(nullptr, L"frame", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 600);
    ASSERT_NE(hwnd, nullptr);
    Pump(std::chrono::milliseconds(100));
    frame->GetPaintManager().SetDPI(96);
    ChangeDpi(hwnd, dpi, {799, 666});
    RECT client {};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, MulDiv(799, dpi, 96));
    EXPECT_EQ(client.bottom, MulDiv(666, dpi, 96));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CWindowWnd* page = frame->GetPage(i);
        ASSERT_NE(page, nullptr);
        RECT r {};
        GetWindowRect(*page, &r);
        MapWindowPoints(HWND_DESKTOP, hwnd, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, MulDiv(1, dpi, 96));
        EXPECT_EQ(r.top, MulDiv(100, dpi, 96));
        EXPECT_NEAR(r.right - r.left, 797 * dpi / 96.0, 2.0);
        EXPECT_NEAR(r.bottom - r.top, 565 * dpi / 96.0, 2.0);
    }
    // The pages' own controls are drawn at the frame's DPI too.
    auto* session = dynamic_cast<CRemoteInfoWnd*>(frame->GetPage(0));
    auto* chat = dynamic_cast<CChatBoxWnd*>(frame->GetPage(1));
    ASSERT_NE(session, nullptr);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(session->GetPaintManager().GetDPIObj()->GetDPI(), dpi);
    EXPECT_EQ(chat->GetPaintManager().GetDPIObj()->GetDPI(), dpi);
    CControlUI* connect = session->GetPaintManager().FindControl(L"btn_connect");
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect->GetPos().right - connect->GetPos().left, MulDiv(120, dpi, 96));
    DestroyWindow(hwnd);
    Pump(std::chrono::milliseconds(50));
    // The frame ends the message loop when it goes: that quit message is not the next case's.
    MSG quit {};
    for (int i = 0; i < 16 && PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE); ++i) { }
}

INSTANTIATE_TEST_SUITE_P(Dpi, MainFrameDpiTest, ::testing::Values(96, 144, 192),
                         [](const auto& row) { return "dpi_" + std::to_string(row.param); });

} // namespace
