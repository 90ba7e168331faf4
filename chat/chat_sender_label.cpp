/*
 * Picks the first address that still has text after conversion from UTF-8, else a fixed label.
 */
#include "chat/chat_sender_label.h"

#include "platform/text_conversion.h"

std::wstring ChatSenderLabel(const std::string& nodeAddress, const std::string& localAddress)
{
    for (const std::string* candidate : {&nodeAddress, &localAddress}) {
        std::wstring label = WideFromUtf8(*candidate);
        if (!label.empty())
            return label;
    }
    return L"PC";
}
