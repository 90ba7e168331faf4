#include "session/discovery_stage.h"

#include <algorithm>

#include "chat/chat_channel.h"
#include "discovery/interface_discovery.h"
#include "platform/text_conversion.h"
#include "platform/winsock.h"
#include "session/message_text.h"

namespace {

bool IsIPv4(const std::string& address)
{
    in_addr parsed {};
    return inet_pton(AF_INET, address.c_str(), &parsed) == 1;
}

// "label (address)", as the log and the lists name an interface.
std::wstring Named(const FoundInterface& found)
{
    return WideFromUtf8(found.label) + L" (" + WideFromUtf8(found.address) + L")";
}

// Hands the chat the interface at network.chatWith, in one message.
void HandToChat(SessionWindowSide& side, const SessionNetwork& network)
{
    ChatChannel* chat = side.chatChannel.load();
    if (chat == nullptr || network.chatWith >= network.interfaces.size())
        return;
    const FoundInterface& peer = network.interfaces[network.chatWith];
    chat->Start({.nodeAddress = network.nodeAddress,
                 .localAddress = FirstIPv4Address(network.ownAddresses),
                 .peerAddress = peer.address,
                 .peerLabel = peer.label});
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

PassResult DiscoveryStage(SessionWindowSide& side, SessionNetwork& network)
{
    // Discovery and the chat speak IPv4 only: without such an address (after a disconnect the
    // list is empty) a pass could only fail, so the stage rests until the next connect.
    if (FirstIPv4Address(network.ownAddresses).empty())
        return PassResult::kNoAddress;

    std::vector<std::string> labels;
    std::vector<std::string> addresses;
    if (!InterfaceDiscovery(network.ownAddresses, labels, addresses, side.quitEvent, network.managedRoutes)
        || addresses.empty())
        return PassResult::kNothing;

    // Each interface by its label and, for a support call, its address; once per connection.
    bool added = false;
    const std::wstring label = MessageText(session_message::kInterfaceFound);
    for (size_t i = 0; i < addresses.size() && i < labels.size(); ++i) {
        FoundInterface heard {.label = labels[i], .address = addresses[i]};
        if (std::find(network.interfaces.begin(), network.interfaces.end(), heard) != network.interfaces.end())
            continue;
        network.interfaces.push_back(heard);
        side.SessionLog((LabelWith(label, Named(heard)) + L"\n").c_str(), SessionWindowSide::kSeverityInformation);
        added = true;
    }
    const bool firstFound = network.chatWith == SessionWindowSide::kNoInterface && !network.interfaces.empty();
    if (firstFound)
        network.chatWith = 0;
    if (added)
        side.ShowInterfaces(network.interfaces, network.chatWith);
    if (firstFound)
        HandToChat(side, network);
    return PassResult::kHeard;
}

bool ChooseChatInterface(SessionWindowSide& side, SessionNetwork& network, const std::string& address)
{
    auto chosen = std::find_if(network.interfaces.begin(), network.interfaces.end(),
                               [&](const FoundInterface& found) { return found.address == address; });
    if (chosen == network.interfaces.end())
        return false;
    const auto index = static_cast<size_t>(chosen - network.interfaces.begin());
    if (index == network.chatWith)
        return false;
    network.chatWith = index;
    side.ShowInterfaces(network.interfaces, network.chatWith);
    side.SessionLog((LabelWith(MessageText(session_message::kChatMovedTo), Named(*chosen)) + L"\n").c_str(),
                    SessionWindowSide::kSeverityInformation);
    HandToChat(side, network);
    return true;
}
