#pragma once
// What the session worker knows of its window: the events it waits on, the entered network number,
// the interface the user chose, the chat it hands the peer to, and the operations to report to the
// user. The session window (ui/) implements it; tests drive the worker with a recording one.
//
// Threads: the events, networkId, chatChannel and workerClock are set up on the UI thread;
// networkId is written before connectEvent is signalled and read by the worker only after it
// served that event; the chosen interface is handed over under choiceMutex_ by ChooseInterface,
// which then signals chooseInterfaceEvent. The worker owns the session's lists (own addresses, interfaces found) and
// hands the window what it shows through ShowInterfaces. SessionLog, SetButtonEnabled,
// EnableButtonWithFocus, NetworkNumberKnown and ShowInterfaces are called on the worker thread and
// must never wait for the UI thread, which waits for the worker while the window is destroyed.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "session/session_clock.h"
#include "toolkit/core/dui_string.h"
#include "vpn/zt_network_manager.h"

struct ChatChannel;

// One vehicle interface that answered the discovery: its label (UTF-8) and its IPv4 address.
struct FoundInterface
{
    std::string label;
    std::string address;
    bool operator==(const FoundInterface&) const = default;
};

class SessionWindowSide
{
public:
    static constexpr int kSeverityInformation = 0;
    static constexpr int kSeverityError = 2;

    static constexpr size_t kNoInterface = static_cast<size_t>(-1);

    // Creates initEvent, connectEvent, disconnectEvent, discoveryEvent, chooseInterfaceEvent (auto
    // reset) and then quitEvent (manual reset), none signalled.
    SessionWindowSide();
    // Closes whatever CloseEvents has not closed yet.
    virtual ~SessionWindowSide();
    SessionWindowSide(const SessionWindowSide&) = delete;
    SessionWindowSide& operator=(const SessionWindowSide&) = delete;

    // Closes the events that are set, in creation order, quitEvent last, and sets each to null.
    // Only once the worker has ended.
    void CloseEvents();

    // Appends text (the caller adds any line feed) in the colour of severity 0 or 2.
    virtual void SessionLog(const wchar_t* text, int severity) = 0;
    // Enables or disables the button named name, updates its parent, then shows the window with
    // activation (show and take focus).
    virtual void SetButtonEnabled(const wchar_t* name, bool state) = 0;
    // The start-up variant: enables the button, updates it and its parent and gives it the focus;
    // the window is not shown.
    virtual void EnableButtonWithFocus(const wchar_t* name) = 0;
    // The controller knows the network of number: the service reported it as up or as waiting for
    // this PC's authorisation. Once per attempt; a number refused as unknown never comes here. The
    // window keeps it as the last number used.
    virtual void NetworkNumberKnown(const std::wstring& number) = 0;
    // The interfaces found in this connection, in the order first heard, and the index of the one
    // the chat talks to (kNoInterface while none). Called whenever either changes; an empty list
    // when the connection ends.
    virtual void ShowInterfaces(const std::vector<FoundInterface>& interfaces, size_t chatWith) = 0;

    // Any thread (the UI's): the user wants to chat with the found interface at address. The
    // worker takes it after serving chooseInterfaceEvent; a choice not yet taken is replaced.
    void ChooseInterface(std::string address);
    // Worker thread: the address chosen last, or empty.
    std::string TakeChosenInterface();

    HANDLE initEvent = nullptr;
    HANDLE connectEvent = nullptr;
    HANDLE quitEvent = nullptr; // never reset: once set the worker ends
    HANDLE disconnectEvent = nullptr;
    HANDLE discoveryEvent = nullptr; // set by the worker only
    HANDLE chooseInterfaceEvent = nullptr; // set by ChooseInterface

    CDuiString networkId; // eight decimal digits, as the network ID dialog accepted them

    // The chat the found peer is handed to; null when there is none. Owned by the chat window.
    std::atomic<ChatChannel*> chatChannel {nullptr};

    // Where the worker's ZTNetworkManager finds the local service; the program keeps the defaults.
    std::string ztTokenPath = ZTNetworkManager::DefaultTokenPath();
    std::string ztPlanetPath = ZTNetworkManager::DefaultPlanetPath();
    int ztPort = ZTNetworkManager::kPortFromFile; // the service home's port file, else 9993
    // The worker's time and timed waits; set before the worker starts, outlives it. The program
    // keeps the system's; a test gives one whose time it moves itself.
    SessionClock* workerClock = &SessionClock::System();

private:
    std::mutex choiceMutex_; // guards chosenInterface_
    std::string chosenInterface_;
};
