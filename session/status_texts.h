#pragma once
// The sentences that word status codes (vpn/zt_status_codes.h), taken from the message table in
// the language in use: the session log words every failure with them. Message 200 + n holds the
// sentence of the n-th cause; the message file's English section repeats the built-in English
// sentences word for word, so rdiag and the session log say the same.

#include <string>

#include "vpn/zt_status_codes.h"

// The message number that holds the sentence of a cause.
int StatusMessageNumber(StatusText which);

class MessageTableStatusTexts : public StatusTextSource
{
public:
    // UTF-8; empty when the message file does not define the number.
    std::string Text(StatusText which) const override;
};

// What a status code means for the user, in the language in use: "<sentence> [<detail>] (<code>)",
// the detail (the failed call's own words, ZTNetworkManager::lastFailureReason) left out when
// empty. The code stays at the end for support calls.
std::wstring FailureText(int code, const std::string& detail = {});
