// The program's skins placed by Qt's widgets and by the toolkit's own placement land on the same
// rectangles, at each skin's size and at a larger one (the Windows backend places with the
// toolkit's own, so this is what keeps the two builds' windows alike); and the points where the
// end-to-end tests click land on their controls.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/row_name.h"
#include "tests/toolkit/click_point_rows.h"
#include "tests/toolkit/skin_wnd.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/layout_tree.h"

using namespace toolkit_test;

namespace {

struct SkinSize
{
    const char* name;
    const wchar_t* skin;
    int width;
    int height;
};

// Pages without a size of their own get the page rectangle of the main frame.
const SkinSize kSkinSizes[] = {
    {.name = "skin_799x666", .skin = L"skin.xml", .width = 799, .height = 666},
    {.name = "skin_1280x900", .skin = L"skin.xml", .width = 1280, .height = 900},
    {.name = "remote_info_797x565", .skin = L"remote_info.xml", .width = 797, .height = 565},
    {.name = "remote_info_1278x799", .skin = L"remote_info.xml", .width = 1278, .height = 799},
    {.name = "chatbox_797x565", .skin = L"chatbox.xml", .width = 797, .height = 565},
    {.name = "chatbox_500x300", .skin = L"chatbox.xml", .width = 500, .height = 300},
    {.name = "input_nwid_dlg_420x260", .skin = L"input_nwid_dlg.xml", .width = 420, .height = 260},
    {.name = "messageboxdlg_400x250", .skin = L"messageboxdlg.xml", .width = 400, .height = 250},
    {.name = "yes_no_messageboxdlg_450x350", .skin = L"yes_no_messageboxdlg.xml", .width = 450, .height = 350},
    {.name = "menu_setting_150x84", .skin = L"menu_setting.xml", .width = 150, .height = 84},
};

void Compare(CControlUI& control, const toolkit::LayoutNode& node, const std::string& path, int& compared)
{
    if (!control.IsVisible())
        return;
    const RECT qt = control.GetPos();
    const toolkit::LayoutRect own {qt.left, qt.top, qt.right, qt.bottom};
    EXPECT_EQ(own, node.pos) << path << " (" << Narrow(control.GetName()) << ") Qt at " << qt.left << "," << qt.top
                             << "-" << qt.right << "," << qt.bottom << ", own placement at " << node.pos.left << ","
                             << node.pos.top << "-" << node.pos.right << "," << node.pos.bottom;
    ++compared;
    if (auto* container = dynamic_cast<CContainerUI*>(&control))
        for (int i = 0; i < container->GetCount(); ++i)
            Compare(*container->GetItemAt(i), node.children.at(static_cast<size_t>(i)), path + "/" + std::to_string(i),
                    compared);
}

class SkinLayoutQtTest : public ::testing::TestWithParam<SkinSize>
{
};

TEST_P(SkinLayoutQtTest, QtAndTheToolkitsOwnPlacementAgree)
{
    UseProjectResources();
    const SkinSize& s = GetParam();
    auto wnd = std::make_unique<SkinWnd>(s.skin);
    ASSERT_NE(wnd->Create(nullptr, L"layout", WS_POPUP | WS_VISIBLE, 0, 0, 0, s.width, s.height), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !wnd->notifications.empty(); }));
    MoveWindow(*wnd, 0, 0, s.width, s.height, TRUE);
    Pump();
    RECT client;
    GetClientRect(*wnd, &client);
    ASSERT_EQ(client.right, s.width);
    ASSERT_EQ(client.bottom, s.height);
    CControlUI* root = wnd->pm.GetRoot();
    ASSERT_NE(root, nullptr);
    toolkit::LayoutNode tree = toolkit::LayoutTreeOf(*root);
    toolkit::PlaceWindowLayout(tree, s.width, s.height);
    int compared = 0;
    Compare(*root, tree, "", compared);
    EXPECT_GE(compared, 3);
    DestroyWindow(*wnd);
    Pump(std::chrono::milliseconds(1));
}

INSTANTIATE_TEST_SUITE_P(ProgramSkins, SkinLayoutQtTest, ::testing::ValuesIn(kSkinSizes), ByRowName());

// The click points of tests/support/program_layout.h on the Qt backend's windows; the Win32 suite
// plays the same rows.
class QtClickPointTest : public ::testing::TestWithParam<click_point_rows::ClickPoint>
{
};

TEST_P(QtClickPointTest, ThePointIsTheCentreOfItsControlAndAClickThereReachesIt)
{
    UseProjectResources();
    const click_point_rows::ClickPoint& row = GetParam();
    // The frame takes its size from its skin; a page gets the page rectangle the frame gives it.
    auto wnd = std::make_unique<SkinWnd>(row.skin);
    ASSERT_NE(wnd->Create(nullptr, L"layout", WS_POPUP | WS_VISIBLE, 0, 0, 0, main_frame_layout::kPageWidth,
                          main_frame_layout::kPageHeight),
              nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !wnd->notifications.empty(); }));
    Pump();
    const rd_test::layout::Point point = click_point_rows::InSkinWindow(row);
    const POINT at {point.x, point.y};
    CControlUI* control = wnd->pm.FindControl(row.control);
    ASSERT_NE(control, nullptr);
    const RECT pos = control->GetPos();
    if (row.centre) {
        EXPECT_EQ((pos.left + pos.right) / 2, at.x) << "from " << pos.left << " to " << pos.right;
        EXPECT_EQ((pos.top + pos.bottom) / 2, at.y) << "from " << pos.top << " to " << pos.bottom;
    } else {
        EXPECT_TRUE(at.x >= pos.left && at.x < pos.right && at.y >= pos.top && at.y < pos.bottom)
            << pos.left << "," << pos.top << "-" << pos.right << "," << pos.bottom << " holds no " << at.x << ","
            << at.y;
    }
    EXPECT_EQ(wnd->pm.FindControl(at), control);
    DestroyWindow(*wnd);
    Pump(std::chrono::milliseconds(1));
}

INSTANTIATE_TEST_SUITE_P(ProgramLayout, QtClickPointTest, ::testing::ValuesIn(click_point_rows::kClickPoints),
                         ByRowName());

} // namespace
