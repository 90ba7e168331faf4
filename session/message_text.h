#pragma once
// Message numbers of the session log and their lookup in the message table.

#include <string>

namespace session_message {
constexpr int kNodeAddress = 6; // "%s %s\n" with the node address
constexpr int kServiceUnavailable = 8; // alone, no line feed; the worker ends
constexpr int kNetworkNotFound = 15; // "%s\n"
constexpr int kAccessDenied = 16; // "%s\n", once per attempt
constexpr int kNetworkUp = 17; // "%s\n"
constexpr int kOperationFailed = 18; // "%s %d\n" with the status code
constexpr int kJoining = 19; // "%s %s" with the network number, no line feed
constexpr int kJoiningTail = 26; // "  %s\n", completes the line of 19
constexpr int kInterfaceFound = 35; // "%s %s\n" with the interface's label
} // namespace session_message

// The text of number in the language loaded last; empty when the message file does not define it,
// so the line is still written with its argument.
std::wstring MessageText(int number);
