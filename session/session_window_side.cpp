/*
 * Creates the worker's events and closes them; closed handles become null, so the destructor can
 * safely follow an explicit CloseEvents.
 */
#include "session/session_window_side.h"

#include "platform/synch.h"

SessionWindowSide::SessionWindowSide()
{
    initEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    connectEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    disconnectEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    discoveryEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // Manual reset keeps a quit visible to each later wait, whereas the first wait would use up an
    // auto-reset event.
    quitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

SessionWindowSide::~SessionWindowSide()
{
    CloseEvents();
}

void SessionWindowSide::CloseEvents()
{
    for (HANDLE* event : {&initEvent, &connectEvent, &disconnectEvent, &discoveryEvent, &quitEvent}) {
        if (*event != nullptr)
            CloseHandle(*event);
        *event = nullptr;
    }
}
