#pragma once
// The sender label of own chat messages.

#include <string>

// The node address (UTF-8) as the label; when it is empty, the chat's own IPv4 address, and when
// that is empty too, "PC". A receiver stops at a sender record without units and shows nothing
// of its datagram, so an empty label is never sent.
std::wstring ChatSenderLabel(const std::string& nodeAddress, const std::string& localAddress);
