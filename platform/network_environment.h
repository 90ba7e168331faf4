#pragma once
// The process-wide networking environment that the program starts before any socket or HTTP call
// and ends after its message loop, as the HTTP library's environment start does with Winsock.

// Returns false when the environment cannot be started.
bool NetworkEnvironmentStart();
void NetworkEnvironmentEnd();
