#include "session/status_texts.h"

#include "platform/text_conversion.h"
#include "session/message_text.h"

int StatusMessageNumber(StatusText which)
{
    switch (which) {
    case StatusText::kSuccess:
        return 200;
    case StatusText::kNoService:
        return 201;
    case StatusText::kConnectTimeout:
        return 202;
    case StatusText::kNoAnswer:
        return 203;
    case StatusText::kConnectionLost:
        return 204;
    case StatusText::kBadAnswer:
        return 205;
    case StatusText::kBodyTooLarge:
        return 206;
    case StatusText::kTokenRefused:
        return 207;
    case StatusText::kTokenUnreadable:
        return 208;
    case StatusText::kBadNetworkId:
        return 209;
    case StatusText::kBadNetworkNumber:
        return 210;
    case StatusText::kNotFound:
        return 211;
    case StatusText::kServiceFailed:
        return 212;
    case StatusText::kRequestFailed:
        return 213;
    case StatusText::kNoAddress:
        return 214;
    case StatusText::kCancelled:
        return 215;
    case StatusText::kNoIPv4Address:
        return 216;
    }
    return 213;
}

std::string MessageTableStatusTexts::Text(StatusText which) const
{
    return Utf8FromWide(MessageText(StatusMessageNumber(which)));
}

std::wstring FailureText(int code, const std::string& detail)
{
    return WideFromUtf8(DescribeStatus(code, detail, MessageTableStatusTexts()));
}
