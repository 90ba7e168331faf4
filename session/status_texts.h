#pragma once
// The sentences that word outcomes of the network operations (vpn/zt_outcome.h), taken from the
// message table in the language in use: the session log words every failure with them. Message
// 200 + n holds the sentence of the n-th kind; the message file's English section repeats the
// built-in English sentences word for word, so rdiag and the session log say the same.

#include <string>

#include "vpn/zt_status_codes.h"

// The message number that holds the sentence of a kind of failure.
int StatusMessageNumber(ZtFailure which);

class MessageTableStatusTexts : public StatusTextSource
{
public:
    // UTF-8; empty when the message file does not define the number.
    std::string Text(ZtFailure which) const override;
};

// What an outcome means for the user, in the language in use: "<sentence> [<detail>] (<code>)",
// the detail (what the failed call said) left out when empty. The code stays at the end for
// support calls.
std::wstring FailureText(const ZtOutcome& outcome);
