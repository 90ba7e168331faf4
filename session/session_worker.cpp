#include "session/session_worker.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/chat_channel.h"
#include "discovery/reply_group_membership.h"
#include "platform/synch.h"
#include "platform/text_conversion.h"
#include "session/discovery_stage.h"
#include "session/message_text.h"
#include "session/session_window_side.h"
#include "vpn/network_addresses.h"
#include "vpn/zt_network_manager.h"

namespace {

constexpr int kStatusOk = 200;
constexpr DWORD kPollIntervalMs = 1000;
// Leaving the diagnosis networks, all calls together: on the way out this bounds closing to the
// call in flight (at most its 2 s deadline) plus this budget, whatever the service does.
constexpr std::chrono::milliseconds kLeaveBudget {3000};
constexpr int kNodeAddressMaxChars = 50;
constexpr const wchar_t* kConnectButton = L"btn_connect";
constexpr const wchar_t* kDisconnectButton = L"btn_disconnect";

// The worker's state for the life of the thread. Runs on the worker thread only.
class SessionWorkerLoop
{
public:
    explicit SessionWorkerLoop(SessionWindowSide& window)
        : side(window)
        , manager(window.ztTokenPath, window.ztPlanetPath, window.ztPort)
    {
    }

    DWORD run()
    {
        HANDLE events[]
            = {side.quitEvent, side.initEvent, side.connectEvent, side.disconnectEvent, side.discoveryEvent};
        for (;;) {
            DWORD served = WaitForMultipleObjects(5, events, FALSE, INFINITE);
            switch (served) {
            case WAIT_OBJECT_0 + 0:
                leaveDiagnosisNetworks(false); // logs nothing: the window is closing
                return 0;
            case WAIT_OBJECT_0 + 1:
                if (!initialise())
                    return 1;
                break;
            case WAIT_OBJECT_0 + 2:
                connect();
                break;
            case WAIT_OBJECT_0 + 3:
                disconnect();
                break;
            case WAIT_OBJECT_0 + 4:
                DiscoveryStage(side, nodeAddress);
                break;
            default:
                // The events are gone: nothing can be served any more, so leave what was joined.
                leaveDiagnosisNetworks(false);
                return 0;
            }
        }
    }

private:
    void log(const CDuiString& text, int severity) { side.SessionLog(text, severity); }

    void logText(int number, int severity)
    {
        CDuiString line;
        line.Format(L"%ls\n", MessageText(number).c_str());
        log(line, severity);
    }

    void logStatus(int code)
    {
        CDuiString line;
        line.Format(L"%ls %d\n", MessageText(session_message::kOperationFailed).c_str(), code);
        log(line, SessionWindowSide::kSeverityError);
    }

    // Ends a connect attempt that failed: the user may try again.
    void failAttempt(int code)
    {
        logStatus(code);
        side.SetButtonEnabled(kConnectButton, true);
    }

    bool initialise()
    {
        if (manager.getNodeStatus(nodeStatus) != kStatusOk) {
            log(MessageText(session_message::kServiceUnavailable).c_str(), SessionWindowSide::kSeverityInformation);
            return false;
        }
        if (nodeStatus.address)
            nodeAddress = *nodeStatus.address;
        CDuiString line;
        // The address is shown from a buffer of 50 characters; the OEM page has one byte per character.
        const std::wstring shown = WideFromOem(std::string_view(nodeAddress).substr(0, kNodeAddressMaxChars));
        line.Format(L"%ls %ls\n", MessageText(session_message::kNodeAddress).c_str(), shown.c_str());
        log(line, SessionWindowSide::kSeverityInformation);
        side.EnableButtonWithFocus(kConnectButton);
        return true;
    }

    // Leaves the networks of the diagnosis controller (also those a crashed run left behind);
    // networks of other controllers stay joined. Failures are not reported. Within kLeaveBudget;
    // stopOnQuit: give up between calls once the window closes (its own leaving follows).
    void leaveDiagnosisNetworks(bool stopOnQuit)
    {
        std::function<bool()> keepGoing;
        if (stopOnQuit)
            keepGoing = [this] { return WaitForSingleObject(side.quitEvent, 0) == WAIT_TIMEOUT; };
        manager.leaveDiagnosisNetworks(kLeaveBudget, keepGoing);
    }

    void connect()
    {
        CDuiString line;
        line.Format(L"%ls %ls", MessageText(session_message::kJoining).c_str(), side.networkId.GetData());
        log(line, SessionWindowSide::kSeverityInformation);
        line.Format(L"  %ls\n", MessageText(session_message::kJoiningTail).c_str());
        log(line, SessionWindowSide::kSeverityInformation);
        side.SetButtonEnabled(kConnectButton, false);

        leaveDiagnosisNetworks(true);
        // Closed meanwhile: the main loop serves the quit; joining now would only delay it.
        if (WaitForSingleObject(side.quitEvent, 0) != WAIT_TIMEOUT)
            return;

        const std::string network = Utf8FromWide(side.networkId.Str());
        int code = manager.joinNetwork(network);
        if (code != kStatusOk) {
            failAttempt(code);
            return;
        }

        int accessDeniedCount = 0;
        for (;;) {
            // During the polling only a quit is watched; anything but the tick ends the attempt
            // silently and the main loop serves the quit.
            if (WaitForSingleObject(side.quitEvent, kPollIntervalMs) != WAIT_TIMEOUT)
                return;
            NetworkStatusDto record;
            code = manager.networkStatus(network, record);
            if (code != kStatusOk) {
                failAttempt(code);
                return;
            }
            if (!record.status)
                continue;
            const std::string& status = *record.status;
            if (status == "NOT_FOUND") {
                logText(session_message::kNetworkNotFound, SessionWindowSide::kSeverityError);
                side.SetButtonEnabled(kConnectButton, true);
                return;
            }
            if (status == "OK") {
                networkUp(network);
                return;
            }
            if (status == "ACCESS_DENIED") {
                if (accessDeniedCount == 0)
                    logText(session_message::kAccessDenied, SessionWindowSide::kSeverityInformation);
                ++accessDeniedCount;
            }
        }
    }

    // The service reported "OK": a second read fetches the assigned addresses.
    void networkUp(const std::string& network)
    {
        NetworkStatusDto record;
        int code = manager.networkStatus(network, record);
        std::vector<std::string> addresses;
        if (code == kStatusOk)
            code = UsableAddresses(record, addresses); // "OK" without an address is no connection
        if (code != kStatusOk) {
            failAttempt(code);
            return;
        }
        side.ownAddresses = std::move(addresses);
        // From "OK" until the disconnect, so that the network knows the group before a pass asks.
        replyGroup.Hold(side.ownAddresses);
        logText(session_message::kNetworkUp, SessionWindowSide::kSeverityInformation);
        side.SetButtonEnabled(kDisconnectButton, true);
        SetEvent(side.discoveryEvent);
    }

    void disconnect()
    {
        if (ChatChannel* chat = side.chatChannel.load(); chat != nullptr)
            SetEvent(chat->stopEvent);
        side.SetButtonEnabled(kDisconnectButton, false);
        leaveDiagnosisNetworks(true);
        replyGroup.Leave();
        side.ownAddresses.clear();
        side.foundInterfaces.clear();
        side.peerAddresses.clear();
        side.SetButtonEnabled(kConnectButton, true);
        side.SetButtonEnabled(kDisconnectButton, false);
    }

    SessionWindowSide& side;
    ZTNetworkManager manager;
    ReplyGroupMembership replyGroup; // held while a network is up
    NodeStatusDto nodeStatus;
    std::string nodeAddress;
};

} // namespace

DWORD WINAPI SessionWorker(LPVOID parameter)
{
    SessionWorkerLoop loop(*static_cast<SessionWindowSide*>(parameter));
    return loop.run();
}
