// rdiag chat: a terminal chat with one peer over the program's chat transport. Lines typed on
// standard input are sent; received records are printed to standard output as the chat window
// shows them (the label followed by ":", then the text). Status goes to standard error. Ends on
// end of input (after the queued lines have gone out and --wait MS has passed) or on Ctrl-C.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "chat/chat_send_queue.h"
#include "chat/chat_sender_label.h"
#include "chat/chat_transport_thread.h"
#include "cli/display_text.h"
#include "cli/rdiag_commands.h"
#include "platform/synch.h"
#include "platform/text_conversion.h"
#include "platform/thread.h"

namespace {

// Both start retries (30 tries 300 ms apart, per socket) fit in this.
constexpr auto kConnectLimit = std::chrono::seconds(20);
constexpr auto kDrainLimit = std::chrono::seconds(3);
constexpr DWORD kTickMs = 100;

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

    bool connected() const { return connected_.load(); }

private:
    ChatChannel& channel_;
    std::string local_;
    std::string peer_;
    std::mutex outputMutex_;
    std::atomic<bool> connected_ {false};
};

bool IsIpv4(const std::string& text)
{
    in_addr address {};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

int Usage(const char* problem)
{
    std::fprintf(stderr, "rdiag chat: %s\nusage: rdiag chat --local ADDR --peer ADDR [--label TEXT] [--wait MS]\n",
                 problem);
    return 2;
}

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

} // namespace

int RunChatCommand(const std::vector<std::string>& args, const RdiagGlobalOptions&)
{
    std::string local, peer, label = "rdiag";
    long lingerMs = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (i + 1 >= args.size())
            return Usage(("missing value after " + arg).c_str());
        const std::string& value = args[++i];
        if (arg == "--local") {
            local = value;
        } else if (arg == "--peer") {
            peer = value;
        } else if (arg == "--label") {
            label = value;
        } else if (arg == "--wait") {
            char* end = nullptr;
            lingerMs = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || lingerMs < 0 || lingerMs > 600000)
                return Usage("--wait takes milliseconds, 0 to 600000");
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }
    if (!IsIpv4(local) || !IsIpv4(peer))
        return Usage("--local and --peer take IPv4 addresses");
    // An empty --label would be sent as a sender record the peer stops at: the own address stands in.
    const std::wstring wideLabel = ChatSenderLabel(label, local);
    if (EncodeChatMessage(wideLabel, L"x").empty())
        return Usage("the label is too long");

    ChatChannel channel;
    channel.localAddress = local;
    channel.peerAddress = peer;
    channel.nodeAddress = label;
    TerminalChatWindow window(channel, local, peer);
    ChatTransportThread transport(channel, window);
    if (!transport.Start()) {
        std::fprintf(stderr, "rdiag chat: the transport thread could not be started\n");
        return 1;
    }
    auto previous = std::signal(SIGINT, OnInterrupt);
    SetEvent(channel.startEvent);

    std::atomic<bool> inputEnded {false};
    std::thread reader([&] {
        std::string line;
        while (!interrupted.load() && std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                QueueChatMessage(channel, wideLabel, WideFromUtf8(line));
        }
        inputEnded.store(true);
    });

    int status = 0;
    if (!WaitFor([&] { return window.connected(); }, kConnectLimit)) {
        if (!interrupted.load()) {
            std::fprintf(stderr, "rdiag chat: could not bind %s ports 0 and %u\n", local.c_str(),
                         static_cast<unsigned>(kChatPort));
            status = 1;
        }
    } else {
        WaitFor([&] { return inputEnded.load(); }, std::chrono::hours(24 * 365));
        if (!interrupted.load()) {
            SetEvent(channel.sendEvent);
            WaitFor([&] { return QueueSize(channel) == 0; }, kDrainLimit);
            WaitFor([] { return false; }, std::chrono::milliseconds(lingerMs));
        }
    }
    transport.Stop();
    std::signal(SIGINT, previous);
    if (inputEnded.load())
        reader.join();
    else
        reader.detach(); // still blocked on the terminal; the process ends around it
    return status;
}
