// The chat page on Win32 (under Wine, on a private X server): a key the user presses while a peer
// floods the chat is handled while the flood goes on, and the list that the flood leaves holds
// the newest messages whole, the native control showing exactly the list's text; the page names
// the interface the chat talks to, as the transport reports it from its thread.
//
// Win32 only: the first case checks the order of the Win32 message queue, where posted messages
// come before input and a timer's message after it, with a key that goes through the system's
// input queue (SendInput). Qt's offscreen platform hands a test's key events straight to the
// widget, so the Linux build shows the same through the whole program instead (rd-measure's
// pings during the flood, the e2e's close button after it).
#include <gtest/gtest.h>

#include <richedit.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/windows/win32_test_window.h"
#include "toolkit/controls/rich_edit_ui.h"
#include "ui/chat_box_wnd.h"

using namespace win32_test;

namespace {

using Clock = std::chrono::steady_clock;

std::wstring NativeText(HWND edit)
{
    GETTEXTLENGTHEX length {GTL_NUMCHARS | GTL_PRECISE, 1200};
    const LRESULT n = SendMessageW(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    GETTEXTEX get {};
    get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    get.flags = GT_DEFAULT;
    get.codepage = 1200;
    SendMessageW(edit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcslen(text.c_str()));
    for (wchar_t& c : text)
        if (c == L'\r')
            c = L'\n';
    return text;
}

class ChatBoxWndWin32Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseProjectResources();
        // Without the transport thread: the test plays it.
        chat_ = new CChatBoxWnd(false);
        hwnd_ = chat_->Create(nullptr, L"chat", WS_POPUP | WS_VISIBLE, 0, 0, 0, 797, 565);
        ASSERT_NE(hwnd_, nullptr);
        Pump(std::chrono::milliseconds(50));
        list_ = dynamic_cast<CRichEditUI*>(chat_->GetPaintManager().FindControl(L"msg_wnd"));
        ASSERT_NE(list_, nullptr);
    }
    void TearDown() override
    {
        if (IsWindow(hwnd_))
            CWindowWnd::DestroyAtOnce(hwnd_); // the window deletes itself
        Pump(std::chrono::milliseconds(1));
    }

    // What the transport does with each received message: drop it whole while the window is
    // behind (and say how many once it can show again), else show its two records.
    void Receive(int number)
    {
        if (chat_->IsBackedUp()) {
            ++dropped_;
            return;
        }
        if (dropped_ > 0)
            chat_->ReportDroppedMessages(dropped_);
        dropped_ = 0;
        chat_->AppendChatText(L"vci:\n", false);
        chat_->AppendChatText(L"flood " + std::to_wstring(number) + L"\n", false);
    }

    CChatBoxWnd* chat_ = nullptr;
    HWND hwnd_ = nullptr;
    CRichEditUI* list_ = nullptr;
    size_t dropped_ = 0;
};

// The same as the Qt build's ChatBoxWndTest.ThePageSaysWhomTheChatTalksTo.
TEST_F(ChatBoxWndWin32Test, ThePageSaysWhomTheChatTalksTo)
{
    CControlUI* peer = chat_->GetPaintManager().FindControl(L"chat_peer");
    ASSERT_NE(peer, nullptr);
    const std::wstring nobody = peer->GetText().Str();
    EXPECT_EQ(nobody.find(L"10.147.17.21"), std::wstring::npos);
    std::thread transport([this] {
        chat_->ChatStarted({.nodeAddress = "4f2a91c3d7",
                            .localAddress = "10.147.17.5",
                            .peerAddress = "10.147.17.21",
                            .peerLabel = "VCI-\xe4\xba\x8c"});
    });
    transport.join();
    Pump(std::chrono::milliseconds(50));
    EXPECT_NE(peer->GetText().Str().find(L"VCI-\u4e8c (10.147.17.21)"), std::wstring::npos);
    std::thread stopped([this] { chat_->ChatStopped(); });
    stopped.join();
    Pump(std::chrono::milliseconds(50));
    EXPECT_EQ(peer->GetText().Str(), nobody);
}

TEST_F(ChatBoxWndWin32Test, AKeyPressedDuringAFloodIsHandledWhileTheFloodGoesOn)
{
    SetForegroundWindow(hwnd_);
    std::atomic<bool> keySeen {false};
    std::atomic<bool> flooding {true};
    // About 10,000 messages a second until the key has been seen, for 20 s at most.
    std::thread peer([&] {
        const auto end = Clock::now() + std::chrono::seconds(20);
        for (int n = 1; !keySeen && Clock::now() < end;) {
            for (int k = 0; k < 10; ++k)
                Receive(n++);
            Sleep(1);
        }
        flooding = false;
    });
    ASSERT_TRUE(PumpUntil([&] { return list_->GetTextLength() > 0; })) << "the flood never reached the list";
    INPUT keys[2] {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_F24;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ASSERT_EQ(SendInput(2, keys, sizeof(INPUT)), 2u);
    bool seenWhileFlooding = false;
    MSG msg {};
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (!keySeen && Clock::now() < end) {
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            Sleep(1);
            continue;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_F24) {
            seenWhileFlooding = flooding;
            keySeen = true;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    keySeen = true;
    peer.join();
    EXPECT_TRUE(seenWhileFlooding) << "the key came only after the flood had ended";
}

TEST_F(ChatBoxWndWin32Test, TheListAfterAFloodHoldsTheNewestMessagesAsTheNativeControlShowsThem)
{
    // Enough for trims, some of them dropped: three times kMaxEntries + kTrimEntries appends.
    constexpr int kMessages = static_cast<int>(3 * (CChatBoxWnd::kMaxEntries + CChatBoxWnd::kTrimEntries) / 2);
    std::atomic<int> sent {0};
    std::thread peer([&] {
        for (int n = 1; n <= kMessages; ++n) {
            Receive(n);
            sent = n;
            if (n % 10 == 0)
                Sleep(1);
        }
    });
    // The UI thread draws while the peer sends.
    EXPECT_TRUE(PumpUntil([&] { return sent == kMessages; }, std::chrono::seconds(30)));
    peer.join();
    // As the transport does once the flood is over: the count of the last dropped messages.
    ASSERT_TRUE(PumpUntil([&] { return !chat_->IsBackedUp(); }));
    if (dropped_ > 0)
        chat_->ReportDroppedMessages(dropped_);
    const std::wstring last = L"flood " + std::to_wstring(kMessages) + L"\n";
    ASSERT_TRUE(PumpUntil([&] {
        const std::wstring shown = list_->GetText().Str();
        return shown.size() >= last.size()
            && (shown.compare(shown.size() - last.size(), last.size(), last) == 0 || shown.back() == L'\n');
    }));
    Pump(std::chrono::milliseconds(200));
    const std::wstring text = list_->GetText().Str();
    const size_t firstShown = text.find(L"vci:\nflood ");
    ASSERT_NE(firstShown, std::wstring::npos);
    EXPECT_GT(firstShown, 0u) << "the note that older lines were taken out stands first";
    EXPECT_EQ(text.find(L"flood 1\n"), std::wstring::npos) << "the oldest went";
    // What stays is whole and in order: every message as its label line and its text line, with
    // lines of dropped messages between them.
    int previous = 0;
    for (size_t at = firstShown; at < text.size();) {
        const size_t end = text.find(L'\n', at);
        ASSERT_NE(end, std::wstring::npos);
        const std::wstring line = text.substr(at, end - at);
        if (line == L"vci:") {
            const size_t next = text.find(L'\n', end + 1);
            ASSERT_NE(next, std::wstring::npos);
            const std::wstring body = text.substr(end + 1, next - end - 1);
            ASSERT_EQ(body.rfind(L"flood ", 0), 0u) << "a label without its text";
            const int n = std::stoi(body.substr(6));
            EXPECT_GT(n, previous);
            previous = n;
            at = next + 1;
        } else {
            at = end + 1; // the note of dropped messages
        }
    }
    HWND native = FindWindowExW(hwnd_, nullptr, MSFTEDIT_CLASS, nullptr);
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(IsWindowVisible(native));
    EXPECT_EQ(NativeText(native), text);
}

} // namespace
