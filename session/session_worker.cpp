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
        : side_(window)
        , manager_(window.ztTokenPath, window.ztPlanetPath, window.ztPort)
    {
    }

    DWORD Run()
    {
        HANDLE events[]
            = {side_.quitEvent, side_.initEvent, side_.connectEvent, side_.disconnectEvent, side_.discoveryEvent};
        for (;;) {
            DWORD served = WaitForMultipleObjects(5, events, FALSE, INFINITE);
            switch (served) {
            case WAIT_OBJECT_0 + 0:
                LeaveDiagnosisNetworks(false); // logs nothing: the window is closing
                return 0;
            case WAIT_OBJECT_0 + 1:
                if (!Initialise())
                    return 1;
                break;
            case WAIT_OBJECT_0 + 2:
                Connect();
                break;
            case WAIT_OBJECT_0 + 3:
                Disconnect();
                break;
            case WAIT_OBJECT_0 + 4:
                DiscoveryStage(side_, nodeAddress);
                break;
            default:
                // The events are gone: nothing can be served any more, so leave what was joined.
                LeaveDiagnosisNetworks(false);
                return 0;
            }
        }
    }

private:
    void Log(const CDuiString& text, int severity) { side_.SessionLog(text, severity); }

    void LogText(int number, int severity)
    {
        CDuiString line;
        line.Format(L"%ls\n", MessageText(number).c_str());
        Log(line, severity);
    }

    void LogStatus(int code)
    {
        CDuiString line;
        line.Format(L"%ls %d\n", MessageText(session_message::kOperationFailed).c_str(), code);
        Log(line, SessionWindowSide::kSeverityError);
    }

    // Ends a connect attempt that failed: the user may try again.
    void FailAttempt(int code)
    {
        LogStatus(code);
        side_.SetButtonEnabled(kConnectButton, true);
    }

    bool Initialise()
    {
        if (manager_.getNodeStatus(nodeStatus_) != kStatusOk) {
            Log(MessageText(session_message::kServiceUnavailable).c_str(), SessionWindowSide::kSeverityInformation);
            return false;
        }
        if (nodeStatus_.address)
            nodeAddress = *nodeStatus_.address;
        CDuiString line;
        // The address is shown from a buffer of 50 characters; the OEM page has one byte per character.
        const std::wstring shown = WideFromOem(std::string_view(nodeAddress).substr(0, kNodeAddressMaxChars));
        line.Format(L"%ls %ls\n", MessageText(session_message::kNodeAddress).c_str(), shown.c_str());
        Log(line, SessionWindowSide::kSeverityInformation);
        side_.EnableButtonWithFocus(kConnectButton);
        return true;
    }

    // Leaves the networks of the diagnosis controller (also those a crashed run left behind);
    // networks of other controllers stay joined. Failures are not reported. Within kLeaveBudget;
    // stopOnQuit: give up between calls once the window closes (its own leaving follows).
    void LeaveDiagnosisNetworks(bool stopOnQuit)
    {
        std::function<bool()> keepGoing;
        if (stopOnQuit)
            keepGoing = [this] { return WaitForSingleObject(side_.quitEvent, 0) == WAIT_TIMEOUT; };
        manager_.leaveDiagnosisNetworks(kLeaveBudget, keepGoing);
    }

    void Connect()
    {
        CDuiString line;
        line.Format(L"%ls %ls", MessageText(session_message::kJoining).c_str(), side_.networkId.GetData());
        Log(line, SessionWindowSide::kSeverityInformation);
        line.Format(L"  %ls\n", MessageText(session_message::kJoiningTail).c_str());
        Log(line, SessionWindowSide::kSeverityInformation);
        side_.SetButtonEnabled(kConnectButton, false);

        LeaveDiagnosisNetworks(true);
        // Closed meanwhile: the main loop serves the quit; joining now would only delay it.
        if (WaitForSingleObject(side_.quitEvent, 0) != WAIT_TIMEOUT)
            return;

        const std::string network = Utf8FromWide(side_.networkId.Str());
        int code = manager_.joinNetwork(network);
        if (code != kStatusOk) {
            FailAttempt(code);
            return;
        }

        int accessDeniedCount = 0;
        for (;;) {
            // During the polling only a quit is watched; anything but the tick ends the attempt
            // silently and the main loop serves the quit.
            if (WaitForSingleObject(side_.quitEvent, kPollIntervalMs) != WAIT_TIMEOUT)
                return;
            NetworkStatusDto record;
            code = manager_.networkStatus(network, record);
            if (code != kStatusOk) {
                FailAttempt(code);
                return;
            }
            if (!record.status)
                continue;
            const std::string& status = *record.status;
            if (status == "NOT_FOUND") {
                LogText(session_message::kNetworkNotFound, SessionWindowSide::kSeverityError);
                side_.SetButtonEnabled(kConnectButton, true);
                return;
            }
            if (status == "OK") {
                NetworkUp(network);
                return;
            }
            if (status == "ACCESS_DENIED") {
                if (accessDeniedCount == 0)
                    LogText(session_message::kAccessDenied, SessionWindowSide::kSeverityInformation);
                ++accessDeniedCount;
            }
        }
    }

    // The service reported "OK": a second read fetches the assigned addresses.
    void NetworkUp(const std::string& network)
    {
        NetworkStatusDto record;
        int code = manager_.networkStatus(network, record);
        std::vector<std::string> addresses;
        if (code == kStatusOk)
            code = UsableAddresses(record, addresses); // "OK" without an address is no connection
        if (code != kStatusOk) {
            FailAttempt(code);
            return;
        }
        side_.ownAddresses = std::move(addresses);
        // From "OK" until the disconnect, so that the network knows the group before a pass asks.
        replyGroup_.Hold(side_.ownAddresses);
        LogText(session_message::kNetworkUp, SessionWindowSide::kSeverityInformation);
        side_.SetButtonEnabled(kDisconnectButton, true);
        SetEvent(side_.discoveryEvent);
    }

    void Disconnect()
    {
        if (ChatChannel* chat = side_.chatChannel.load(); chat != nullptr)
            SetEvent(chat->stopEvent);
        side_.SetButtonEnabled(kDisconnectButton, false);
        LeaveDiagnosisNetworks(true);
        replyGroup_.Leave();
        side_.ownAddresses.clear();
        side_.foundInterfaces.clear();
        side_.peerAddresses.clear();
        side_.SetButtonEnabled(kConnectButton, true);
        side_.SetButtonEnabled(kDisconnectButton, false);
    }

    SessionWindowSide& side_;
    ZTNetworkManager manager_;
    ReplyGroupMembership replyGroup_; // held while a network is up
    NodeStatusDto nodeStatus_;
    std::string nodeAddress;
};

} // namespace

DWORD WINAPI SessionWorker(LPVOID parameter)
{
    SessionWorkerLoop loop(*static_cast<SessionWindowSide*>(parameter));
    return loop.Run();
}
