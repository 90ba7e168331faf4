// The keyboard's order through a window's controls, as both builds take it from the skin: the
// controls that take the focus in skin order, hidden and disabled ones left out, round at the ends.
// No window is needed: the order is the shared part (each backend's suite drives the keys).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/text_conversion.h"
#include "tests/support/row_name.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/controls/control_ui.h"
#include "toolkit/dialog_builder.h"
#include "toolkit/focus_order.h"
#include "toolkit/paint_manager_state.h"
#include "toolkit/paint_manager_ui.h"

namespace {

std::unique_ptr<CControlUI> Build(const std::wstring& skin)
{
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> root(builder.Create(skin.c_str()));
    if (root != nullptr)
        toolkit::SetManagerOfTree(root.get(), nullptr, nullptr);
    return root;
}

// By name anywhere in the tree, disabled and hidden controls too.
CControlUI* Find(CControlUI* root, const std::string& name)
{
    std::vector<CControlUI*> todo {root};
    while (!todo.empty()) {
        CControlUI* c = todo.back();
        todo.pop_back();
        if (Utf8FromWide(c->GetName().Str()) == name)
            return c;
        if (auto* container = dynamic_cast<CContainerUI*>(c))
            for (int i = 0; i < container->GetCount(); ++i)
                todo.push_back(container->GetItemAt(i));
    }
    return nullptr;
}

std::vector<std::string> Names(const std::vector<CControlUI*>& order)
{
    std::vector<std::string> names;
    names.reserve(order.size());
    for (CControlUI* c : order)
        names.push_back(Utf8FromWide(c->GetName().Str()));
    return names;
}

struct OrderCase
{
    const char* name;
    const wchar_t* skin;
    std::vector<std::string> order;
};

void PrintTo(const OrderCase& row, std::ostream* out)
{
    *out << row.name;
}

class FocusOrderOfSkin : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(FocusOrderOfSkin, ListsTheControlsThatTakeTheFocusInSkinOrder)
{
    const OrderCase& row = GetParam();
    const auto root = Build(row.skin);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Names(toolkit::FocusOrder(root.get())), row.order);
}

INSTANTIATE_TEST_SUITE_P(
    Skins, FocusOrderOfSkin,
    ::testing::Values(
        OrderCase {.name = "every kind that takes the focus, depth first",
                   .skin = L"<Window><VerticalLayout><Label name='l'/><HorizontalLayout><Button name='b'/>"
                           L"<Option name='o'/></HorizontalLayout><Edit name='e'/><RichEdit name='r'/>"
                           L"<Text name='t'/><Control name='c'/><Button name='last'/></VerticalLayout></Window>",
                   .order = {"b", "o", "e", "r", "last"}},
        OrderCase {.name = "disabled controls and everything in a hidden container are left out",
                   .skin = L"<Window><VerticalLayout><Button name='off' enabled='false'/>"
                           L"<HorizontalLayout visible='false'><Button name='inside'/></HorizontalLayout>"
                           L"<Button name='hidden' visible='false'/><Edit name='on'/></VerticalLayout></Window>",
                   .order = {"on"}},
        OrderCase {.name = "menu items in their order",
                   .skin = L"<Window><Menu><MenuElement name='m0'/><MenuElement name='m1'/></Menu></Window>",
                   .order = {"m0", "m1"}},
        OrderCase {.name = "a skin without such controls",
                   .skin = L"<Window><VerticalLayout><Label name='l'/></VerticalLayout></Window>",
                   .order = {}}));

TEST(FocusOrder, ComesRoundFromTheLastToTheFirstBothWays)
{
    const auto root = Build(L"<Window><VerticalLayout><Button name='a'/><Button name='b'/><Button name='c'/>"
                            L"</VerticalLayout></Window>");
    ASSERT_NE(root, nullptr);
    const std::vector<CControlUI*> order = toolkit::FocusOrder(root.get());
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(toolkit::NextInFocusOrder(order, order[0], true), order[1]);
    EXPECT_EQ(toolkit::NextInFocusOrder(order, order[2], true), order[0]);
    EXPECT_EQ(toolkit::NextInFocusOrder(order, order[0], false), order[2]);
    EXPECT_EQ(toolkit::NextInFocusOrder(order, nullptr, true), order[0]) << "from nowhere: the first";
    EXPECT_EQ(toolkit::NextInFocusOrder(order, nullptr, false), order[2]) << "and back: the last";
    EXPECT_EQ(toolkit::NextInFocusOrder({}, nullptr, true), nullptr);
}

TEST(FocusOrder, AFocusedButtonThatDisabledItselfKeepsItsPlaceSoTabGoesOnFromThere)
{
    const auto root = Build(L"<Window><VerticalLayout><Button name='a'/><Button name='b'/><Button name='c'/>"
                            L"</VerticalLayout></Window>");
    ASSERT_NE(root, nullptr);
    CControlUI* b = Find(root.get(), "b");
    ASSERT_NE(b, nullptr);
    b->SetEnabled(false);
    EXPECT_FALSE(toolkit::TakesFocus(*b));
    const std::vector<CControlUI*> order = toolkit::FocusOrder(root.get(), b);
    EXPECT_EQ(Names(order), (std::vector<std::string> {"a", "b", "c"}));
    EXPECT_EQ(toolkit::NextInFocusOrder(order, b, true)->GetName(), L"c");
    EXPECT_EQ(Names(toolkit::FocusOrder(root.get())), (std::vector<std::string> {"a", "c"}));
}

// The program's windows: what a technician reaches with Tab, in the order seen on screen.
struct ProgramCase
{
    const char* name;
    const wchar_t* skin;
    std::vector<std::string> enable; // started disabled; the program enables them as it goes
    std::vector<std::string> inOrder; // these, in this order (other controls may lie between)
};

void PrintTo(const ProgramCase& row, std::ostream* out)
{
    *out << row.name;
}

class FocusOrderOfProgramSkin : public ::testing::TestWithParam<ProgramCase>
{
protected:
    void SetUp() override
    {
        CPaintManagerUI::SetResourcePath((std::filesystem::path(RD_SOURCE_DIR) / "resource" / "").wstring().c_str());
    }
    void TearDown() override { CPaintManagerUI::SetResourcePath(L""); }
};

TEST_P(FocusOrderOfProgramSkin, ReachesEveryButtonInTheOrderOnScreen)
{
    const ProgramCase& row = GetParam();
    const auto root = Build(row.skin);
    ASSERT_NE(root, nullptr);
    for (const std::string& name : row.enable) {
        CControlUI* found = Find(root.get(), name);
        ASSERT_NE(found, nullptr) << name;
        found->SetEnabled(true);
    }
    const std::vector<std::string> names = Names(toolkit::FocusOrder(root.get()));
    auto at = names.begin();
    for (const std::string& name : row.inOrder) {
        at = std::find(at, names.end(), name);
        ASSERT_NE(at, names.end()) << name << " is not reached in order; the order is "
                                   << ::testing::PrintToString(names);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Skins, FocusOrderOfProgramSkin,
    ::testing::Values(ProgramCase {.name = "the main frame: its buttons, then the page options",
                                   .skin = L"skin.xml",
                                   .enable = {},
                                   .inOrder = {"menubtn", "minbtn", "closebtn", "dev_mngr", "chat_box", "upd_log"}},
                      ProgramCase {.name = "the session page: the log, then disconnect and connect",
                                   .skin = L"remote_info.xml",
                                   .enable = {"btn_disconnect", "btn_connect"},
                                   .inOrder = {"InfoBox", "btn_disconnect", "btn_connect"}},
                      ProgramCase {.name = "the chat page: the list, the message box, clear and send",
                                   .skin = L"chatbox.xml",
                                   .enable = {"btn_send"},
                                   .inOrder = {"msg_wnd", "msg_send", "btn_clear", "btn_send"}},
                      ProgramCase {.name = "the network-number dialog: the entry, then OK and Cancel",
                                   .skin = L"input_nwid_dlg.xml",
                                   .enable = {},
                                   .inOrder = {"nw_id", "btn_ok", "btn_cancel"}},
                      ProgramCase {.name = "the question: yes, then no",
                                   .skin = L"yes_no_messageboxdlg.xml",
                                   .enable = {},
                                   .inOrder = {"btn_yes", "btn_no"}},
                      ProgramCase {.name = "the language menu: English, then Chinese",
                                   .skin = L"menu_setting.xml",
                                   .enable = {},
                                   .inOrder = {"menu_english", "menu_chinese"}}),
    ByRowName());

} // namespace
