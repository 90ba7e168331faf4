// The pop-up menu: a click on an item reaches the receivers as "itemclick" with the item and its
// index, and the menu then goes away by itself.

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "tests/support/toolkit_test_env.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/controls/menu_element_ui.h"
#include "toolkit/menu_wnd.h"
#include "toolkit/qt/control_widget.h"

using namespace toolkit_test;

namespace {

// Clicks items of a small pop-up menu through Qt and checks what the receiver is told. The fixture
// registers one receiver for the menu class before a menu is made, and the receiver keeps the
// values of the last item click it saw. The parameterised test runs once per item and then waits
// for the window to go. The last test needs no fixture: it adds its receiver to the menu itself
// and closes the window with a system command.
class ItemReceiver : public INotifyUI
{
public:
    void Notify(TNotifyUI& msg) override
    {
        if (msg.sType != DUI_MSGTYPE_ITEMCLICK)
            return;
        auto* item = dynamic_cast<CMenuElementUI*>(msg.pSender);
        // A sender that is not a menu element gives -2 and no click at all leaves -1, so a failure
        // shows which happened; neither equals a parameter, 0 to 2.
        index = item != nullptr ? item->GetIndex() : -2;
        wParam = static_cast<int>(msg.wParam);
        // Read during the notification, because the menu is gone soon afterwards: the item must
        // still reach its manager and root while receivers run.
        hasTree = item != nullptr && item->GetManager() != nullptr && item->GetManager()->GetRoot() != nullptr;
        ++count;
    }
    int index = -1;
    int wParam = -1;
    bool hasTree = false;
    int count = 0;
};

class MenuTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        auto dir = UseTemporaryResources();
        // The plain Control is the second child, yet "chs" behind it must report 1 and "third" 2.
        WriteFile(dir / "menu.xml", R"(<Window><Menu name="list">
            <MenuElement name="eng" text="English" height="30"/>
            <Control height="1" bkcolor="#FFDDDDDD"/>
            <MenuElement name="chs" text="中文" height="30"/>
            <MenuElement name="third" text="Third" height="30"/>
          </Menu></Window>)");
        CMenuWnd::SetMenuReceiver(&receiver_);
    }
    // The registration belongs to the class, so it would outlast receiver_ if it were not taken
    // back here.
    void TearDown() override { CMenuWnd::SetMenuReceiver(nullptr); }

    ItemReceiver receiver_;
};

TEST_P(MenuTest, ItemClickCarriesTheItemAndItsIndexThenTheMenuCloses)
{
    auto* menu = new CMenuWnd(nullptr);
    menu->Init(nullptr, L"menu.xml", L"xml", POINT {50, 60});
    HWND hwnd = FindWindow(L"UIMenuWnd", nullptr);
    ASSERT_NE(hwnd, nullptr);
    Pump(std::chrono::milliseconds(5));
    auto* list = dynamic_cast<CContainerUI*>(menu->GetManager().GetRoot());
    ASSERT_NE(list, nullptr);
    const wchar_t* names[] = {L"eng", L"chs", L"third"};
    CControlUI* item = menu->GetManager().FindControl(names[GetParam()]);
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(toolkit::WidgetOf(*item), Qt::LeftButton);
    EXPECT_EQ(receiver_.count, 1);
    EXPECT_EQ(receiver_.index, GetParam()); // the separator does not count
    EXPECT_EQ(receiver_.wParam, GetParam());
    EXPECT_TRUE(receiver_.hasTree);
    ASSERT_TRUE(PumpUntil([hwnd] { return !IsWindow(hwnd); }));
}

std::string ItemName(const ::testing::TestParamInfo<int>& row)
{
    const char* const names[] = {"english", "chinese_after_the_separator", "third"};
    return names[row.param];
}

INSTANTIATE_TEST_SUITE_P(Items, MenuTest, ::testing::Values(0, 1, 2), ItemName);

TEST(MenuCloseTest, ClosingThePopUpEndsOnlyTheMenu)
{
    auto dir = UseTemporaryResources();
    WriteFile(dir / "menu.xml", "<Window><Menu><MenuElement text=\"a\"/></Menu></Window>");
    ItemReceiver receiver;
    auto* menu = new CMenuWnd(nullptr);
    menu->AddReceiver(&receiver);
    menu->Init(nullptr, L"menu.xml", L"xml", POINT {0, 0});
    HWND hwnd = FindWindow(L"UIMenuWnd", nullptr);
    ASSERT_NE(hwnd, nullptr);
    SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); // what Qt's closing of a pop-up turns into
    ASSERT_TRUE(PumpUntil([hwnd] { return !IsWindow(hwnd); }));
    EXPECT_EQ(receiver.count, 0);
}

} // namespace
