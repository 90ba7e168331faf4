#include "session/status_texts.h"

#include "platform/text_conversion.h"
#include "session/message_text.h"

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
    return WideFromUtf8(DescribeStatus(outcome, MessageTableStatusTexts()));
}
