#pragma once
// The sentences that word outcomes of the network operations (vpn/zt_outcome.h), taken from the
// message table in the language in use: the session log words every failure with them. Message
// 200 + n holds the sentence of the n-th kind; the message file's English section repeats the
// built-in English sentences word for word, so rdiag and the session log say the same sentence.
// The session log's details come from the message file too; the failing layer's own (English)
// words are rdiag's only.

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

// What an outcome means for the user, every word in the language in use: the sentence, the detail
// that says what the failure names ("[connection refused by 127.0.0.1:9993]", left out where there
// is none), and the code last for support calls ("(error -1)", "（错误 -1）").
std::wstring FailureText(const ZtOutcome& outcome);
