#include "session/session_window_side.h"

#include <utility>

#include "platform/synch.h"

SessionWindowSide::SessionWindowSide()
{
    initEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    connectEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    disconnectEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    discoveryEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    chooseInterfaceEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    quitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

SessionWindowSide::~SessionWindowSide()
{
    CloseEvents();
}

void SessionWindowSide::CloseEvents()
{
    for (HANDLE* event :
         {&initEvent, &connectEvent, &disconnectEvent, &discoveryEvent, &chooseInterfaceEvent, &quitEvent}) {
        if (*event != nullptr)
            CloseHandle(*event);
        *event = nullptr;
    }
}

void SessionWindowSide::ChooseInterface(std::string address)
{
    {
        std::lock_guard<std::mutex> lock(choiceMutex_);
        chosenInterface_ = std::move(address);
    }
    SetEvent(chooseInterfaceEvent);
}

std::string SessionWindowSide::TakeChosenInterface()
{
    std::lock_guard<std::mutex> lock(choiceMutex_);
    return std::exchange(chosenInterface_, {});
}
