// rdiag chat: a terminal chat with one peer over the program's chat transport. Lines typed on
// standard input are sent; received records are printed to standard output as the chat window
// shows them (the label followed by ":", then the text). Status goes to standard error. Ends on
// end of input (after the queued lines have gone out and --wait MS has passed) or on Ctrl-C.
//
// Memory stays bounded whatever arrives on standard input: lines wait in a bounded queue (the
// reader stops reading while it is full), and only a few datagrams are handed to the transport at
// a time. A chat that cannot start (the ports are taken) ends with status 1 and says how many
// typed lines were not sent. A --local address that is not this PC's is refused before anything
// starts; received messages dropped under a flood are counted on standard error (status 1).
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>

#include "chat/chat_send_queue.h"
#include "chat/chat_sender_label.h"
#include "chat/chat_transport_thread.h"
#include "chat/chat_utf16.h"
#include "cli/input_lines.h"
#include "cli/network_argument.h"
#include "cli/rdiag_commands.h"
#include "display_text/display_text.h"
#include "platform/synch.h"
#include "platform/text_conversion.h"
#include "platform/thread.h"

namespace {

// Both start retries (30 tries 300 ms apart, per socket) fit in this.
constexpr auto kConnectLimit = std::chrono::seconds(20);
constexpr auto kDrainLimit = std::chrono::seconds(3);
constexpr DWORD kTickMs = 100;
// Typed lines held while the transport starts or sends; the reader waits beyond this.
constexpr size_t kMaxWaitingLines = 1000;
// A longer line is sent as several messages.
constexpr size_t kMaxLineBytes = 16 * 1024;
// Datagrams handed to the transport ahead of its sending.
constexpr size_t kMaxQueuedDatagrams = 64;
// How long the end of the command waits for the reader to notice it.
constexpr auto kReaderJoinLimit = std::chrono::milliseconds(200);

std::atomic<bool> interrupted {false};

void OnInterrupt(int)
{
    interrupted.store(true);
}

// The terminal in the chat window's place. Called on the transport thread; never blocks on input.
class TerminalChatWindow : public ChatWindowSide
{
public:
    TerminalChatWindow(ChatChannel& channel, std::string local, std::string peer)
        : channel_(channel)
        , local_(std::move(local))
        , peer_(std::move(peer))
    {
    }

    void AppendChatText(const std::wstring& text, bool own) override
    {
        if (own)
            return; // the terminal already shows what was typed
        std::lock_guard<std::mutex> lock(outputMutex_);
        std::fputs(EscapeForDisplay(Utf8FromWide(text), LineFeeds::kKeep).c_str(), stdout);
        std::fflush(stdout);
    }

    void SetSendButtonEnabled(bool enabled) override
    {
        {
            std::lock_guard<std::mutex> lock(outputMutex_);
            if (enabled)
                std::fprintf(stderr, "rdiag chat: connected, %s -> %s port %u\n", local_.c_str(), peer_.c_str(),
                             static_cast<unsigned>(kChatPort));
            else
                std::fprintf(stderr, "rdiag chat: stopped\n");
        }
        connected_.store(enabled);
        // Lines typed while the transport was starting are waiting in the queue.
        if (enabled)
            SetEvent(channel_.sendEvent);
    }

    // A message (or one piece of a long one) that could not be sent is said on standard error at
    // once; the command then ends with status 1.
    void ReportSendFailure(const std::wstring& text) override
    {
        std::lock_guard<std::mutex> lock(outputMutex_);
        std::fprintf(stderr, "rdiag chat: could not send to %s port %u: %s\n", peer_.c_str(),
                     static_cast<unsigned>(kChatPort), EscapeForDisplay(Utf8FromWide(text)).c_str());
        sendFailed_.store(true);
    }

    // Received messages the transport dropped under a flood (the system's full receive buffer, as
    // the program's chat window counts them) are said on standard error, in order with the
    // messages around the gap; the command then ends with status 1.
    void ReportDroppedMessages(size_t count) override
    {
        std::lock_guard<std::mutex> lock(outputMutex_);
        std::fflush(stdout);
        std::fprintf(stderr,
                     "rdiag chat: %zu messages were dropped because they arrived faster than they can be shown\n",
                     count);
        dropped_.fetch_add(count);
    }

    bool IsConnected() const { return connected_.load(); }
    bool SendFailed() const { return sendFailed_.load(); }
    size_t Dropped() const { return dropped_.load(); }

private:
    ChatChannel& channel_;
    std::string local_;
    std::string peer_;
    std::mutex outputMutex_;
    std::atomic<bool> connected_ {false};
    std::atomic<bool> sendFailed_ {false};
    std::atomic<size_t> dropped_ {0};
};

size_t QueueSize(ChatChannel& channel)
{
    std::lock_guard<std::mutex> lock(channel.sendQueueMutex);
    return channel.sendQueue.size();
}

// Waits until done() holds, Ctrl-C is pressed or limit has passed; true when done() held.
template <typename Done> bool WaitFor(Done done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (interrupted.load() || std::chrono::steady_clock::now() >= end)
            return false;
        Sleep(kTickMs);
    }
    return true;
}

// Hands typed lines to the transport while it has room; true when a line was handed over.
bool HandOver(InputLines& input, ChatChannel& channel, const std::wstring& label)
{
    bool handed = false;
    std::deque<std::string> lines;
    while (QueueSize(channel) < kMaxQueuedDatagrams && input.Take(lines, 1) == 1) {
        QueueChatMessage(channel, label, WideFromUtf8(lines.front()));
        lines.clear();
        handed = true;
    }
    return handed;
}

} // namespace

bool IsChatLabel(const std::string& label)
{
    return ToUtf16(WideFromUtf8(label)).size() <= kMaxChatLabelUnits;
}

int RunChatCommand(const ChatCommandOptions& chat, const RdiagGlobalOptions&)
{
    // Said at once, not after the transport's bind retries as if another chat held the port.
    if (!IsOwnPcAddress(chat.local)) {
        std::fprintf(stderr, "rdiag chat: %s\n", NotOwnAddressText(chat.local).c_str());
        return 1;
    }
    // An empty --label would be sent as a sender record the peer stops at: the own address stands in.
    const std::wstring wideLabel = ChatSenderLabel(chat.label, chat.local);
    ChatChannel channel;
    TerminalChatWindow window(channel, chat.local, chat.peer);
    ChatTransportThread transport(channel, window);
    if (!transport.Start()) {
        std::fprintf(stderr, "rdiag chat: the transport thread could not be started\n");
        return 1;
    }
    auto previous = std::signal(SIGINT, OnInterrupt);
    channel.Start({.nodeAddress = chat.label, .localAddress = chat.local, .peerAddress = chat.peer});
    const std::shared_ptr<InputLines> input = InputLines::Create(kMaxWaitingLines, kMaxLineBytes);
    input->StartReader(std::cin);

    int status = 0;
    if (!WaitFor([&] { return window.IsConnected(); }, kConnectLimit)) {
        if (!interrupted.load()) {
            std::fprintf(stderr,
                         "rdiag chat: could not bind %s port %u (another chat may be using it; close it and try "
                         "again)%s\n",
                         chat.local.c_str(), static_cast<unsigned>(kChatPort),
                         input->Queued() > 0 ? ": the typed lines were not sent" : "");
            status = 1;
        }
    } else {
        // Bounded by the input: every turn either hands lines over, waits for the transport to
        // send, or ends at the end of input or Ctrl-C.
        while (!interrupted.load()) {
            if (!window.IsConnected()) {
                std::fprintf(stderr, "rdiag chat: the chat stopped; lines still typed were not sent\n");
                status = 1;
                break;
            }
            if (HandOver(*input, channel, wideLabel))
                continue;
            if (input->Ended() && input->Queued() == 0)
                break;
            if (input->Queued() > 0)
                Sleep(kTickMs / 10); // the transport is still sending what it holds
            else
                input->WaitForLines(std::chrono::milliseconds(kTickMs));
        }
        if (status == 0 && !interrupted.load()) {
            SetEvent(channel.sendEvent);
            WaitFor([&] { return QueueSize(channel) == 0; }, kDrainLimit);
            WaitFor([] { return false; }, std::chrono::milliseconds(chat.waitMs));
        }
    }
    input->Finish(kReaderJoinLimit);
    transport.Stop();
    if ((window.SendFailed() || window.Dropped() > 0) && status == 0)
        status = 1;
    std::signal(SIGINT, previous);
    return status;
}
