// Which control Alt and a letter click, as both builds take it (each backend's keyboard suite
// drives the keys): disabled and hidden controls do not answer, "&&" is no key, Chinese texts
// answer to their bracketed letter. And the program's own texts: in each language, every button,
// option and menu item of a window has a key of its own, the main frame's counted with each page's.
// No window is needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/message_table.h"
#include "platform/text_conversion.h"
#include "toolkit/controls/button_ui.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/core/control_state.h"
#include "toolkit/core/multi_language_string_store.h"
#include "toolkit/dialog_builder.h"
#include "toolkit/mnemonic_target.h"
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

std::vector<CButtonUI*> Buttons(CControlUI* root)
{
    std::vector<CButtonUI*> buttons;
    std::vector<CControlUI*> todo {root};
    while (!todo.empty()) {
        CControlUI* c = todo.back();
        todo.pop_back();
        if (auto* button = dynamic_cast<CButtonUI*>(c))
            buttons.push_back(button);
        if (auto* container = dynamic_cast<CContainerUI*>(c))
            for (int i = container->GetCount() - 1; i >= 0; --i)
                todo.push_back(container->GetItemAt(i));
    }
    return buttons;
}

struct TargetCase
{
    const char* name;
    const wchar_t* controls; // inside <Window><VerticalLayout>
    wchar_t typed;
    const char* clicked; // "" when none answers
};

class MnemonicTargetOfSkin : public ::testing::TestWithParam<TargetCase>
{
protected:
    void SetUp() override { multi_language_string_store::Add(9400, L"连接(&C)"); }
};

TEST_P(MnemonicTargetOfSkin, TheFirstShownEnabledControlWithTheKeyAnswers)
{
    const TargetCase& row = GetParam();
    const auto root = Build(std::wstring(L"<Window><VerticalLayout>") + row.controls + L"</VerticalLayout></Window>");
    ASSERT_NE(root, nullptr);
    CButtonUI* target = toolkit::MnemonicTarget(root.get(), row.typed);
    EXPECT_EQ(target != nullptr ? Utf8FromWide(target->GetName().Str()) : std::string(), row.clicked);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MnemonicTargetOfSkin,
    ::testing::Values(
        TargetCase {.name = "a_button",
                    .controls = L"<Button name='a' text='&amp;Apply'/><Button name='b' text='&amp;Back'/>",
                    .typed = L'b',
                    .clicked = "b"},
        TargetCase {.name = "a_menu_item",
                    .controls = L"<Menu><MenuElement name='m0' text='&amp;English'/><MenuElement name='m1' "
                                L"text='中文(&amp;C)'/></Menu>",
                    .typed = L'C',
                    .clicked = "m1"},
        TargetCase {.name = "an_option",
                    .controls = L"<Option name='o' group='g' text='C&amp;hat'/>",
                    .typed = L'h',
                    .clicked = "o"},
        TargetCase {.name = "a_disabled_one_does_not_answer",
                    .controls = L"<Button name='off' enabled='false' text='&amp;Off'/>",
                    .typed = L'o',
                    .clicked = ""},
        TargetCase {.name = "a_disabled_one_leaves_the_key_to_the_next",
                    .controls = L"<Button name='off' enabled='false' text='&amp;Cancel'/><Button name='on' "
                                L"text='&amp;Connect'/>",
                    .typed = L'c',
                    .clicked = "on"},
        TargetCase {.name = "inside_a_hidden_container_none_answers",
                    .controls
                    = L"<HorizontalLayout visible='false'><Button name='in' text='&amp;Inside'/></HorizontalLayout>",
                    .typed = L'i',
                    .clicked = ""},
        TargetCase {.name = "a_literal_ampersand_is_no_key",
                    .controls = L"<Button name='tj' text='Tom &amp;&amp; Jerry'/>",
                    .typed = L'j',
                    .clicked = ""},
        TargetCase {.name = "chinese_text_from_the_message_table",
                    .controls = L"<Button name='zh' textid='9400'/>",
                    .typed = L'c',
                    .clicked = "zh"},
        TargetCase {.name = "a_label_is_no_target",
                    .controls = L"<Label name='l' textid='9400'/>",
                    .typed = L'c',
                    .clicked = ""},
        TargetCase {.name = "another_letter",
                    .controls = L"<Button name='a' text='&amp;Apply'/>",
                    .typed = L'x',
                    .clicked = ""}),
    [](const ::testing::TestParamInfo<TargetCase>& row) { return std::string(row.param.name); });

// The program's windows, each with what shows beside it (the main frame and one of its pages).
struct WindowCase
{
    const char* name;
    std::vector<const wchar_t*> skins;
};

class ProgramMnemonics : public ::testing::TestWithParam<WindowCase>
{
protected:
    void SetUp() override
    {
        CPaintManagerUI::SetResourcePath((std::filesystem::path(RD_SOURCE_DIR) / "resource" / "").wstring().c_str());
    }
    void TearDown() override { CPaintManagerUI::SetResourcePath(L""); }
};

TEST_P(ProgramMnemonics, EveryButtonHasAKeyOfItsOwnInBothLanguages)
{
    const std::wstring messages = (std::filesystem::path(RD_SOURCE_DIR) / "resource" / "messages.xml").wstring();
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language == 1 ? "Chinese" : "English");
        ASSERT_TRUE(LoadMessageTableFromFile(messages, language));
        std::map<wchar_t, std::string> keys;
        std::vector<std::unique_ptr<CControlUI>> roots;
        for (const wchar_t* skin : GetParam().skins) {
            roots.push_back(Build(skin));
            ASSERT_NE(roots.back(), nullptr) << Utf8FromWide(skin);
            for (CButtonUI* button : Buttons(roots.back().get())) {
                const std::string name = Utf8FromWide(button->GetName().Str());
                const toolkit::MnemonicText caption = button->State().Caption();
                // The caption buttons show a symbol; Alt+F4 and Alt+Space are the system's keys.
                if (name == "minbtn" || name == "closebtn") {
                    EXPECT_EQ(caption.key, 0) << name;
                    continue;
                }
                ASSERT_NE(caption.key, 0) << name << " has no key: \"" << Utf8FromWide(caption.shown) << "\"";
                const auto [at, fresh] = keys.emplace(caption.key, name);
                EXPECT_TRUE(fresh) << name << " and " << at->second << " share Alt+" << static_cast<char>(caption.key);
                // Screen readers hear the words alone.
                EXPECT_EQ(caption.name.find(L'&'), std::wstring::npos) << name;
                EXPECT_EQ(caption.name.find(std::wstring(L"(") + caption.key + L")"), std::wstring::npos) << name;
            }
        }
    }
    multi_language_string_store::ClearForTesting();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ProgramMnemonics,
    ::testing::Values(WindowCase {.name = "main_frame_with_the_session_page",
                                  .skins = {L"skin.xml", L"remote_info.xml"}},
                      WindowCase {.name = "main_frame_with_the_chat_page", .skins = {L"skin.xml", L"chatbox.xml"}},
                      WindowCase {.name = "language_menu", .skins = {L"menu_setting.xml"}},
                      WindowCase {.name = "network_number_dialog", .skins = {L"input_nwid_dlg.xml"}},
                      WindowCase {.name = "message_dialog", .skins = {L"messageboxdlg.xml"}},
                      WindowCase {.name = "question_dialog", .skins = {L"yes_no_messageboxdlg.xml"}}),
    [](const ::testing::TestParamInfo<WindowCase>& row) { return std::string(row.param.name); });

} // namespace
