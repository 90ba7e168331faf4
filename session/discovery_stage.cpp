#include "session/discovery_stage.h"

#include "chat/chat_channel.h"
#include "discovery/interface_discovery.h"
#include "platform/synch.h"
#include "platform/text_conversion.h"
#include "platform/thread.h"
#include "platform/winsock.h"
#include "session/message_text.h"
#include "session/session_window_side.h"

namespace {

// A failed pass normally lasts the discovery's 2-second wait; one that failed sooner (a socket
// that could not be set up) is spaced to at least this period.
constexpr uint64_t kMinimumPassMs = 1000;

bool IsIPv4(const std::string& address)
{
    in_addr parsed {};
    return inet_pton(AF_INET, address.c_str(), &parsed) == 1;
}

// Waits out the rest of the minimum period on the worker's other events. An auto-reset event that
// this wait took is signalled again so that the main loop serves it, still ahead of the next pass.
void PaceFailedPass(SessionWindowSide& side, uint64_t passStart)
{
    uint64_t elapsed = GetTickCount64() - passStart;
    if (elapsed >= kMinimumPassMs)
        return;
    HANDLE events[] = {side.quitEvent, side.initEvent, side.connectEvent, side.disconnectEvent};
    DWORD result = WaitForMultipleObjects(4, events, FALSE, static_cast<DWORD>(kMinimumPassMs - elapsed));
    if (result > WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + 4)
        SetEvent(events[result - WAIT_OBJECT_0]);
}

} // namespace

std::string addressFromCidr(const std::string& text)
{
    size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return text;
    return text.substr(0, slash);
}

std::string FirstIPv4Address(const std::vector<std::string>& ownAddresses)
{
    for (const std::string& entry : ownAddresses) {
        std::string address = addressFromCidr(entry);
        if (IsIPv4(address))
            return address;
    }
    return {};
}

void DiscoveryStage(SessionWindowSide& side, const std::string& nodeAddress)
{
    // Discovery and the chat speak IPv4 only: without such an address (after a disconnect the
    // list is empty) a pass could only fail, so the stage rests until the next connect.
    std::string localAddress = FirstIPv4Address(side.ownAddresses);
    if (localAddress.empty())
        return;

    side.foundInterfaces.clear();
    side.peerAddresses.clear();
    uint64_t passStart = GetTickCount64();
    if (!InterfaceDiscovery(side.ownAddresses, side.foundInterfaces, side.peerAddresses, side.quitEvent,
                            side.managedRoutes)
        || side.peerAddresses.empty()) {
        PaceFailedPass(side, passStart);
        SetEvent(side.discoveryEvent);
        return;
    }

    // Each interface by its label and, for a support call, its address.
    std::wstring label = MessageText(session_message::kInterfaceFound);
    for (size_t i = 0; i < side.foundInterfaces.size(); ++i) {
        std::wstring found = WideFromUtf8(side.foundInterfaces[i]);
        if (i < side.peerAddresses.size())
            found += L" (" + WideFromUtf8(side.peerAddresses[i]) + L")";
        side.SessionLog((LabelWith(label, found) + L"\n").c_str(), SessionWindowSide::kSeverityInformation);
    }

    ChatChannel* chat = side.chatChannel.load();
    if (chat == nullptr)
        return;
    chat->nodeAddress = nodeAddress;
    chat->localAddress = localAddress;
    chat->peerAddress = side.peerAddresses.front();
    SetEvent(chat->startEvent);
}
