#pragma once
// Message numbers of the session log and their lookup in the message table.

#include <string>

namespace session_message {
constexpr int kNodeAddress = 6; // label before the node address
constexpr int kServiceUnavailable = 8; // the service cannot be used yet; followed by the cause
constexpr int kNetworkNotFound = 15;
constexpr int kAccessDenied = 16; // once per attempt
constexpr int kNetworkUp = 17; // label before the addresses this PC got
constexpr int kOperationFailed = 18; // followed by the cause and the status code
constexpr int kJoining = 19; // label before the typed network number
constexpr int kJoiningTail = 26; // the line after 19: please wait
constexpr int kInterfaceFound = 35; // label before an interface's label and address
constexpr int kNetworkIdLabel = 50; // label before the 16-digit network ID
constexpr int kDisconnected = 51;
constexpr int kLookingForInterface = 52; // once, after 17
constexpr int kNetworkLost = 53; // label before the status that ended a connection
constexpr int kDeauthorised = 55; // reason after 53: "ACCESS_DENIED" while connected
constexpr int kNetworkStatusIs = 56; // label before another status that ended a connection
constexpr int kNoNetworkIdWithoutPlanet = 57; // after 19 and the number: no planet file; label before its path
constexpr int kStillLooking = 75; // no interface yet, 10 s after 17 and every minute: what to check
constexpr int kChatMovedTo = 76; // label before the interface the user moved the chat to
constexpr int kServiceAnswersAgain = 58; // the service answers again after it was gone: Connect is back
// Details of a failure's sentence, in brackets after it: labels before what the failure names, or
// whole texts.
constexpr int kDetailRefusedBy = 230; // label before the service's address
constexpr int kDetailNoConnectionTo = 231; // label before the service's address
constexpr int kDetailNoWholeAnswer = 232;
constexpr int kDetailConnectionEnded = 233;
constexpr int kDetailAnswerTooLarge = 234;
constexpr int kDetailNoTokenFrom = 235; // label before the token files tried
constexpr int kDetailNoPlanetAt = 236; // label before the planet file's path
constexpr int kDetailEntered = 237; // label before the text refused as a network number
constexpr int kDetailNotLeft = 238; // label before the network the service did not leave
// The code at the end of a failure's text: 240, a blank, the code, 241.
constexpr int kErrorCodeOpen = 240;
constexpr int kErrorCodeClose = 241;
} // namespace session_message

// The text of number in the language loaded last; empty when the message file does not define it,
// so the line is still written with its argument.
std::wstring MessageText(int number);

// label, a blank and value; without the blank when the label ends in full-width punctuation
// ("地址：" + "4f2a91c3d7"), as Chinese text sets a value after a colon.
std::wstring LabelWith(const std::wstring& label, const std::wstring& value);
