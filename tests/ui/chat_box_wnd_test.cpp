// The chat page on Qt's offscreen platform: what a send and a clear do to the input, the send
// queue, sendEvent and the message list, and the colours of own and received lines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "chat/chat_datagram.h"
#include "platform/synch.h"
#include "tests/support/toolkit_test_env.h"
#include "toolkit/qt/control_widget.h"
#include "toolkit/ui_lib.h"
#include "ui/chat_box_wnd.h"

namespace {

// Runs the chat page in a window and checks it from outside, through its controls, its send queue
// and event, and its message list. The page is created without its transport thread, so what it
// queues stays there to be counted and compared. The cases play the transport themselves: they
// call the page from a second thread, join it, and then let the UI loop handle what was posted,
// and the checks depend on that order. The controls are looked up once by name and shared as plain
// pointers, which hold only as long as the window does.
class ChatBoxWndTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The instance and the resource folder are static settings of the toolkit, so they are
        // made once, before the first window is created.
        CPaintManagerUI::SetInstance(nullptr);
        toolkit_test::UseProjectResources();
    }

    void SetUp() override
    {
        // Without the transport thread, the channel stays exactly as the window leaves it.
        chat_ = new CChatBoxWnd(false);
        hwnd_ = chat_->Create(nullptr, L"chat", WS_POPUP | WS_VISIBLE, 0, 0, 0, 797, 565);
        ASSERT_NE(hwnd_, nullptr);
        CPaintManagerUI::ProcessPendingMessages();
        // The cases send through this button, so it is enabled for them here; the case about a
        // disabled button turns it off again.
        chat_->SetSendButtonEnabled(true);
        CPaintManagerUI::ProcessPendingMessages();
        input_ = chat_->GetPaintManager().FindControl(L"msg_send");
        list_ = dynamic_cast<CRichEditUI*>(chat_->GetPaintManager().FindControl(L"msg_wnd"));
        send_ = dynamic_cast<CButtonUI*>(chat_->GetPaintManager().FindControl(L"btn_send"));
        clear_ = dynamic_cast<CButtonUI*>(chat_->GetPaintManager().FindControl(L"btn_clear"));
        ASSERT_NE(input_, nullptr);
        ASSERT_NE(list_, nullptr);
        ASSERT_NE(send_, nullptr);
        ASSERT_NE(clear_, nullptr);
    }

    void TearDown() override
    {
        // A case may have destroyed the window itself. The object is then gone too, so the handle
        // is asked and not chat_.
        if (IsWindow(hwnd_))
            DestroyWindow(hwnd_); // the window deletes itself
        CPaintManagerUI::ProcessPendingMessages();
    }

    void Click(CButtonUI* button)
    {
        // A refused press is a fatal failure, but the assert leaves just this helper: the calling
        // case goes on with its next line.
        ASSERT_TRUE(button->Activate());
        CPaintManagerUI::ProcessPendingMessages();
    }

    size_t QueuedDatagrams()
    {
        // The size is read under the channel's mutex, which is held until the return value has
        // been made.
        std::lock_guard<std::mutex> lock(chat_->Channel().sendQueueMutex);
        return chat_->Channel().sendQueue.size();
    }

    // A timeout of 0 only polls. The event resets itself, so a true answer uses up the signal and
    // the next call gives false until something is sent again.
    bool SendEventSignalled() { return WaitForSingleObject(chat_->Channel().sendEvent, 0) == WAIT_OBJECT_0; }

    COLORREF ColourAt(long position)
    {
        // Besides giving the colour, each call checks that the character is neither underlined nor
        // a link. A position counts characters of the list's text, with a line end as one.
        CHARFORMAT2W cf;
        EXPECT_TRUE(list_->GetCharFormatAt(position, cf));
        EXPECT_EQ(cf.dwEffects & (CFE_UNDERLINE | CFE_LINK), 0u) << "at " << position;
        return cf.crTextColor;
    }

    // Not owned: the object deletes itself with its window. After DestroyWindow, neither this
    // pointer nor the controls below may be used.
    CChatBoxWnd* chat_ = nullptr;
    HWND hwnd_ = nullptr;
    CControlUI* input_ = nullptr;
    CRichEditUI* list_ = nullptr;
    CButtonUI* send_ = nullptr;
    CButtonUI* clear_ = nullptr;
};

// The transport reports whom it talks to from its own thread: the page names that interface, and
// what the user sends is labelled from the same report; after a stop it names nobody.
TEST_F(ChatBoxWndTest, ThePageSaysWhomTheChatTalksTo)
{
    CControlUI* peer = chat_->GetPaintManager().FindControl(L"chat_peer");
    ASSERT_NE(peer, nullptr);
    // The wording for no peer is taken from the page itself and compared again after the stop, so
    // the case does not depend on the text of any language.
    const std::wstring nobody = peer->GetText().Str();
    EXPECT_EQ(nobody.find(L"10.147.17.21"), std::wstring::npos);

    std::thread transport([this] {
        chat_->ChatStarted({.nodeAddress = "4f2a91c3d7",
                            .localAddress = "10.147.17.5",
                            .peerAddress = "10.147.17.21",
                            .peerLabel = "VCI-\xe4\xba\x8c"});
    });
    // The UI thread handles no messages during the join, so the report has to return without
    // waiting for it. What the page shows changes in the pump that follows.
    transport.join();
    CPaintManagerUI::ProcessPendingMessages();
    // The label arrives as UTF-8: its bytes e4 ba 8c are the one character U+4E8C, shown here
    // before the address in brackets.
    EXPECT_NE(peer->GetText().Str().find(L"VCI-\u4e8c (10.147.17.21)"), std::wstring::npos) << peer->GetText().Str();
    input_->SetText(L"hi");
    Click(send_);
    EXPECT_EQ(list_->GetText().Str(), L"4f2a91c3d7:\nhi\n");

    std::thread stopped([this] { chat_->ChatStopped(); });
    stopped.join();
    CPaintManagerUI::ProcessPendingMessages();
    EXPECT_EQ(peer->GetText().Str(), nobody);
}

TEST_F(ChatBoxWndTest, EmptySendSendsAndShowsNothing)
{
    // A chat with an address is started first, so the missing datagram is due to the empty input
    // and not to a missing sender.
    chat_->ChatStarted({.nodeAddress = "4f2a91c3d7"});
    input_->SetText(L"");
    Click(send_);
    EXPECT_EQ(QueuedDatagrams(), 0u);
    EXPECT_FALSE(SendEventSignalled());
    EXPECT_EQ(list_->GetTextLength(), 0);
    EXPECT_TRUE(input_->GetText().IsEmpty());
}

TEST_F(ChatBoxWndTest, SendQueuesOneDatagramAndShowsTheOwnLine)
{
    chat_->ChatStarted({.nodeAddress = "4f2a91c3d7"});
    input_->SetText(L"hello vehicle");
    Click(send_);

    EXPECT_TRUE(input_->GetText().IsEmpty());
    ASSERT_EQ(QueuedDatagrams(), 1u);
    // The expected datagram comes from the same builder the chat code provides, so this checks
    // which sender and text were used, not the layout of the bytes.
    EXPECT_EQ(chat_->Channel().sendQueue.front(), BuildChatDatagram(u"4f2a91c3d7", u"hello vehicle"));
    EXPECT_TRUE(SendEventSignalled());
    EXPECT_FALSE(SendEventSignalled()) << "auto reset: the transport takes the signal once";

    EXPECT_EQ(list_->GetText().Str(), L"4f2a91c3d7:\nhello vehicle\n");
    EXPECT_EQ(ColourAt(0), CChatBoxWnd::kOwnColour);
    EXPECT_EQ(ColourAt(list_->GetTextLength() - 1), CChatBoxWnd::kOwnColour);
}

TEST_F(ChatBoxWndTest, ClearEmptiesTheInputAndLeavesTheList)
{
    chat_->AppendChatText(L"vci:\n", false);
    chat_->AppendChatText(L"ready\n", false);
    std::wstring before = list_->GetText().Str();
    input_->SetText(L"a draft");
    Click(clear_);
    EXPECT_TRUE(input_->GetText().IsEmpty());
    EXPECT_EQ(list_->GetText().Str(), before);
    EXPECT_EQ(QueuedDatagrams(), 0u);
    EXPECT_FALSE(SendEventSignalled());
}

TEST_F(ChatBoxWndTest, EmptyNodeAddressSendsTheOwnAddressAsTheLabel)
{
    // A sender record without units makes every receiver stop: the chat's own address stands in.
    chat_->ChatStarted({.localAddress = "10.147.17.5"});
    input_->SetText(L"hi");
    Click(send_);
    ASSERT_EQ(QueuedDatagrams(), 1u);
    EXPECT_EQ(chat_->Channel().sendQueue.front(), BuildChatDatagram(u"10.147.17.5", u"hi"));
    EXPECT_EQ(list_->GetText().Str(), L"10.147.17.5:\nhi\n");
}

TEST_F(ChatBoxWndTest, AMessageThatCouldNotBeSentIsMarkedUnderItInTheErrorColour)
{
    chat_->ChatStarted({.nodeAddress = "4f2a91c3d7"});
    input_->SetText(L"hello vehicle");
    Click(send_);
    // The length so far divides the user's own message from whatever is added after it.
    const long marked = list_->GetTextLength();
    // The transport reports from its own thread.
    std::thread transport([this] { chat_->ReportSendFailure(L"hello vehicle"); });
    transport.join();
    // Ends as soon as the list grows, and after 50 turns at the latest. If nothing arrives, the
    // assert below fails instead of the case hanging.
    for (int turn = 0; turn < 50 && list_->GetTextLength() == marked; ++turn)
        CPaintManagerUI::ProcessPendingMessages();
    const std::wstring text = list_->GetText().Str();
    ASSERT_GT(text.size(), static_cast<size_t>(marked));
    const std::wstring failure = text.substr(static_cast<size_t>(marked));
    EXPECT_NE(failure.find(L"hello vehicle\n"), std::wstring::npos) << "the line names the message";
    EXPECT_EQ(ColourAt(marked + 1), CChatBoxWnd::kErrorColour);
    EXPECT_EQ(ColourAt(list_->GetTextLength() - 1), CChatBoxWnd::kErrorColour);
    EXPECT_EQ(ColourAt(0), CChatBoxWnd::kOwnColour) << "the message itself keeps its colour";
}

TEST_F(ChatBoxWndTest, AFailureLineQuotesOnlyTheBeginningOfALongMessage)
{
    // Called on the UI thread, where the line is in the list at once, without a pump. The input
    // holds both things that must not get through: 300 characters in a row and a line end.
    chat_->ReportSendFailure(std::wstring(300, L'x') + L"\nsecond line");
    const std::wstring text = list_->GetText().Str();
    EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 1) << "one line";
    // Finding 40 characters with the ellipsis and not finding 41 in a row fixes the length of the
    // quote exactly.
    EXPECT_NE(text.find(std::wstring(40, L'x') + L"\x2026\n"), std::wstring::npos);
    EXPECT_EQ(text.find(std::wstring(41, L'x')), std::wstring::npos);
}

TEST_F(ChatBoxWndTest, LinesKeepTheirColoursAsMoreIsAppended)
{
    chat_->ChatStarted({.nodeAddress = "4f2a91c3d7"});
    input_->SetText(L"one");
    Click(send_);
    long peerStart = list_->GetTextLength();
    // Received lines come from the transport thread.
    std::thread transport([this] {
        chat_->AppendChatText(L"vci:\n", false);
        chat_->AppendChatText(L"two\n", false);
    });
    transport.join();
    // No message is handled between the join and this send, so the received lines may still be
    // waiting when the own line is made. The expected text has them first all the same.
    input_->SetText(L"three");
    Click(send_);
    CPaintManagerUI::ProcessPendingMessages();

    EXPECT_EQ(list_->GetText().Str(), L"4f2a91c3d7:\none\nvci:\ntwo\n4f2a91c3d7:\nthree\n");
    EXPECT_EQ(ColourAt(0), CChatBoxWnd::kOwnColour);
    EXPECT_EQ(ColourAt(peerStart), CChatBoxWnd::kPeerColour);
    // The first message takes 16 characters, and the peer's two lines take positions 16 to 24.
    // Adding 8 therefore gives the line end of "two", the last character in the peer's colour.
    EXPECT_EQ(ColourAt(peerStart + 8), CChatBoxWnd::kPeerColour);
    EXPECT_EQ(ColourAt(list_->GetTextLength() - 2), CChatBoxWnd::kOwnColour);
}

TEST_F(ChatBoxWndTest, ReceivedLinesArePostedToTheUiThread)
{
    std::thread transport([this] {
        chat_->AppendChatText(L"vci:\n", false);
        chat_->AppendChatText(L"engine off\n", false);
    });
    transport.join();
    // Nothing has been pumped since the thread ran, so text found here could only have been added
    // by that thread.
    EXPECT_EQ(list_->GetTextLength(), 0) << "appended on the transport thread itself";
    // The posted message is in the UI thread's queue; on a loaded machine one turn of the loop may
    // not reach it yet, so give the loop a bounded time.
    toolkit_test::PumpUntil([this] { return list_->GetTextLength() != 0; }, std::chrono::milliseconds(2000));
    EXPECT_EQ(list_->GetText().Str(), L"vci:\nengine off\n");
    EXPECT_EQ(ColourAt(0), CChatBoxWnd::kPeerColour);
}

// Received messages from the transport's thread, as the flood test sends them.
void ReceiveMessages(CChatBoxWnd* chat, int first, int count)
{
    // Each message is two appends, a label line and a text line, so count messages leave 2 * count
    // lines waiting. They are numbered from first to first + count - 1, and none is drawn by this
    // helper.
    std::thread transport([=] {
        for (int i = first; i < first + count; ++i) {
            chat->AppendChatText(L"vci:\n", false);
            chat->AppendChatText(L"flood " + std::to_wstring(i) + L"\n", false);
        }
    });
    transport.join();
}

TEST_F(ChatBoxWndTest, TheListKeepsTheNewestMessagesAndSaysOlderOnesWereTakenOut)
{
    // Past kMaxEntries + kTrimEntries appends (two a message): one trim.
    constexpr int kMessages = static_cast<int>(CChatBoxWnd::kMaxEntries + CChatBoxWnd::kTrimEntries) / 2 + 100;
    const std::wstring lastLine = L"flood " + std::to_wstring(kMessages) + L"\n";
    ReceiveMessages(chat_, 1, kMessages);
    // Waits for the newest line and not for a length, because trimming makes the list shorter
    // while lines are still being added. The number of turns is limited, so a lost line ends in a
    // failed check.
    for (int turn = 0; turn < 200 && list_->GetText().Str().find(lastLine) == std::wstring::npos; ++turn) {
        CPaintManagerUI::ProcessPendingMessages();
        QTest::qWait(5);
    }
    const std::wstring text = list_->GetText().Str();
    const size_t firstShown = text.find(L"vci:\nflood ");
    ASSERT_NE(firstShown, std::wstring::npos);
    EXPECT_GT(firstShown, 0u) << "a note stands before the messages";
    EXPECT_EQ(ColourAt(0), CChatBoxWnd::kNoteColour);
    // The line end in the pattern keeps "flood 10" from passing for "flood 1".
    EXPECT_EQ(text.find(L"flood 1\n"), std::wstring::npos) << "the oldest went";
    // Skips the 11 characters of "vci:\nflood " to the number of the oldest message still shown;
    // stoi stops at the line end behind it.
    const int first = std::stoi(text.substr(firstShown + 11));
    // Two entries make a message, so kMaxEntries entries are half as many messages. The + 1 makes
    // the bound inclusive: of 10 messages with the last 4 kept, the first shown may be number 7 at
    // most.
    EXPECT_LE(first, kMessages - static_cast<int>(CChatBoxWnd::kMaxEntries / 2) + 1)
        << "at least the last kMaxEntries / 2 stay";
    // What stays is whole and in order: every message as its label line and its text line.
    size_t at = firstShown;
    for (int i = first; i <= kMessages; ++i) {
        const std::wstring expected = L"vci:\nflood " + std::to_wstring(i) + L"\n";
        ASSERT_EQ(text.compare(at, expected.size(), expected), 0) << "message " << i;
        at += expected.size();
    }
    // The walk ends exactly at the end of the text, so nothing follows the last message.
    EXPECT_EQ(at, text.size());
    EXPECT_EQ(ColourAt(list_->GetTextLength() - 1), CChatBoxWnd::kPeerColour);
    // The widget shows what the list holds.
    EXPECT_EQ(dynamic_cast<QPlainTextEdit*>(toolkit::WidgetOf(*list_))->toPlainText().toStdWString(), text);

    // A second flood trims again behind the note, which stays alone at the top.
    constexpr int kMore = static_cast<int>(CChatBoxWnd::kMaxEntries);
    // Numbering goes on from the first flood, so this line cannot be in the list already.
    const std::wstring newest = L"flood " + std::to_wstring(kMessages + kMore) + L"\n";
    ReceiveMessages(chat_, kMessages + 1, kMore);
    for (int turn = 0; turn < 200 && list_->GetText().Str().find(newest) == std::wstring::npos; ++turn) {
        CPaintManagerUI::ProcessPendingMessages();
        QTest::qWait(5);
    }
    const std::wstring again = list_->GetText().Str();
    // The part before the first message is unchanged: the second trim neither adds another note
    // nor rewords this one.
    EXPECT_EQ(again.substr(0, firstShown), text.substr(0, firstShown));
    EXPECT_EQ(again.find(L"vci:\nflood "), firstShown);
    EXPECT_NE(again.find(newest), std::wstring::npos);
}

TEST_F(ChatBoxWndTest, TheWindowIsBackedUpOnlyWhileTooManyLinesWait)
{
    EXPECT_FALSE(chat_->IsBackedUp());
    // Two lines a message bring the waiting lines to about kMaxPendingLines, which must already
    // count as backed up.
    ReceiveMessages(chat_, 1, static_cast<int>(CChatBoxWnd::kMaxPendingLines / 2));
    EXPECT_TRUE(chat_->IsBackedUp()) << "nothing was drawn yet";
    for (int turn = 0; turn < 200 && chat_->IsBackedUp(); ++turn)
        CPaintManagerUI::ProcessPendingMessages();
    EXPECT_FALSE(chat_->IsBackedUp());
}

TEST_F(ChatBoxWndTest, DroppedMessagesAreSaidInTheErrorColour)
{
    chat_->ReportDroppedMessages(1234);
    const std::wstring text = list_->GetText().Str();
    // A search from the end that may start no later than 0 can match only at the beginning, so
    // this tests the prefix.
    EXPECT_EQ(text.rfind(L"1234 ", 0), 0u) << "the count comes first";
    EXPECT_EQ(ColourAt(0), CChatBoxWnd::kErrorColour);
}

TEST_F(ChatBoxWndTest, LinesStillQueuedWhenTheWindowGoesAreDropped)
{
    std::thread transport([this] { chat_->AppendChatText(L"late line\n", false); });
    transport.join();
    DestroyWindow(hwnd_); // the window deletes itself; its posted message finds no window
    // The pump meets the message posted for the late line after its window has gone. From the
    // destruction on, only the handle is used, since chat_ no longer points to an object.
    CPaintManagerUI::ProcessPendingMessages();
    EXPECT_FALSE(IsWindow(hwnd_));
}

TEST_F(ChatBoxWndTest, EnterSendsAndShiftEnterMakesANewLine)
{
    chat_->ChatStarted({.nodeAddress = "4f2a91c3d7"});
    QWidget* editor = toolkit::WidgetOf(*input_);
    ASSERT_NE(editor, nullptr);
    // A widget may pass its focus on to an inner one. QTest delivers keys to the widget it is
    // given, so they have to go to the one that really edits.
    if (QWidget* focus = editor->focusProxy())
        editor = focus;
    editor->setFocus();
    QTest::keyClicks(editor, "line one");
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(editor, "line two");
    CPaintManagerUI::ProcessPendingMessages();
    EXPECT_EQ(QueuedDatagrams(), 0u) << "Shift+Enter only makes a new line";
    EXPECT_EQ(input_->GetText().Str(), L"line one\nline two");

    QTest::keyClick(editor, Qt::Key_Return);
    CPaintManagerUI::ProcessPendingMessages();
    ASSERT_EQ(QueuedDatagrams(), 1u);
    // The line end typed with Shift+Enter is part of the message and goes out in the same
    // datagram.
    EXPECT_EQ(chat_->Channel().sendQueue.front(), BuildChatDatagram(u"4f2a91c3d7", u"line one\nline two"));
    EXPECT_TRUE(input_->GetText().IsEmpty());
}

TEST_F(ChatBoxWndTest, EnterSendsNothingWhileTheSendButtonIsDisabled)
{
    // Takes back what SetUp enabled.
    chat_->SetSendButtonEnabled(false);
    CPaintManagerUI::ProcessPendingMessages();
    input_->SetText(L"not yet");
    // The notification is built by hand and given straight to the page, so the page's own handling
    // of Enter has to respect the disabled button; the input keeps its text.
    TNotifyUI msg;
    msg.sType = DUI_MSGTYPE_RETURN;
    msg.pSender = input_;
    chat_->Notify(msg);
    EXPECT_EQ(QueuedDatagrams(), 0u);
    EXPECT_EQ(input_->GetText().Str(), L"not yet");
}

TEST_F(ChatBoxWndTest, LanguageChangeKeepsTheContents)
{
    chat_->AppendChatText(L"vci:\nhello\n", false);
    std::wstring before = list_->GetText().Str();
    // Posted and not sent, so the page handles it in the pump below, between the two readings of
    // the list.
    PostMessage(hwnd_, WM_USER + 1, 0, 0);
    CPaintManagerUI::ProcessPendingMessages();
    EXPECT_EQ(list_->GetText().Str(), before);
}

} // namespace
