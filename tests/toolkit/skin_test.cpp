// Skins: building the control tree, finding controls, notifications with their senders, option
// groups, edit keys, and skin texts drawn from the string store.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#include "tests/support/row_name.h"
#include "tests/toolkit/skin_wnd.h"
#include "toolkit/controls/button_ui.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/controls/edit_ui.h"
#include "toolkit/controls/option_ui.h"
#include "toolkit/core/multi_language_string_store.h"
#include "toolkit/qt/control_widget.h"

using namespace toolkit_test;

namespace {

// Builds a window from this skin for each fixture test and checks the control tree, the
// notifications and the Qt widgets behind the controls. SkinWnd records notifications in order of
// arrival; Click sends a real mouse click to a control's widget and pumps, and Of picks the
// records of one type. Parameterised suites put rows of cases on the same fixture, while a few
// tests write a further skin for what this one lacks. The last tests change controls from a work
// thread, where the widget follows only once the UI thread pumps, and destroy a window that still
// has calls waiting.
const char* const kSkin = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="420,320" caption="0,0,0,40" roundcorner="8,6" defaultbutton="ok" cancelbutton="cancel">
  <Font name="ignored"/>
  <VerticalLayout name="root" bkcolor="#FFFFFFFF">
    <HorizontalLayout name="caption_bar" height="40">
      <Label name="title" textid="9100" text="fallback" width="150"/>
      <Button name="cap_btn" text="X" width="40"/>
      <Option name="cap_opt" text="O" width="40"/>
      <Text name="cap_text" text="T" width="60"/>
      <Control name="cap_space"/>
    </HorizontalLayout>
    <HorizontalLayout name="options" height="30" childpadding="4">
      <Option name="o1" group="g" selected="true" text="1"/>
      <Option name="o2" group="g" text="2"/>
      <Option name="solo" text="s"/>
    </HorizontalLayout>
    <Edit name="edit" height="30" padding="4,2,4,2"/>
    <Edit name="chat_input" height="60" multiline="true" wantreturn="false" promptid="9101" prompttext="Type"/>
    <HorizontalLayout height="30">
      <Button name="ok" text="OK"/>
      <Button name="cancel" text="Cancel"/>
      <Button name="off" text="Off" enabled="false"/>
    </HorizontalLayout>
    <RichEdit name="log"/>
  </VerticalLayout>
</Window>)";

class SkinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir_ = UseTemporaryResources();
        WriteFile(dir_ / "test_skin.xml", kSkin);
        // The string store is shared by the whole process, so texts that an earlier test added
        // under 9100 or 9101 would otherwise show up in this window.
        multi_language_string_store::ClearForTesting();
        wnd_ = std::make_unique<SkinWnd>(L"test_skin.xml");
        // 200 by 100 differs from the skin's 420 by 320 on purpose of the size check: the tree
        // test expects the skin's size to win.
        ASSERT_NE(wnd_->Create(nullptr, L"skin", WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 100), nullptr);
        ASSERT_TRUE(PumpUntil([this] { return !wnd_->notifications.empty(); }));
    }
    void TearDown() override
    {
        // A test may have destroyed the window or let go of the object already, as the last one
        // does.
        if (wnd_ && IsWindow(*wnd_))
            DestroyWindow(*wnd_);
        Pump(std::chrono::milliseconds(1));
    }
    void Click(const wchar_t* name)
    {
        CControlUI* c = wnd_->Find(name);
        // A failed ASSERT leaves Click but not the test that called it, so the test goes on and
        // its own checks fail after this one.
        ASSERT_NE(c, nullptr);
        // The click goes to the widget and not to the control, so Qt itself holds it back from a
        // disabled button.
        QTest::mouseClick(toolkit::WidgetOf(*c), Qt::LeftButton);
        Pump(std::chrono::milliseconds(1));
    }
    std::vector<Notification> Of(const std::string& type)
    {
        // The records are copied, so a result does not grow with later notifications; tests call
        // again after each further action.
        std::vector<Notification> out;
        for (auto& n : wnd_->notifications)
            if (n.type == type)
                out.push_back(n);
        return out;
    }

    std::filesystem::path dir_;
    std::unique_ptr<SkinWnd> wnd_;
};

struct ControlClassCase
{
    const char* name;
    const wchar_t* control;
    const wchar_t* cls;
};

// SkinTest is already a gtest Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class SkinControlClassTest : public SkinTest, public ::testing::WithParamInterface<ControlClassCase>
{
};

TEST_P(SkinControlClassTest, IsFoundByNameWithItsClassAndManager)
{
    CControlUI* control = wnd_->Find(GetParam().control);
    ASSERT_NE(control, nullptr);
    // Compares the characters, since equal class names need not be the same pointer.
    EXPECT_STREQ(control->GetClass(), GetParam().cls);
    EXPECT_EQ(control->GetManager(), &wnd_->pm);
}

INSTANTIATE_TEST_SUITE_P(Skin, SkinControlClassTest,
                         ::testing::Values(ControlClassCase {"root", L"root", L"VerticalLayout"},
                                           ControlClassCase {"caption_bar", L"caption_bar", L"HorizontalLayout"},
                                           ControlClassCase {"title", L"title", L"Label"},
                                           ControlClassCase {"cap_btn", L"cap_btn", L"Button"},
                                           ControlClassCase {"cap_opt", L"cap_opt", L"Option"},
                                           ControlClassCase {"cap_text", L"cap_text", L"Text"},
                                           ControlClassCase {"cap_space", L"cap_space", L"Control"},
                                           ControlClassCase {"edit", L"edit", L"Edit"},
                                           ControlClassCase {"log", L"log", L"RichEdit"}),
                         ByRowName());

TEST_F(SkinTest, BuildsTheTreeWithTheSkinsNestingCaptionAndSize)
{
    // The root is the layout inside Window, although a Font element stands before it in the skin.
    EXPECT_EQ(wnd_->pm.GetRoot(), wnd_->Find(L"root"));
    EXPECT_EQ(wnd_->Find(L"Root"), nullptr); // names are exact
    EXPECT_EQ(wnd_->Find<CContainerUI>(L"options")->GetCount(), 3);
    // With three items the last index is 2; one past the end gives null.
    EXPECT_EQ(wnd_->Find<CContainerUI>(L"options")->GetItemAt(3), nullptr);
    EXPECT_EQ(wnd_->Find(L"o2")->GetParent(), wnd_->Find(L"options"));

    const RECT& caption = wnd_->pm.GetCaptionRect();
    // The caption's fourth number is its bottom edge.
    EXPECT_EQ(caption.bottom, 40);
    EXPECT_EQ(wnd_->pm.GetRoundCorner().cx, 8);
    EXPECT_EQ(wnd_->pm.GetRoundCorner().cy, 6);
    RECT client;
    GetClientRect(*wnd_, &client);
    EXPECT_EQ(client.right, 420); // the skin's size
    EXPECT_EQ(client.bottom, 320);
}

struct NamedControl
{
    const char* name;
    const wchar_t* control;
};

class SkinControlAtPointTest : public SkinTest, public ::testing::WithParamInterface<NamedControl>
{
};

TEST_P(SkinControlAtPointTest, IsFoundAtItsCentre)
{
    CControlUI* control = wnd_->Find(GetParam().control);
    ASSERT_NE(control, nullptr);
    RECT pos = control->GetPos();
    // A control without width has no inside, so the lookup at its centre could not find it; this
    // shows that the layout has run.
    ASSERT_GT(pos.right, pos.left);
    POINT centre {(pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2};
    // The containers around the control cover the same point, so equality shows that the innermost
    // control is returned.
    EXPECT_EQ(wnd_->pm.FindControl(centre), control);
}

INSTANTIATE_TEST_SUITE_P(Skin, SkinControlAtPointTest,
                         ::testing::Values(NamedControl {"cap_btn", L"cap_btn"}, NamedControl {"cap_text", L"cap_text"},
                                           NamedControl {"o2", L"o2"}, NamedControl {"edit", L"edit"},
                                           NamedControl {"log", L"log"}, NamedControl {"cap_space", L"cap_space"}),
                         ByRowName());

TEST_F(SkinTest, FindsNoControlOutsideTheWindow)
{
    // Both coordinates lie beyond the 420 by 320 client area.
    EXPECT_EQ(wnd_->pm.FindControl(POINT {1000, 1000}), nullptr);
}

struct UnreadableSkinCase
{
    const char* name;
    const wchar_t* skin;
};

class UnreadableSkinTest : public SkinTest, public ::testing::WithParamInterface<UnreadableSkinCase>
{
};

TEST_P(UnreadableSkinTest, GivesNoTreeAndSaysWhy)
{
    // Both files are written for every row, and the row picks the name to load. "missing.xml" is
    // never written, this one is cut off in the middle, and "empty.xml" is well-formed but holds
    // no control.
    WriteFile(dir_ / "broken.xml", "<Window><VerticalLayout>");
    WriteFile(dir_ / "empty.xml", "<Window size=\"10,10\"/>");
    CDialogBuilder builder;
    EXPECT_EQ(builder.Create(GetParam().skin), nullptr);
    // The null result alone does not tell the cases apart from a skin that was never loaded, so an
    // error text must come with it.
    EXPECT_FALSE(builder.GetLastError().IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Skin, UnreadableSkinTest,
                         ::testing::Values(UnreadableSkinCase {"missing_file", L"missing.xml"},
                                           UnreadableSkinCase {"unclosed_elements", L"broken.xml"},
                                           UnreadableSkinCase {"window_without_controls", L"empty.xml"},
                                           UnreadableSkinCase {"empty_name", L""}),
                         ByRowName());

TEST_F(SkinTest, ASkinGivenAsTextBuildsItsTree)
{
    CDialogBuilder builder;
    // The same Create that takes a file name elsewhere is given the skin's text here.
    CControlUI* fromText = builder.Create(L"<Window><Button name=\"b\"/></Window>");
    ASSERT_NE(fromText, nullptr);
    EXPECT_STREQ(fromText->GetClass(), L"Button");
    // The tree was never attached to a window, so the test has to delete it.
    delete fromText;
}

// Each container draws its own background and border under its items, and each item its own,
// however deep the nesting (a container's style is set before its items are made).
TEST(SkinColoursTest, NestedContainersAndTheirItemsShowTheSkinsColours)
{
    auto dir = UseTemporaryResources();
    WriteFile(dir / "colours.xml", R"(<Window size="200,120">
  <VerticalLayout name="outer" bkcolor="#FFFF0000">
    <HorizontalLayout name="band" height="60" inset="10,10,10,10" bkcolor="#FF00FF00">
      <Control name="inner" width="40" bkcolor="#FF0000FF"/>
      <Control name="bordered" width="40" bkcolor="#FFFFFF00" bordercolor="#FF000000" bordersize="2"/>
      <Control name="plain"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)");
    SkinWnd wnd(L"colours.xml");
    ASSERT_NE(wnd.Create(nullptr, L"colours", WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 120), nullptr);
    ASSERT_TRUE(PumpUntil([&wnd] { return !wnd.notifications.empty(); }));
    Pump(std::chrono::milliseconds(5));
    CControlUI* outer = wnd.Find(L"outer");
    ASSERT_NE(outer, nullptr);
    // grab() renders the widget together with its children, so the pixels show what lies on top,
    // in coordinates of the outer container.
    const QImage image = toolkit::WidgetOf(*outer)->grab().toImage();
    // name() gives "#rrggbb" without alpha, whereas the skin's colours start with an alpha byte.
    auto at = [&](int x, int y) { return image.pixelColor(x, y).name().toStdString(); };
    // The band (a lone fixed item) stands in the middle of the outer container: y 30 to 90.
    EXPECT_EQ(at(100, 10), "#ff0000") << "the outer container above the band";
    EXPECT_EQ(at(100, 110), "#ff0000") << "the outer container below the band";
    // The inset of 10 leaves the items y 40 to 80 and starts them at x 10: "inner" covers 10 to
    // 50, "bordered" 50 to 90 and "plain" the rest up to 190. So x 5 is still the band itself and
    // x 150 lies over "plain".
    EXPECT_EQ(at(5, 60), "#00ff00") << "the band's inset";
    EXPECT_EQ(at(150, 60), "#00ff00") << "the band under an item that draws nothing";
    EXPECT_EQ(at(30, 60), "#0000ff") << "an item inside the band";
    EXPECT_EQ(at(70, 60), "#ffff00") << "a bordered item inside";
    // The border is 2 wide and starts at x 50, so 51 is its inner pixel; x 70 above is well clear
    // of it.
    EXPECT_EQ(at(51, 60), "#000000") << "its border";
    DestroyWindow(wnd);
    Pump(std::chrono::milliseconds(1));
}

struct AlignmentCase
{
    const char* name;
    const wchar_t* control;
    Qt::Alignment expected;
};

class SkinAlignmentTest : public SkinTest, public ::testing::WithParamInterface<AlignmentCase>
{
};

TEST_P(SkinAlignmentTest, TextAlignmentFollowsTheSkin)
{
    // The skin separates the alignment words with a comma in one label and a bar in another; both
    // forms must be understood.
    WriteFile(dir_ / "align.xml", R"(<Window><VerticalLayout>
        <Label name="a" align="center,vcenter"/><Label name="b" align="right"/><Text name="c" align="left|bottom"/>
        <Label name="d"/></VerticalLayout></Window>)");
    SkinWnd aligned(L"align.xml");
    // The window is created without WS_VISIBLE: the alignment can be read from the widget without
    // showing it.
    ASSERT_NE(aligned.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 200, 200), nullptr);
    auto* label = qobject_cast<QLabel*>(toolkit::WidgetOf(*aligned.Find(GetParam().control)));
    // This is an EXPECT with an if and not an ASSERT, because an early return would skip
    // DestroyWindow for this second window, which TearDown does not know.
    EXPECT_NE(label, nullptr);
    if (label != nullptr) {
        EXPECT_EQ(label->alignment(), GetParam().expected);
    }
    DestroyWindow(aligned);
}

// Each direction has its own default: "right" alone is still centred vertically, and no align at
// all gives left and centred vertically.
INSTANTIATE_TEST_SUITE_P(
    Skin, SkinAlignmentTest,
    ::testing::Values(AlignmentCase {"centre_both_ways", L"a", Qt::AlignHCenter | Qt::AlignVCenter},
                      AlignmentCase {"right_centred_vertically", L"b", Qt::AlignRight | Qt::AlignVCenter},
                      AlignmentCase {"left_bottom", L"c", Qt::AlignLeft | Qt::AlignBottom},
                      AlignmentCase {"left_centred_when_unset", L"d", Qt::AlignLeft | Qt::AlignVCenter}),
    ByRowName());

TEST_F(SkinTest, WindowInitComesOnceFromTheRootAfterLayout)
{
    auto inits = Of("windowinit");
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0].sender, "root");
    // SetUp waited for any first notification, and this shows that it was the init and that
    // nothing came ahead of it.
    EXPECT_EQ(wnd_->notifications.front().type, "windowinit");
    // Gives a repeated init the chance to arrive before the count is taken again.
    Pump();
    EXPECT_EQ(Of("windowinit").size(), 1u);
}

TEST_F(SkinTest, ClicksNotifyWithTheirSender)
{
    Click(L"cap_btn");
    // Had this click come through, the list below would hold two entries.
    Click(L"off"); // disabled: nothing
    auto clicks = Of("click");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].sender, "cap_btn");
}

TEST_F(SkinTest, OptionsInAGroupAreExclusiveAndOnlyTheNewOneReportsTheChange)
{
    auto* o1 = wnd_->Find<COptionUI>(L"o1");
    auto* o2 = wnd_->Find<COptionUI>(L"o2");
    EXPECT_TRUE(o1->IsSelected());
    Click(L"o2");
    EXPECT_TRUE(o2->IsSelected());
    EXPECT_FALSE(o1->IsSelected());
    ASSERT_EQ(Of("click").size(), 1u);
    auto changes = Of("selectchanged");
    // Two options change state but one change is reported: "o1" loses its selection silently.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].sender, "o2");
    // The click comes before the change it causes.
    EXPECT_EQ(wnd_->notifications[wnd_->notifications.size() - 2].type, "click");

    Click(L"o2"); // already selected: a click, no change
    EXPECT_EQ(Of("selectchanged").size(), 1u);
    EXPECT_EQ(Of("click").size(), 2u);
}

TEST_F(SkinTest, AnOptionOutsideAGroupTogglesAndReportsBothWays)
{
    Click(L"solo");
    Click(L"solo");
    auto changes = Of("selectchanged");
    ASSERT_EQ(changes.size(), 2u);
    // wParam carries the new state, 1 for selected and 0 for cleared. The second click can clear
    // "solo" because it has no group; in a group a second click leaves the option selected.
    EXPECT_EQ(changes[0].wParam, 1u);
    EXPECT_EQ(changes[1].wParam, 0u);
    EXPECT_FALSE(wnd_->Find<COptionUI>(L"solo")->IsSelected());
}

TEST_F(SkinTest, EnterAndEscInAnEditNotifyAndClickTheDefaultAndCancelButtons)
{
    QWidget* edit = toolkit::WidgetOf(*wnd_->Find(L"edit"));
    edit->setFocus();
    QTest::keyClicks(edit, "12345678");
    EXPECT_EQ(Narrow(wnd_->Find(L"edit")->GetText()), "12345678");
    EXPECT_FALSE(Of("textchanged").empty());
    // The Window element names "ok" as default and "cancel" as cancel button, so each key gives
    // the edit's own notification and also a click on that button.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    auto returns = Of("return");
    ASSERT_EQ(returns.size(), 1u);
    EXPECT_EQ(returns[0].sender, "edit");
    ASSERT_EQ(Of("escape").size(), 1u);
    auto clicks = Of("click");
    // No mouse was used, so both clicks come from the two keys, in the order they were pressed.
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].sender, "ok");
    EXPECT_EQ(clicks[1].sender, "cancel");
}

TEST_F(SkinTest, AMultiLineEditSendsOnEnterAndMakesALineOnShiftEnter)
{
    QWidget* input = toolkit::WidgetOf(*wnd_->Find(L"chat_input"));
    input->setFocus();
    QTest::keyClicks(input, "hello");
    QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(input, "world");
    // With wantreturn="false" a plain Enter reports "return" and adds nothing to the text; the one
    // break in it comes from Shift+Enter.
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(Narrow(wnd_->Find(L"chat_input")->GetText()), "hello\nworld");
    auto returns = Of("return");
    ASSERT_EQ(returns.size(), 1u);
    EXPECT_EQ(returns[0].sender, "chat_input");
    EXPECT_TRUE(Of("click").empty()); // Enter was the edit's, not the default button's
}

TEST_F(SkinTest, SkinTextsComeFromTheStringStoreAndAreRedrawnAfterAReload)
{
    auto* title = qobject_cast<QLabel*>(toolkit::WidgetOf(*wnd_->Find(L"title")));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text().toStdString(), "fallback"); // the number has no text yet

    multi_language_string_store::Add(9100, L"Connect");
    // Adding a text changes the store alone. Here the root control asks for the redraw and further
    // down the manager does; both must reach the label.
    wnd_->pm.GetRoot()->NeedUpdate();
    Pump(std::chrono::milliseconds(1));
    EXPECT_EQ(title->text().toStdString(), "Connect");

    // A second Add under the same number replaces the first text, as a change of language does.
    multi_language_string_store::Add(9100, L"连接");
    // Until the update the old text stays on screen.
    EXPECT_EQ(title->text().toStdString(), "Connect");
    wnd_->pm.NeedUpdate();
    Pump(std::chrono::milliseconds(1));
    EXPECT_EQ(title->text(), QString::fromUtf8("连接"));
    EXPECT_EQ(Narrow(wnd_->Find(L"title")->GetText()), "连接");

    // An edit's hint follows the language too.
    auto* input = qobject_cast<QPlainTextEdit*>(toolkit::WidgetOf(*wnd_->Find(L"chat_input")));
    ASSERT_NE(input, nullptr);
    // The updates so far have left the hint alone, since 9101 has no text yet and prompttext
    // stands in.
    EXPECT_EQ(input->placeholderText().toStdString(), "Type");
    multi_language_string_store::Add(9101, L"输入消息");
    wnd_->pm.NeedUpdate();
    Pump(std::chrono::milliseconds(1));
    EXPECT_EQ(input->placeholderText(), QString::fromUtf8("输入消息"));

    // SetText replaces the message for good.
    wnd_->Find(L"title")->SetText(L"own text");
    // 9100 still has a text in the store, so without this further update the test would not notice
    // it coming back over the new one.
    wnd_->pm.NeedUpdate();
    Pump(std::chrono::milliseconds(1));
    EXPECT_EQ(title->text().toStdString(), "own text");
}

TEST_F(SkinTest, ControlsChangedFromAWorkThreadFollowOnTheUiThread)
{
    CControlUI* ok = wnd_->Find(L"ok");
    std::thread worker([ok] {
        ok->SetEnabled(false);
        ok->SetText(L"Busy");
    });
    worker.join();
    EXPECT_FALSE(ok->IsEnabled()); // the state is the control's at once
    // The widget belongs to the UI thread, so the change reaches it when the event loop is pumped
    // and not during the worker's call.
    ASSERT_TRUE(PumpUntil([ok] { return !toolkit::WidgetOf(*ok)->isEnabled(); }));
    EXPECT_EQ(qobject_cast<QPushButton*>(toolkit::WidgetOf(*ok))->text().toStdString(), "Busy");
    Click(L"ok");
    EXPECT_TRUE(Of("click").empty());
}

TEST_F(SkinTest, ADestroyedWindowDropsWhatWasStillPostedToItsControls)
{
    // A control the test posts its own call to, to see whether it ran or was dropped.
    auto* probe = new CControlUI;
    // The probe goes into the window's tree and is not deleted by the test; it has to go with the
    // window's other controls.
    ASSERT_TRUE(wnd_->Find<CContainerUI>(L"root")->Add(probe));
    CControlUI* ok = wnd_->Find(L"ok");
    // The use count shows who still holds the value: the posted call carries a copy, so the count
    // returns to 1 only when that call has been destroyed as well.
    auto held = std::make_shared<int>(0);
    std::atomic<bool> ran {false};
    std::thread worker([ok, probe, held, &ran] {
        ok->SetText(L"late");
        toolkit::RunOnUiThread(*probe, [held, &ran] { ran = true; });
    });
    // After the join both calls have been made and the worker no longer touches the controls,
    // which the next steps destroy.
    worker.join();
    // As a program's window does at its final message, the object goes with the window, and its
    // controls with it, before the posted calls come up.
    DestroyWindow(*wnd_);
    wnd_.reset();
    // A call that was still waiting would run now, so this must come after the reset and before
    // the checks.
    Pump();
    EXPECT_FALSE(ran) << "a call posted to a control of a destroyed window ran";
    EXPECT_EQ(held.use_count(), 1) << "the dropped call is still held somewhere";
}

} // namespace
