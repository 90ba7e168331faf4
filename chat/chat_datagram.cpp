/*
 * Turns a label and a text into size-limited datagrams and turns received bytes back into records
 * for the window. Encoding converts both strings to UTF-16 first, because all limits count 16-bit
 * units, then cuts the text and packs each piece behind the full label. Decoding walks the buffer
 * record by record and stops at the first one it cannot use, keeping the records before it.
 */
#include "chat/chat_datagram.h"

#include <algorithm>

#include "chat/chat_utf16.h"
#include "chat/chat_window_side.h"

namespace {

constexpr size_t kDatagramOverhead = 2 * kChatRecordHeaderSize;

void AppendRecord(ChatDatagram& out, unsigned char type, const std::u16string& units)
{
    // The count is in bytes, low byte first. The callers' limit of 32767 units gives at most
    // 65534, which still fits the two bytes.
    const size_t count = 2 * units.size();
    out.push_back(type);
    out.push_back(static_cast<unsigned char>(count & 0xFF));
    out.push_back(static_cast<unsigned char>((count >> 8) & 0xFF));
    for (char16_t unit : units) {
        out.push_back(static_cast<unsigned char>(unit & 0xFF));
        out.push_back(static_cast<unsigned char>((unit >> 8) & 0xFF));
    }
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

ChatDatagram BuildChatDatagram(const std::u16string& label, const std::u16string& text)
{
    if (label.size() > kMaxChatRecordUnits || text.size() > kMaxChatRecordUnits)
        return {};
    ChatDatagram out;
    out.reserve(kDatagramOverhead + 2 * (label.size() + text.size()));
    AppendRecord(out, kChatSenderRecord, label);
    AppendRecord(out, kChatTextRecord, text);
    return out;
}

std::vector<ChatDatagram> EncodeChatMessage(const std::wstring& label, const std::wstring& text)
{
    const std::u16string label16 = ToUtf16(label);
    const std::u16string text16 = ToUtf16(text);
    if (label16.size() > kMaxChatLabelUnits)
        return {};
    // Units left for text beside the label: (1024 - 6) / 2 = 509, less the label. A two-unit label
    // leaves 507, the longest allowed label 254, so the subtraction cannot wrap once the label
    // check has passed.
    const size_t pieceUnits = (kChatReceiveBufferSize - kDatagramOverhead) / 2 - label16.size();
    std::vector<ChatDatagram> out;
    size_t position = 0;
    // The body runs at least once, so an empty text still yields one datagram, with a text record
    // of count 0.
    do {
        size_t take = std::min(pieceUnits, text16.size() - position);
        // Keep a surrogate pair in one piece.
        const size_t end = position + take;
        // If a piece of 507 units would end on the first half of a pair, 506 are taken and the
        // next piece starts with the whole pair. The take > 1 condition keeps every step moving
        // forward.
        if (take > 1 && end < text16.size() && IsHighSurrogate(text16[end - 1]) && IsLowSurrogate(text16[end]))
            --take;
        out.push_back(BuildChatDatagram(label16, text16.substr(position, take)));
        position += take;
    } while (position < text16.size());
    return out;
}

ChatDecodeResult DecodeChatDatagram(const unsigned char* bytes, size_t length)
{
    ChatDecodeResult result;
    size_t p = 0;
    while (p < length) {
        const unsigned char type = bytes[p];
        // Noted before p moves past the header, so each early return reports the start of the
        // offending record, not of its data.
        result.endOffset = p;
        if (type != kChatSenderRecord && type != kChatTextRecord) {
            result.end = ChatDecodeEnd::kUnknownType;
            return result;
        }
        if (p + kChatRecordHeaderSize > length) {
            result.end = ChatDecodeEnd::kCutShort;
            return result;
        }
        const size_t count = static_cast<size_t>(bytes[p + 1]) | (static_cast<size_t>(bytes[p + 2]) << 8);
        p += kChatRecordHeaderSize;
        if (count == 0) {
            result.end = ChatDecodeEnd::kZeroCount;
            return result;
        }
        // Must come before the units are read, as the loop below relies on all count bytes lying
        // inside the buffer.
        if (p + count > length) {
            result.end = ChatDecodeEnd::kPastEnd;
            return result;
        }
        std::u16string units(count / 2, u'\0');
        // p advances two bytes per unit built, so a count of 5 gives two units and moves p by 4. A
        // count of 1 gives none, adds no record, and its data byte is read as the next type.
        for (size_t i = 0; i < units.size(); ++i, p += 2)
            units[i] = static_cast<char16_t>(bytes[p] | (bytes[p + 1] << 8));
        if (!units.empty())
            result.records.push_back({type == kChatSenderRecord, FromUtf16(units)});
    }
    result.endOffset = length;
    return result;
}

void ShowChatDatagram(ChatWindowSide& window, const unsigned char* bytes, size_t length)
{
    // Decoding is cheap next to showing, so the whole buffer is decoded first; the window then sees
    // the records in the same order and with the same stops as a record-by-record decoder gives.
    for (const ChatRecord& record : DecodeChatDatagram(bytes, length).records)
        window.AppendChatText(record.sender ? record.text + L":\n" : record.text + L"\n", false);
}
