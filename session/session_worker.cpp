#include "session/session_worker.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chat/chat_channel.h"
#include "discovery/reply_group_membership.h"
#include "platform/synch.h"
#include "platform/text_conversion.h"
#include "session/discovery_pacing.h"
#include "session/discovery_stage.h"
#include "session/message_text.h"
#include "session/session_clock.h"
#include "session/session_window_side.h"
#include "session/session_worker_stop.h"
#include "session/status_texts.h"
#include "vpn/network_addresses.h"
#include "vpn/zt_network_manager.h"
#include "vpn/zt_status_codes.h"

namespace {

constexpr DWORD kPollIntervalMs = 1000;
// Leaving the diagnosis networks has kLeaveBudget for all calls together. On the way out the call
// in flight is given up at once, so closing takes at most this budget, whatever the service does.
// While connected, the network's status is read this often. The service learns of a change made
// on the controller (a de-authorisation) only when it refreshes the network's configuration, so a
// faster read would learn nothing sooner; one loopback call every 5 s costs nothing, and the user
// learns within 5 s of the service that the connection is gone.
constexpr uint64_t kConnectionCheckIntervalMs = 5000;
// A read that fails (no answer, an error status) ends the connection only when the next one fails
// too: one slow answer does not end a working session.
constexpr int kFailedChecksToEnd = 2;
constexpr int kNodeAddressMaxChars = 50;
constexpr const wchar_t* kConnectButton = L"btn_connect";
constexpr const wchar_t* kDisconnectButton = L"btn_disconnect";

// ASCII texts of the service (network IDs, addresses, statuses) as wide text.
std::wstring WideFromAscii(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::wstring JoinAddresses(const std::vector<std::string>& addresses)
{
    std::wstring joined;
    for (const std::string& address : addresses)
        joined += (joined.empty() ? L"" : L", ") + WideFromAscii(address);
    return joined;
}

// The worker's state for the life of the thread. Runs on the worker thread only.
class SessionWorkerLoop
{
public:
    explicit SessionWorkerLoop(SessionWindowSide& window)
        : side_(window)
        , clock_(*window.workerClock)
        , nextWatch_(clock_.Now() + kServiceWatchIntervalMs)
    {
        MakeManager();
    }

    DWORD Run()
    {
        HANDLE events[] = {side_.quitEvent,       side_.initEvent,      side_.connectEvent,
                           side_.disconnectEvent, side_.discoveryEvent, side_.chooseInterfaceEvent};
        for (;;) {
            if (pacing_.Active() && clock_.Now() >= pacing_.NextPassAt())
                SetEvent(side_.discoveryEvent); // the next pass is due
            DWORD served = clock_.WaitForEvents(6, events, NextTimeout());
            if (served == WAIT_OBJECT_0) {
                // Also from the watch when this program joined a network that the service went
                // away with: the service keeps it, and it may be back by now.
                if (ready_ || leaveOwed_)
                    LeaveDiagnosisNetworks(false); // logs nothing: the window is closing
                return 0;
            }
            if (served != WAIT_TIMEOUT && served > WAIT_OBJECT_0 + 5) {
                // The events are gone: nothing can be served any more, so leave what was joined.
                if (ready_ || leaveOwed_)
                    LeaveDiagnosisNetworks(false);
                return 0;
            }
            if (!ready_) {
                // Until the service answers only the watch runs; the buttons are disabled then.
                if (served == WAIT_TIMEOUT || served == WAIT_OBJECT_0 + 1)
                    Initialise();
                continue;
            }
            // Discovery passes keep the worker busy: a due check of the connection comes first.
            if (!connectedNetwork_.empty() && clock_.Now() >= nextCheck_)
                CheckConnection();
            if (!ready_)
                continue; // the check found the service gone: only the watch runs now
            if (pacing_.TakeReminder(clock_.Now()))
                LogLine(MessageText(session_message::kStillLooking), SessionWindowSide::kSeverityInformation);
            switch (served) {
            case WAIT_OBJECT_0 + 2:
                Connect();
                break;
            case WAIT_OBJECT_0 + 3:
                Disconnect();
                break;
            case WAIT_OBJECT_0 + 4:
                Discover();
                break;
            case WAIT_OBJECT_0 + 5:
                ChooseChatInterface(side_, network_, side_.TakeChosenInterface());
                break;
            default: // the timer, or a repeated initEvent
                break;
            }
        }
    }

private:
    DWORD NextTimeout() const
    {
        const uint64_t now = clock_.Now();
        if (!ready_)
            return nextWatch_ > now ? static_cast<DWORD>(nextWatch_ - now) : 0;
        if (connectedNetwork_.empty())
            return INFINITE;
        const uint64_t next = std::min({nextCheck_, pacing_.NextPassAt(), pacing_.NextReminderAt()});
        return next > now ? static_cast<DWORD>(next - now) : 0;
    }

    // One discovery pass, when the network is up; the pacing says when the next one is due.
    void Discover()
    {
        if (!pacing_.Active())
            return; // asked for before a disconnect that was served first
        const uint64_t start = clock_.Now();
        PassResult result = DiscoveryStage(side_, network_);
        if (result == PassResult::kNoAddress) {
            pacing_.End();
            return;
        }
        pacing_.PassMade(start, clock_.Now(), !network_.interfaces.empty());
    }

    void MakeManager()
    {
        manager_ = std::make_unique<ZTNetworkManager>(side_.ztTokenPath, side_.ztPlanetPath, side_.ztPort);
        // A call in flight when the window closes is given up at once (kCancelled, never logged); leaving on the way
        // out then runs without this check, within its budget.
        manager_->SetCancelCheck([this] { return WaitForSingleObject(side_.quitEvent, 0) == WAIT_OBJECT_0; });
    }

    // One line of the log: the window puts the time before it.
    void LogLine(const std::wstring& text, int severity) { side_.SessionLog((text + L"\n").c_str(), severity); }

    // A failed operation ends the attempt, except a call given up because the window is closing:
    // nothing more is written then, the quit is served next.
    void FailAttemptWith(const ZtOutcome& outcome)
    {
        if (outcome.failure == ZtFailure::kCancelled)
            return;
        if (SaysServiceIsGone(outcome))
            BackToWatch(outcome);
        else
            FailAttempt(FailureText(outcome));
    }

    // The service is gone (nothing listens on its port, or it refuses the token): what was under
    // way ends, both buttons are disabled and the watch asks for the service until it answers. The
    // cause is said once, here; a connection that was up says that it ended with it.
    void BackToWatch(const ZtOutcome& outcome)
    {
        const std::wstring watch = LabelWith(MessageText(session_message::kServiceUnavailable), FailureText(outcome));
        LogLine(connectedNetwork_.empty() ? watch : LabelWith(MessageText(session_message::kNetworkLost), watch),
                SessionWindowSide::kSeverityError);
        connectedNetwork_.clear();
        StopChat();
        replyGroup_.Leave();
        ForgetLists();
        side_.SetButtonEnabled(kDisconnectButton, false);
        side_.SetButtonEnabled(kConnectButton, false);
        ready_ = false;
        lastServiceFailure_ = outcome;
        nextWatch_ = clock_.Now() + kServiceWatchIntervalMs;
    }

    // Ends a connect attempt that failed: the user may try again. cause is the failure's text.
    void FailAttempt(const std::wstring& cause)
    {
        replyGroup_.Leave();
        LogLine(LabelWith(MessageText(session_message::kOperationFailed), cause), SessionWindowSide::kSeverityError);
        side_.SetButtonEnabled(kConnectButton, true);
        side_.SetButtonEnabled(kDisconnectButton, false);
    }

    // Asks the service for the node status. Until it answers, the cause is logged whenever it
    // changes (not running, token refused, token unreadable: each code its own sentence), and the
    // watch asks again later.
    void Initialise()
    {
        // Asks start kServiceWatchIntervalMs apart, however long each one takes (up to its
        // deadline, shorter than the interval): the log promises that cadence.
        nextWatch_ = clock_.Now() + kServiceWatchIntervalMs;
        MakeManager(); // reads the token again: it may have become readable meanwhile
        const ZtOutcome outcome = manager_->getNodeStatus(nodeStatus_);
        if (outcome.failure == ZtFailure::kCancelled)
            return; // closing: the main loop serves the quit
        if (!outcome.Ok()) {
            if (outcome.failure != lastServiceFailure_.failure || outcome.httpStatus != lastServiceFailure_.httpStatus)
                LogLine(LabelWith(MessageText(session_message::kServiceUnavailable), FailureText(outcome)),
                        SessionWindowSide::kSeverityInformation);
            lastServiceFailure_ = outcome;
            return;
        }
        ready_ = true;
        if (answeredBefore_)
            LogLine(MessageText(session_message::kServiceAnswersAgain), SessionWindowSide::kSeverityInformation);
        // The connection (or attempt) ended with the service, which keeps its joined networks
        // across a restart: the network is left now, before Connect is given back.
        if (leaveOwed_)
            LeaveDiagnosisNetworks(true);
        answeredBefore_ = true;
        lastServiceFailure_ = ZtOutcome::Success();
        if (nodeStatus_.address)
            nodeAddress_ = *nodeStatus_.address;
        // The address is shown from a buffer of 50 characters; the OEM page has one byte per character.
        const std::wstring shown = WideFromOem(std::string_view(nodeAddress_).substr(0, kNodeAddressMaxChars));
        LogLine(LabelWith(MessageText(session_message::kNodeAddress), shown), SessionWindowSide::kSeverityInformation);
        side_.EnableButtonWithFocus(kConnectButton);
    }

    // Leaves the networks of the diagnosis controller (also those a crashed run left behind);
    // networks of other controllers stay joined. Failures are not reported; until one pass has
    // left every one of them, a leave stays owed. Within kLeaveBudget; stopOnQuit: give up between
    // calls once the window closes (its own leaving follows).
    void LeaveDiagnosisNetworks(bool stopOnQuit)
    {
        if (!stopOnQuit)
            manager_->SetCancelCheck({}); // the way out: these calls must not be given up
        std::function<bool()> keepGoing;
        if (stopOnQuit)
            keepGoing = [this] { return WaitForSingleObject(side_.quitEvent, 0) == WAIT_TIMEOUT; };
        if (manager_->LeaveDiagnosisNetworks(kLeaveBudget, keepGoing).Ok() && (!keepGoing || keepGoing()))
            leaveOwed_ = false;
    }

    void Connect()
    {
        connectedNetwork_.clear();
        const std::string network = Utf8FromWide(side_.networkId.Str());
        // The typed number keeps only its low 24 bits in the ID: both show which network is joined.
        std::string networkId = ZTNetworkManager::expandNetworkId(network, side_.ztPlanetPath);
        if (networkId.empty() && ZTNetworkManager::IsNetworkNumber(network)) {
            // Without a usable planet file there is no controller address to form the ID with:
            // the one line says so and why, and the attempt ends without asking the service.
            LogLine(LabelWith(MessageText(session_message::kJoining), side_.networkId.Str()) + L" ("
                        + LabelWith(MessageText(session_message::kNoNetworkIdWithoutPlanet),
                                    WideFromUtf8(side_.ztPlanetPath))
                        + L")",
                    SessionWindowSide::kSeverityError);
            side_.SetButtonEnabled(kConnectButton, false);
            side_.SetButtonEnabled(kConnectButton, true);
            side_.SetButtonEnabled(kDisconnectButton, false);
            return;
        }
        LogLine(LabelWith(MessageText(session_message::kJoining), side_.networkId.Str()) + L" ("
                    + LabelWith(MessageText(session_message::kNetworkIdLabel),
                                networkId.empty() ? L"-" : WideFromAscii(networkId))
                    + L")",
                SessionWindowSide::kSeverityInformation);
        LogLine(MessageText(session_message::kJoiningTail), SessionWindowSide::kSeverityInformation);
        side_.SetButtonEnabled(kConnectButton, false);

        LeaveDiagnosisNetworks(true);
        // Closed meanwhile: the main loop serves the quit; joining now would only delay it.
        if (WaitForSingleObject(side_.quitEvent, 0) != WAIT_TIMEOUT)
            return;

        replyGroup_.Leave(); // the group of an earlier connection, on its device
        leaveOwed_ = true; // from the join on, even one whose answer was lost
        if (const ZtOutcome joined = manager_->joinNetwork(network); !joined.Ok()) {
            FailAttemptWith(joined);
            return;
        }
        // Waiting for authorisation lasts until someone acts on the controller: Disconnect ends it.
        side_.SetButtonEnabled(kDisconnectButton, true);

        HANDLE watched[] = {side_.quitEvent, side_.disconnectEvent};
        int accessDeniedCount = 0;
        bool known = false; // NetworkNumberKnown was called in this attempt
        for (;;) {
            DWORD woken = clock_.WaitForEvents(2, watched, kPollIntervalMs);
            if (woken == WAIT_OBJECT_0 + 1) {
                Disconnect();
                return;
            }
            // A quit (or a failed wait) ends the attempt silently; the main loop serves the quit.
            if (woken != WAIT_TIMEOUT)
                return;
            NetworkStatusDto record;
            if (const ZtOutcome read = manager_->networkStatus(network, record); !read.Ok()) {
                FailAttemptWith(read);
                return;
            }
            // The join has made the network's device: the reply group is taken on it now, so that
            // the service has announced it to the network by the time the controller authorises.
            if (record.portDeviceName && !replyGroup_.HeldOnDevice())
                replyGroup_.HoldOnDevice(*record.portDeviceName);
            const NetworkState state = record.state;
            if ((state == NetworkState::kOk || state == NetworkState::kAccessDenied) && !known) {
                known = true;
                side_.NetworkNumberKnown(side_.networkId.Str());
            }
            if (state == NetworkState::kNotFound) {
                // The controller does not know the network: nothing will come of staying joined.
                LeaveDiagnosisNetworks(true);
                replyGroup_.Leave();
                LogLine(MessageText(session_message::kNetworkNotFound), SessionWindowSide::kSeverityError);
                side_.SetButtonEnabled(kConnectButton, true);
                side_.SetButtonEnabled(kDisconnectButton, false);
                return;
            }
            if (state == NetworkState::kOk) {
                NetworkUp(network);
                return;
            }
            if (state == NetworkState::kAccessDenied) {
                if (accessDeniedCount == 0)
                    LogLine(MessageText(session_message::kAccessDenied), SessionWindowSide::kSeverityInformation);
                ++accessDeniedCount;
            }
        }
    }

    // The service reported "OK": a second read fetches the assigned addresses.
    void NetworkUp(const std::string& network)
    {
        NetworkStatusDto record;
        ZtOutcome outcome = manager_->networkStatus(network, record);
        std::vector<std::string> addresses;
        if (outcome.Ok())
            outcome = UsableAddresses(record, addresses); // "OK" without an address is no connection
        if (!outcome.Ok()) {
            FailAttemptWith(outcome);
            return;
        }
        network_ = SessionNetwork {.nodeAddress = nodeAddress_, .ownAddresses = std::move(addresses)};
        if (record.routes)
            for (const ManagedRouteDto& route : *record.routes)
                if (route.target)
                    network_.managedRoutes.push_back(*route.target);
        // Held until the disconnect. Taken on the device during the wait for "OK" when the system
        // could; otherwise on the addresses now, so that the network knows the group before long.
        if (!(record.portDeviceName && replyGroup_.HoldOnDevice(*record.portDeviceName)))
            replyGroup_.Hold(network_.ownAddresses);
        LogLine(LabelWith(MessageText(session_message::kNetworkUp), JoinAddresses(network_.ownAddresses)),
                SessionWindowSide::kSeverityInformation);
        side_.SetButtonEnabled(kDisconnectButton, true);
        LogLine(MessageText(session_message::kLookingForInterface), SessionWindowSide::kSeverityInformation);
        connectedNetwork_ = network;
        failedChecks_ = 0;
        nextCheck_ = clock_.Now() + kConnectionCheckIntervalMs;
        pacing_.Begin(clock_.Now());
        SetEvent(side_.discoveryEvent);
    }

    // Reads the connected network's status; when it is no longer "OK" the connection ends as a
    // disconnect does. The network is left when the controller took it back (the authorisation
    // withdrawn, or the network unknown to it); otherwise the next connect or the quit leaves it.
    void CheckConnection()
    {
        nextCheck_ = clock_.Now() + kConnectionCheckIntervalMs;
        NetworkStatusDto record;
        const ZtOutcome outcome = manager_->networkStatus(connectedNetwork_, record);
        if (outcome.failure == ZtFailure::kCancelled)
            return; // closing
        if (SaysServiceIsGone(outcome)) {
            BackToWatch(outcome); // no second look: a refused connection is no slow answer
            return;
        }
        // A record without a status says nothing against the connection.
        if (outcome.Ok() && (record.state == NetworkState::kAbsent || record.state == NetworkState::kOk)) {
            failedChecks_ = 0;
            return;
        }
        if (!outcome.Ok() && ++failedChecks_ < kFailedChecksToEnd)
            return;
        std::wstring reason;
        if (!outcome.Ok())
            reason = FailureText(outcome);
        else if (record.state == NetworkState::kAccessDenied)
            reason = MessageText(session_message::kDeauthorised) + L" (ACCESS_DENIED)";
        else
            reason = LabelWith(MessageText(session_message::kNetworkStatusIs), WideFromAscii(*record.status));
        LogLine(LabelWith(MessageText(session_message::kNetworkLost), reason), SessionWindowSide::kSeverityError);
        connectedNetwork_.clear();
        StopChat();
        if (outcome.Ok() && (record.state == NetworkState::kAccessDenied || record.state == NetworkState::kNotFound))
            LeaveDiagnosisNetworks(true);
        replyGroup_.Leave();
        ForgetLists();
        side_.SetButtonEnabled(kDisconnectButton, false);
        side_.SetButtonEnabled(kConnectButton, true);
    }

    void StopChat()
    {
        if (ChatChannel* chat = side_.chatChannel.load(); chat != nullptr)
            SetEvent(chat->stopEvent);
    }

    // The connection is over: its lists go, no pass is due, and the window shows no interface.
    void ForgetLists()
    {
        const bool shown = !network_.interfaces.empty();
        network_ = SessionNetwork {};
        pacing_.End();
        if (shown)
            side_.ShowInterfaces({}, SessionWindowSide::kNoInterface);
    }

    void Disconnect()
    {
        connectedNetwork_.clear();
        StopChat();
        side_.SetButtonEnabled(kDisconnectButton, false);
        LeaveDiagnosisNetworks(true);
        replyGroup_.Leave();
        ForgetLists();
        LogLine(MessageText(session_message::kDisconnected), SessionWindowSide::kSeverityInformation);
        side_.SetButtonEnabled(kConnectButton, true);
        side_.SetButtonEnabled(kDisconnectButton, false);
    }

    SessionWindowSide& side_;
    SessionClock& clock_; // every reading of time and every timed wait of the worker
    std::unique_ptr<ZTNetworkManager> manager_;
    ReplyGroupMembership replyGroup_; // held from the join (or from "OK") until the connection ends
    SessionNetwork network_; // the network that is up: its addresses and the interfaces found
    DiscoveryPacing pacing_;
    NodeStatusDto nodeStatus_;
    std::string nodeAddress_;
    bool ready_ = false; // the service answered the node status
    ZtOutcome lastServiceFailure_; // the cause logged last while the service could not be used
    uint64_t nextWatch_ = 0; // while the service cannot be used: when it is asked next
    bool answeredBefore_ = false; // the service answered once: its return is announced
    bool leaveOwed_ = false; // a network was joined and no leave has certainly left it since
    std::string connectedNetwork_; // the number of the network that is up; empty otherwise
    uint64_t nextCheck_ = 0;
    int failedChecks_ = 0;
};

} // namespace

DWORD WINAPI SessionWorker(LPVOID parameter)
{
    SessionWorkerLoop loop(*static_cast<SessionWindowSide*>(parameter));
    return loop.Run();
}
