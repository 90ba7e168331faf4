// Fuzzes the chat datagram decoder with received bytes, and the encoder with the same bytes read as
// UTF-16: decoding never reads outside the buffer or yields a surrogate, and every message the
// encoder builds decodes back to its label and text.
#include <cstdint>
#include <cstdlib>

#include "chat/chat_datagram.h"
#include "chat/chat_utf16.h"
#include "chat/chat_window_side.h"

namespace {

class CountingWindow : public ChatWindowSide
{
public:
    void AppendChatText(const std::wstring& text, bool) override { characters += text.size(); }
    void SetSendButtonEnabled(bool) override { }
    size_t characters = 0;
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool HasSurrogate(const std::wstring& text)
{
    for (wchar_t ch : text)
        if (ch >= 0xD800 && ch <= 0xDFFF)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ChatDecodeResult decoded = DecodeChatDatagram(data, size);
    Check(decoded.endOffset <= size);
    for (const ChatRecord& record : decoded.records)
        Check(!record.text.empty() && !HasSurrogate(record.text));
    CountingWindow window;
    ShowChatDatagram(window, data, size);

    if (size < 1)
        return 0;
    std::u16string units;
    for (size_t i = 1; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const size_t split = std::min<size_t>(data[0], units.size());
    const std::wstring label = FromUtf16(units.data(), split);
    const std::wstring text = FromUtf16(units.data() + split, units.size() - split);
    const auto datagrams = EncodeChatMessage(label, text);
    if (label.empty() || datagrams.empty())
        return 0;
    std::wstring joined;
    for (const ChatDatagram& datagram : datagrams) {
        Check(datagram.size() <= kChatReceiveBufferSize);
        const ChatDecodeResult back = DecodeChatDatagram(datagram.data(), datagram.size());
        Check(!back.records.empty() && back.records[0].sender && back.records[0].text == label);
        if (back.records.size() > 1)
            joined += back.records[1].text;
    }
    Check(joined == text);
    return 0;
}
