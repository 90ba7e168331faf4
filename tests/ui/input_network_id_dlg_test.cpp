// The network ID dialog on Qt's offscreen platform: the acceptance table of "btn_ok", the
// question for a rejected entry and both of its answers, cancel, and Enter and Esc in "nw_id".
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/toolkit_test_env.h"
#include "toolkit/core/multi_language_string_store.h"
#include "toolkit/qt/control_widget.h"
#include "toolkit/ui_lib.h"
#include "ui/input_network_id_dlg.h"

namespace {

// Shared by the fixture's dialog and the one with the real question, so both are created alike.
constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
const wchar_t* const kQuestion = L"Eight digits, please. Enter it again?";

// Each test gets a real dialog whose question is replaced by a stub: it records the text and
// returns answer_, so no modal loop runs inside a click. The closing handler adds to handedOver_,
// where an empty string means that no network was chosen and the number of entries shows how often
// the handler ran.
class InputNetworkIdDlgTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        CPaintManagerUI::SetInstance(nullptr);
        toolkit_test::UseProjectResources();
        // The dialog asks with message 32. A text set here lets the tests recognise it whatever
        // the language tables say.
        multi_language_string_store::Add(32, kQuestion);
    }

    void SetUp() override
    {
        // Deletes itself as its window goes; what it hands over is kept here.
        dialog_ = new CInputNetworkIdDlg([this](const CDuiString& entered) { handedOver_.push_back(entered.Str()); });
        // The stub reads answer_ only when the question is asked, so a test can set it, or change
        // it, at any time before the click.
        dialog_->askQuestion = [this](const CDuiString& question) {
            questions_.push_back(question.Str());
            return answer_;
        };
        hwnd_ = dialog_->Create(nullptr, L"InputNWIdDlg", kDialogStyle, 0, 0, 0, 640, 480);
        ASSERT_NE(hwnd_, nullptr);
        CPaintManagerUI::ProcessPendingMessages();
        entry_ = dialog_->GetPaintManager().FindControl(L"nw_id");
        ASSERT_NE(entry_, nullptr);
        ASSERT_STREQ(entry_->GetClass(), L"Edit");
    }

    void TearDown() override
    {
        // Most tests end with the dialog closed already. This is for those that leave it open or
        // fail on the way.
        if (IsWindow(hwnd_))
            DestroyWindow(hwnd_);
        CPaintManagerUI::ProcessPendingMessages();
    }

    // The click may close the dialog, which then deletes itself. After it, dialog_ and entry_ may
    // be used only if Closed() is false.
    void Click(const wchar_t* name)
    {
        auto* button = dynamic_cast<CButtonUI*>(dialog_->GetPaintManager().FindControl(name));
        ASSERT_NE(button, nullptr) << "no button in the skin";
        ASSERT_TRUE(button->Activate());
        CPaintManagerUI::ProcessPendingMessages();
    }

    // Asks through the handle, because the object may already have deleted itself.
    bool Closed() { return !IsWindow(hwnd_); }

    CInputNetworkIdDlg* dialog_ = nullptr;
    HWND hwnd_ = nullptr;
    CControlUI* entry_ = nullptr;
    UINT answer_ = IDNO;
    std::vector<std::wstring> questions_;
    std::vector<std::wstring> handedOver_; // one entry per closing handler call
};

struct EntryCase
{
    // Becomes part of the gtest name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const wchar_t* entry;
    bool accepted;
};

class InputNetworkIdEntryTest : public InputNetworkIdDlgTest, public ::testing::WithParamInterface<EntryCase>
{
};

TEST_P(InputNetworkIdEntryTest, OkAcceptsExactlyEightAsciiDigits)
{
    const EntryCase& c = GetParam();
    entry_->SetText(c.entry);
    answer_ = IDNO;
    Click(L"btn_ok");

    // Both outcomes close the dialog: an accepted entry at once, a rejected one because the stub
    // answers no. Only the question and the text handed over tell them apart.
    EXPECT_TRUE(Closed());
    if (c.accepted) {
        EXPECT_TRUE(questions_.empty());
        EXPECT_EQ(handedOver_, std::vector<std::wstring> {c.entry}) << "accepted unchanged";
    } else {
        EXPECT_EQ(questions_, std::vector<std::wstring> {kQuestion}) << "rejected with message 32";
        EXPECT_EQ(handedOver_, std::vector<std::wstring> {L""}) << "no network after the answer no";
    }
}

// The rejected rows rule out looser checks. A sign or a blank with seven digits is eight
// characters long and would pass a length test or a number parser, and the full-width and
// Arabic-Indic rows are eight digits to a Unicode-aware test. The row of zeros shows that the
// entry is kept as text, since a number would lose them.
const EntryCase kEntryCases[] = {
    {"eight_digits", L"12345678", true},
    {"eight_zeros", L"00000000", true},
    {"eight_nines", L"99999999", true},
    {"seven_digits", L"1234567", false},
    {"nine_digits", L"123456789", false},
    {"blank_and_seven", L" 1234567", false},
    {"seven_and_blank", L"1234567 ", false},
    {"seven_and_letter", L"1234567a", false},
    {"sign_and_seven", L"+1234567", false},
    {"empty", L"", false},
    {"network_id_16_hex", L"8056c2e21c000001", false},
    {"full_width_digits", L"\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17\uFF18", false},
    {"arabic_indic_digits", L"\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668", false},
};
INSTANTIATE_TEST_SUITE_P(Entries, InputNetworkIdEntryTest, ::testing::ValuesIn(kEntryCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(InputNetworkIdDlgTest, AnswerYesKeepsTheEntryForCorrection)
{
    entry_->SetText(L"1234567");
    answer_ = IDYES;
    Click(L"btn_ok");
    EXPECT_FALSE(Closed());
    EXPECT_EQ(entry_->GetText().Str(), L"1234567");
    // A rejected entry must not be stored, even though it stays visible for correction.
    EXPECT_TRUE(dialog_->enteredNetworkId.IsEmpty());

    entry_->SetText(L"12345678");
    Click(L"btn_ok");
    EXPECT_TRUE(Closed());
    EXPECT_EQ(handedOver_, std::vector<std::wstring> {L"12345678"});
    // Still the one question from the first attempt: the corrected entry was accepted without
    // another.
    EXPECT_EQ(questions_.size(), 1u);
}

TEST_F(InputNetworkIdDlgTest, QuestionEndedOtherwiseClosesWithoutNetwork)
{
    entry_->SetText(L"abc");
    // Neither yes nor no, as when the question ends without a button. Only yes keeps the dialog
    // open.
    answer_ = 0;
    Click(L"btn_ok");
    EXPECT_TRUE(Closed());
    EXPECT_EQ(handedOver_, std::vector<std::wstring> {L""});
}

TEST_F(InputNetworkIdDlgTest, CancelClosesWithoutNetworkWhateverTheEntry)
{
    // A valid entry, so that the empty result below can come only from the cancel.
    entry_->SetText(L"12345678");
    Click(L"btn_cancel");
    EXPECT_TRUE(Closed());
    EXPECT_EQ(handedOver_, std::vector<std::wstring> {L""});
    EXPECT_TRUE(questions_.empty());
}

TEST_F(InputNetworkIdDlgTest, EnterInTheEntryActsAsOk)
{
    entry_->SetText(L"87654321");
    QWidget* widget = toolkit::WidgetOf(*entry_);
    ASSERT_NE(widget, nullptr);
    QTest::keyClick(widget, Qt::Key_Return);
    CPaintManagerUI::ProcessPendingMessages();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(handedOver_, std::vector<std::wstring> {L"87654321"});
}

TEST_F(InputNetworkIdDlgTest, EscInTheEntryActsAsCancel)
{
    entry_->SetText(L"87654321");
    QWidget* widget = toolkit::WidgetOf(*entry_);
    ASSERT_NE(widget, nullptr);
    QTest::keyClick(widget, Qt::Key_Escape);
    CPaintManagerUI::ProcessPendingMessages();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(handedOver_, std::vector<std::wstring> {L""});
}

// The last number used is offered selected: Enter takes it, typing replaces it whole.
TEST_F(InputNetworkIdDlgTest, OfferedNumberIsSelectedSoThatEnterTakesItAndTypingReplacesIt)
{
    dialog_->OfferNetworkNumber(L"12345678");
    CPaintManagerUI::ProcessPendingMessages();
    auto* line = qobject_cast<QLineEdit*>(toolkit::WidgetOf(*entry_));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("12345678"));
    EXPECT_EQ(line->selectedText(), QStringLiteral("12345678")) << "the offered number is not selected";

    QTest::keyClicks(line, QStringLiteral("87654321"));
    EXPECT_EQ(entry_->GetText().Str(), L"87654321") << "typing did not replace the offered number";
    QTest::keyClick(line, Qt::Key_Return);
    CPaintManagerUI::ProcessPendingMessages();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(handedOver_, std::vector<std::wstring> {L"87654321"});
}

TEST_F(InputNetworkIdDlgTest, OfferedNumberIsTakenByEnter)
{
    dialog_->OfferNetworkNumber(L"12345678");
    CPaintManagerUI::ProcessPendingMessages();
    QTest::keyClick(toolkit::WidgetOf(*entry_), Qt::Key_Return);
    CPaintManagerUI::ProcessPendingMessages();
    EXPECT_EQ(handedOver_, std::vector<std::wstring> {L"12345678"});
}

TEST_F(InputNetworkIdDlgTest, NothingOfferedLeavesTheEntryEmpty)
{
    dialog_->OfferNetworkNumber(L"");
    CPaintManagerUI::ProcessPendingMessages();
    EXPECT_TRUE(entry_->GetText().IsEmpty());
}

// A quit message can end the modal loop with the dialog open; its creator then destroys it.
TEST_F(InputNetworkIdDlgTest, DestroyedFromOutsideItHandsOverOnceAndGoes)
{
    // Valid but never confirmed, so it must not be handed over when the window goes.
    entry_->SetText(L"12345678");
    DestroyWindow(hwnd_);
    CPaintManagerUI::ProcessPendingMessages();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(handedOver_, std::vector<std::wstring> {L""}) << "nothing was accepted";
}

// The real question dialog, answered through its window: its close code is the answer.
struct QuestionCase
{
    const char* name;
    // Sent as the WPARAM of WM_CLOSE, which the question returns to the dialog as its answer.
    UINT closeCode;
    bool dialogStaysOpen;
};

class InputNetworkIdQuestionTest : public InputNetworkIdDlgTest, public ::testing::WithParamInterface<QuestionCase>
{
};

TEST_P(InputNetworkIdQuestionTest, TheYesNoDialogAnswers)
{
    const QuestionCase& c = GetParam();
    // A dialog with its own question, beside the fixture's.
    std::vector<std::wstring> handedOver;
    // Its askQuestion is left as constructed, so the real question window opens. Like the
    // fixture's dialog it deletes itself, and so it is never deleted here.
    auto* real = new CInputNetworkIdDlg([&](const CDuiString& entered) { handedOver.push_back(entered.Str()); });
    HWND hwnd = real->Create(nullptr, L"InputNWIdDlg", kDialogStyle, 0, 0, 0, 640, 480);
    ASSERT_NE(hwnd, nullptr);
    CPaintManagerUI::ProcessPendingMessages();
    real->GetPaintManager().FindControl(L"nw_id")->SetText(L"1234");

    // The question runs modally inside the click; answer it from the loop it runs.
    bool asked = false;
    QTimer answerer;
    int attempts = 0;
    // Activate below does not return until the question is answered, so the answer has to come
    // from a timer running in the question's own loop. It looks every 20 ms and gives up after 151
    // misses, about three seconds.
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        HWND question = FindWindow(L"UIYesNoMessageBoxDlg", L"BusyBoxDlg");
        if (question != nullptr) {
            asked = true;
            // Posted rather than sent, so the question closes from its own loop after this
            // callback has returned.
            PostMessage(question, WM_CLOSE, c.closeCode, 0);
            answerer.stop();
        } else if (++attempts > 150) {
            answerer.stop();
        }
    });
    answerer.start(20);
    auto* ok = dynamic_cast<CButtonUI*>(real->GetPaintManager().FindControl(L"btn_ok"));
    ASSERT_NE(ok, nullptr);
    ok->Activate();
    CPaintManagerUI::ProcessPendingMessages();

    EXPECT_TRUE(asked) << "no question window";
    EXPECT_EQ(IsWindow(hwnd) != FALSE, c.dialogStaysOpen);
    // After yes the handler has not run yet; after no it has run once.
    EXPECT_EQ(handedOver.size(), c.dialogStaysOpen ? 0u : 1u);
    if (IsWindow(hwnd))
        DestroyWindow(hwnd);
    CPaintManagerUI::ProcessPendingMessages();
    // In the yes case the DestroyWindow above brings the one empty result, in the no case the
    // answer already did. Either way the handler has run exactly once.
    EXPECT_EQ(handedOver, std::vector<std::wstring> {L""});
}

const QuestionCase kQuestionCases[] = {
    {"yes_keeps_the_dialog", IDYES, true},
    {"no_closes_it", IDNO, false},
};
INSTANTIATE_TEST_SUITE_P(Question, InputNetworkIdQuestionTest, ::testing::ValuesIn(kQuestionCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
