// The program's skins placed by Qt's widgets and by the toolkit's own placement land on the same
// rectangles, at each skin's size and at a larger one (the Windows backend places with the
// toolkit's own, so this is what keeps the two builds' windows alike).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/toolkit/skin_wnd.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/layout_tree.h"

using namespace toolkit_test;

namespace {

struct SkinSize
{
    const wchar_t* skin;
    int width;
    int height;
};

// Pages without a size of their own get the page rectangle of the main frame.
const SkinSize kSkinSizes[] = {
    {.skin = L"skin.xml", .width = 799, .height = 666},
    {.skin = L"skin.xml", .width = 1280, .height = 900},
    {.skin = L"remote_info.xml", .width = 797, .height = 565},
    {.skin = L"remote_info.xml", .width = 1278, .height = 799},
    {.skin = L"chatbox.xml", .width = 797, .height = 565},
    {.skin = L"chatbox.xml", .width = 500, .height = 300},
    {.skin = L"input_nwid_dlg.xml", .width = 420, .height = 260},
    {.skin = L"messageboxdlg.xml", .width = 400, .height = 250},
    {.skin = L"yes_no_messageboxdlg.xml", .width = 450, .height = 350},
    {.skin = L"menu_setting.xml", .width = 150, .height = 84},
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

TEST(SkinLayoutQtTest, QtAndTheToolkitsOwnPlacementAgreeOnEveryProgramSkin)
{
    UseProjectResources();
    for (const SkinSize& s : kSkinSizes) {
        SCOPED_TRACE(Narrow(CDuiString(s.skin)) + " at " + std::to_string(s.width) + "x" + std::to_string(s.height));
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
}

} // namespace
