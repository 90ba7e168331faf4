#include "session/status_texts.h"

#include "platform/text_conversion.h"
#include "session/message_text.h"

namespace {

bool IsFullWidthPunctuation(wchar_t c)
{
    // CJK symbols and punctuation (U+3000-U+303F) and the full-width forms (U+FF00-U+FFEF).
    return (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
}

// text, a blank and tail; without the blank where either side is full-width punctuation
// ("该服务" + "（错误 -3）").
std::wstring Joined(const std::wstring& text, const std::wstring& tail)
{
    if (text.empty() || tail.empty())
        return text + tail;
    if (IsFullWidthPunctuation(text.back()) || IsFullWidthPunctuation(tail.front()))
        return text + tail;
    return text + L" " + tail;
}

// The message of the detail that says what a failure names, with that as its value; empty where
// the sentence says it all. Never the failing layer's own words: they are English (rdiag shows
// them).
std::wstring DetailOf(const ZtOutcome& outcome)
{
    const std::wstring subject = WideFromUtf8(outcome.subject);
    const auto named
        = [&](int number) { return subject.empty() ? std::wstring() : LabelWith(MessageText(number), subject); };
    switch (outcome.failure) {
    case ZtFailure::kNoService:
        return named(session_message::kDetailRefusedBy);
    case ZtFailure::kConnectTimeout:
        return named(session_message::kDetailNoConnectionTo);
    case ZtFailure::kNoAnswer:
        return MessageText(session_message::kDetailNoWholeAnswer);
    case ZtFailure::kConnectionLost:
        return MessageText(session_message::kDetailConnectionEnded);
    case ZtFailure::kBodyTooLarge:
        return MessageText(session_message::kDetailAnswerTooLarge);
    case ZtFailure::kTokenUnreadable:
        return named(session_message::kDetailNoTokenFrom);
    case ZtFailure::kNoPlanet:
        return named(session_message::kDetailNoPlanetAt);
    case ZtFailure::kBadNetworkNumber:
        return named(session_message::kDetailEntered);
    case ZtFailure::kRefusedInAnswer:
        return named(session_message::kDetailNotLeft);
    default:
        return {};
    }
}

} // namespace

int StatusMessageNumber(ZtFailure which)
{
    switch (which) {
    case ZtFailure::kNone:
        return 200;
    case ZtFailure::kNoService:
        return 201;
    case ZtFailure::kConnectTimeout:
        return 202;
    case ZtFailure::kNoAnswer:
        return 203;
    case ZtFailure::kConnectionLost:
        return 204;
    case ZtFailure::kBadAnswer:
        return 205;
    case ZtFailure::kBodyTooLarge:
        return 206;
    case ZtFailure::kTokenRefused:
        return 207;
    case ZtFailure::kTokenUnreadable:
        return 208;
    case ZtFailure::kBadNetworkId:
        return 209;
    case ZtFailure::kBadNetworkNumber:
        return 210;
    case ZtFailure::kNotFound:
        return 211;
    case ZtFailure::kServiceFailed:
        return 212;
    case ZtFailure::kRequestFailed:
        return 213;
    case ZtFailure::kNoAddress:
        return 214;
    case ZtFailure::kCancelled:
        return 215;
    case ZtFailure::kNoIPv4Address:
        return 216;
    case ZtFailure::kRefusedInAnswer:
        return 217;
    case ZtFailure::kNoPlanet:
        return 218;
    }
    return 213;
}

std::string MessageTableStatusTexts::Text(ZtFailure which) const
{
    return Utf8FromWide(MessageText(StatusMessageNumber(which)));
}

std::wstring FailureText(const ZtOutcome& outcome)
{
    std::wstring text = MessageText(StatusMessageNumber(outcome.failure));
    if (outcome.Ok())
        return text;
    if (const std::wstring detail = DetailOf(outcome); !detail.empty())
        text = Joined(text, L"[" + detail + L"]");
    return Joined(text,
                  MessageText(session_message::kErrorCodeOpen) + L" " + std::to_wstring(OutcomeCode(outcome))
                      + MessageText(session_message::kErrorCodeClose));
}
