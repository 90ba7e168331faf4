#pragma once
// The chat datagram: records packed one behind the other, no header, no padding.
//
//   offset 0  1 byte   type: 0 sender record (the sender label), 1 text record (the message text)
//   offset 1  2 bytes  byte count c, unsigned, little-endian
//   offset 3  c bytes  UTF-16LE code units, c / 2 of them, no terminator
//
// A message travels as a sender record followed by a text record. The receiving side reads at most
// kChatReceiveBufferSize bytes per wake-up, so EncodeChatMessage never builds a larger datagram.
// Everything here is a pure function except ShowChatDatagram, which calls into the window side.

#include <cstddef>
#include <string>
#include <vector>

class ChatWindowSide;

using ChatDatagram = std::vector<unsigned char>;

constexpr unsigned char kChatSenderRecord = 0;
constexpr unsigned char kChatTextRecord = 1;
constexpr size_t kChatRecordHeaderSize = 3;
constexpr size_t kChatReceiveBufferSize = 1024;
// Longest sender label EncodeChatMessage accepts, in UTF-16 code units: leaves room for at least
// 254 text units in every datagram.
constexpr size_t kMaxChatLabelUnits = 255;
// Longest record data a 16-bit byte count can describe, in UTF-16 code units.
constexpr size_t kMaxChatRecordUnits = 32767;

// One datagram holding the sender record of label and the text record of text, exactly as given:
// 6 + 2 x (label units + text units) bytes. Empty when either holds more than kMaxChatRecordUnits
// units, so that a wrapped byte count is never built.
ChatDatagram BuildChatDatagram(const std::u16string& label, const std::u16string& text);

// The datagrams that carry one message, in the order they must be sent. A message that fits in
// kChatReceiveBufferSize bytes is one datagram (the 14 bytes 00 04 00 61 00 62 00 01 04 00 68 00 69
// 00 for label "ab", text "hi"). A longer text is split, never inside a surrogate pair, into
// pieces that each travel with the full label in a datagram of at most kChatReceiveBufferSize
// bytes; a peer that decodes by the format shows the pieces in order, each under the label.
// Empty (nothing can be sent) when the label holds more than kMaxChatLabelUnits units.
std::vector<ChatDatagram> EncodeChatMessage(const std::wstring& label, const std::wstring& text);

struct ChatRecord
{
    bool sender = false; // true: sender record (label); false: text record
    std::wstring text;
};

// Why decoding of a buffer ended.
enum class ChatDecodeEnd {
    kComplete, // every byte was used
    kCutShort, // fewer than 3 bytes of record header left
    kZeroCount, // a record with byte count 0
    kPastEnd, // a byte count running past the end
    kUnknownType, // a type byte other than 0 and 1 (the rest of the buffer is not decoded)
};

struct ChatDecodeResult
{
    std::vector<ChatRecord> records; // the records to show, in order; records without units are left out
    ChatDecodeEnd end = ChatDecodeEnd::kComplete;
    size_t endOffset = 0; // offset of the record at which decoding ended (length when Complete)
};

// Decodes received bytes (several datagrams may stand one behind the other). An odd byte count c
// yields c / 2 units and the next record begins right behind them; unpaired surrogates become U+FFFD.
ChatDecodeResult DecodeChatDatagram(const unsigned char* bytes, size_t length);

// Decodes and shows each record as it is decoded, in the peer colour: a label as label + ":" + line
// feed, a text as text + line feed. Called on the transport thread.
void ShowChatDatagram(ChatWindowSide& window, const unsigned char* bytes, size_t length);
