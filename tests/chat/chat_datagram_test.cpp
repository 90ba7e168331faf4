// The chat datagram: the wire bytes of a message, the decoder's stops, UTF-16 both ways, and how a
// message too long for one datagram is split.
#include <gtest/gtest.h>

#include "chat/chat_datagram.h"
#include "chat/chat_utf16.h"
#include "tests/chat/recording_chat_window.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Checks the chat wire format in both directions: messages are encoded and compared with bytes or
// decoded again, and handwritten bytes go through the decoder. A record is a type byte, a
// little-endian 16-bit byte count and UTF-16 units, low byte first. Shown is the shared receiving
// path: it lets ShowChatDatagram write into a recording window, fails when a line is marked as the
// user's own, and returns the peer's lines. Labels come out with a colon and a line feed, texts
// with a line feed.
std::vector<std::wstring> Shown(const Bytes& bytes)
{
    RecordingChatWindow window;
    ShowChatDatagram(window, bytes.data(), bytes.size());
    for (const auto& append : window.Appends())
        EXPECT_FALSE(append.own);
    return window.PeerTexts();
}

// Type 0 is the sender label, with count 04 00 for the four bytes of "ab"; type 1 is the text,
// with the same count for "hi". Each record takes 3 + 4 bytes, 14 together.
const Bytes kExample = {0x00, 0x04, 0x00, 0x61, 0x00, 0x62, 0x00, 0x01, 0x04, 0x00, 0x68, 0x00, 0x69, 0x00};

TEST(ChatDatagramExample, LabelAbTextHiIsTheFourteenBytesBothWays)
{
    auto datagrams = EncodeChatMessage(L"ab", L"hi");
    ASSERT_EQ(datagrams.size(), 1u);
    EXPECT_EQ(datagrams[0], kExample);
    EXPECT_EQ(Shown(kExample), (std::vector<std::wstring> {L"ab:\n", L"hi\n"}));
}

struct DecodeCase
{
    const char* name;
    Bytes bytes;
    // Lines expected in the window, in order; records completed before a stop stay in the list.
    std::vector<std::wstring> shown;
    ChatDecodeEnd end;
};

class ChatDecodeTest : public ::testing::TestWithParam<DecodeCase>
{
};

// The bytes are decoded twice because Shown returns the lines but not the reason for the end.
TEST_P(ChatDecodeTest, ShowsTheRecordsBeforeTheStop)
{
    const DecodeCase& c = GetParam();
    EXPECT_EQ(Shown(c.bytes), c.shown);
    EXPECT_EQ(DecodeChatDatagram(c.bytes.data(), c.bytes.size()).end, c.end);
}

// Two whole messages in one buffer show that decoding goes on after a text record: 28 bytes give
// four lines.
Bytes Twice(const Bytes& bytes)
{
    Bytes out = bytes;
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// In CountPastTheEnd the count says 6 with four bytes left, and the record is dropped whole
// instead of being shown in part. HeaderCutShort leaves two bytes where a header needs three. In
// UnpairedHighSurrogate, 3D D8 is the unit 0xD83D; no low half follows, so it becomes U+FFFD and
// the "A" behind it is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatDecodeTest,
    ::testing::Values(
        DecodeCase {"TextOnly", {0x01, 0x04, 0x00, 0x68, 0x00, 0x69, 0x00}, {L"hi\n"}, ChatDecodeEnd::kComplete},
        DecodeCase {"SenderOnly", {0x00, 0x04, 0x00, 0x61, 0x00, 0x62, 0x00}, {L"ab:\n"}, ChatDecodeEnd::kComplete},
        // An empty sender record ends the buffer: not even the text behind it is shown.
        DecodeCase {"EmptySenderStops",
                    {0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x68, 0x00, 0x69, 0x00},
                    {},
                    ChatDecodeEnd::kZeroCount},
        DecodeCase {"ZeroCountAfterALabel",
                    {0x00, 0x04, 0x00, 0x61, 0x00, 0x62, 0x00, 0x01, 0x00, 0x00},
                    {L"ab:\n"},
                    ChatDecodeEnd::kZeroCount},
        DecodeCase {"CountPastTheEnd",
                    {0x00, 0x04, 0x00, 0x61, 0x00, 0x62, 0x00, 0x01, 0x06, 0x00, 0x68, 0x00, 0x69, 0x00},
                    {L"ab:\n"},
                    ChatDecodeEnd::kPastEnd},
        DecodeCase {"HeaderCutShort",
                    {0x00, 0x04, 0x00, 0x61, 0x00, 0x62, 0x00, 0x01, 0x04},
                    {L"ab:\n"},
                    ChatDecodeEnd::kCutShort},
        // c = 5 yields two units; the text record begins right behind them.
        DecodeCase {"OddCount",
                    {0x00, 0x05, 0x00, 0x61, 0x00, 0x62, 0x00, 0x01, 0x04, 0x00, 0x68, 0x00, 0x69, 0x00},
                    {L"ab:\n", L"hi\n"},
                    ChatDecodeEnd::kComplete},
        // c = 1 yields no unit: nothing is shown for it and the next record begins at once.
        DecodeCase {"CountOneIsAnEmptyLabel",
                    {0x00, 0x01, 0x00, 0x01, 0x04, 0x00, 0x68, 0x00, 0x69, 0x00},
                    {L"hi\n"},
                    ChatDecodeEnd::kComplete},
        DecodeCase {"UnknownTypeStops",
                    {0x00, 0x04, 0x00, 0x61, 0x00, 0x62, 0x00, 0x07, 0x02, 0x00, 0x41, 0x00, 0x01, 0x04, 0x00, 0x68,
                     0x00, 0x69, 0x00},
                    {L"ab:\n"},
                    ChatDecodeEnd::kUnknownType},
        DecodeCase {
            "NonBmpCharacter", {0x01, 0x04, 0x00, 0x3D, 0xD8, 0x00, 0xDE}, {L"\U0001F600\n"}, ChatDecodeEnd::kComplete},
        DecodeCase {"UnpairedHighSurrogate",
                    {0x01, 0x04, 0x00, 0x3D, 0xD8, 0x41, 0x00},
                    {L"\uFFFDA\n"},
                    ChatDecodeEnd::kComplete},
        DecodeCase {"LoneLowSurrogate",
                    {0x01, 0x04, 0x00, 0x00, 0xDC, 0x3D, 0xD8},
                    {L"\uFFFD\uFFFD\n"},
                    ChatDecodeEnd::kComplete},
        DecodeCase {"TwoDatagramsBehindEachOther",
                    Twice(kExample),
                    {L"ab:\n", L"hi\n", L"ab:\n", L"hi\n"},
                    ChatDecodeEnd::kComplete}),
    [](const ::testing::TestParamInfo<DecodeCase>& p) { return std::string(p.param.name); });

TEST(ChatUtf16, NonBmpCharacterRoundTripsThroughTheWire)
{
    // U+10000 and U+10FFFF are the lowest and highest characters that need a surrogate pair. With
    // x and y the text has 2 + 3 * 2 = 8 units, so the datagram has 6 header bytes and 20 bytes of
    // text and label.
    const std::wstring text = L"x\U0001F600y\U00010000\U0010FFFF";
    auto datagrams = EncodeChatMessage(L"\u00e9\u4e2d", text);
    ASSERT_EQ(datagrams.size(), 1u);
    // Three characters above U+FFFF take two units each.
    EXPECT_EQ(datagrams[0].size(), 6u + 2 * (2 + 8));
    EXPECT_EQ(Shown(datagrams[0]), (std::vector<std::wstring> {L"\u00e9\u4e2d:\n", text + L"\n"}));
}

TEST(ChatUtf16, WideValuesThatAreNoCharacterTravelAsReplacement)
{
    // A lone high and a lone low surrogate; in 32-bit wide text (Linux) also a value above
    // U+10FFFF, which 16-bit wide text (Windows) cannot hold.
    std::wstring text;
    text.push_back(static_cast<wchar_t>(0xD800));
    // The size is tested again inside the cast because this branch is compiled on Windows too,
    // where 0x110000 does not fit a 16-bit wchar_t.
    if (sizeof(wchar_t) == 4)
        text.push_back(static_cast<wchar_t>(sizeof(wchar_t) == 4 ? 0x110000 : 0));
    text.push_back(L'a');
    text.push_back(static_cast<wchar_t>(0xDFFF));
    EXPECT_EQ(ToUtf16(text),
              sizeof(wchar_t) == 4 ? std::u16string(u"\uFFFD\uFFFDa\uFFFD") : std::u16string(u"\uFFFDa\uFFFD"));
}

// The count field holds at most 65535 bytes. One unit more than the longest record would need
// 65536, which wraps to 0, and the decoder takes a zero count as a stop.
TEST(ChatDatagramBuild, NeverWrapsTheByteCount)
{
    const std::u16string most(kMaxChatRecordUnits, u'a');
    ChatDatagram fits = BuildChatDatagram(u"ab", most);
    ASSERT_EQ(fits.size(), 6u + 2 * (2 + kMaxChatRecordUnits));
    // The label "ab" fills bytes 0 to 6 and byte 7 is the text record's type, so bytes 8 and 9 are
    // its count.
    EXPECT_EQ(fits[8], 0xFE); // 65534, little-endian
    EXPECT_EQ(fits[9], 0xFF);
    // The limit holds for the text and for the label alike; an empty datagram is the sign of
    // refusal.
    EXPECT_TRUE(BuildChatDatagram(u"ab", most + u'a').empty());
    EXPECT_TRUE(BuildChatDatagram(most + u'a', u"hi").empty());
}

// Every datagram of a long message fits the receiver's buffer, carries the label, and the pieces
// put together give the text back.
struct SplitCase
{
    const char* name;
    std::wstring label;
    std::wstring text;
    // Expected number of datagrams. For 40000 units at 505 each, 79 full ones carry 39895 and the
    // 80th carries the last 105.
    size_t datagrams;
};

class ChatSplitTest : public ::testing::TestWithParam<SplitCase>
{
};

// A full datagram with a 4-unit label takes 6 + 2 * 509 = 1024 bytes. In
// PairAtTheBoundaryStaysWhole one unit is still free after 504 letters, but the pair needs two, so
// it moves to the second datagram together with the "b".
TEST_P(ChatSplitTest, PiecesFitTheReceiverAndShowTheTextInOrder)
{
    const SplitCase& c = GetParam();
    auto datagrams = EncodeChatMessage(c.label, c.text);
    ASSERT_EQ(datagrams.size(), c.datagrams);
    std::wstring joined;
    for (const auto& datagram : datagrams) {
        EXPECT_LE(datagram.size(), kChatReceiveBufferSize);
        auto decoded = DecodeChatDatagram(datagram.data(), datagram.size());
        ASSERT_EQ(decoded.end, ChatDecodeEnd::kComplete);
        // This has to stop the test, since records[0] is read next.
        ASSERT_GE(decoded.records.size(), 1u);
        EXPECT_TRUE(decoded.records[0].sender);
        EXPECT_EQ(decoded.records[0].text, c.label);
        if (decoded.records.size() == 2)
            joined += decoded.records[1].text;
    }
    EXPECT_EQ(joined, c.text);
    // Each piece is decoded on its own, so a cut pair would leave a lone half on both sides, each
    // decoded as U+FFFD. The check relies on no row having that character in its text.
    EXPECT_EQ(joined.find(L'\uFFFD'), std::wstring::npos) << "a surrogate pair was cut";
}

// With a 4-unit label each datagram holds 509 - 4 = 505 text units.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatSplitTest,
    ::testing::Values(SplitCase {"Short", L"node", L"hello", 1},
                      SplitCase {"FillsOneDatagram", L"node", std::wstring(505, L'a'), 1},
                      SplitCase {"OneUnitMore", L"node", std::wstring(506, L'a'), 2},
                      SplitCase {"PairAtTheBoundaryStaysWhole", L"node", std::wstring(504, L'a') + L"\U0001F600b", 2},
                      SplitCase {"LongerThanA16BitCount", L"node", std::wstring(40000, L'z'), 80},
                      SplitCase {"LongestLabel", std::wstring(kMaxChatLabelUnits, L'n'), std::wstring(600, L'a'), 3}),
    [](const ::testing::TestParamInfo<SplitCase>& p) { return std::string(p.param.name); });

// These are the bytes of the ZeroCountAfterALabel row, so a receiver shows the label line and then
// stops at the zero count.
TEST(ChatSplit, EmptyTextIsOneDatagramWithAnEmptyTextRecord)
{
    auto datagrams = EncodeChatMessage(L"ab", L"");
    ASSERT_EQ(datagrams.size(), 1u);
    EXPECT_EQ(datagrams[0], (Bytes {0x00, 0x04, 0x00, 0x61, 0x00, 0x62, 0x00, 0x01, 0x00, 0x00}));
}

// A label over the limit is not shortened: the result has no datagram at all, which sets it apart
// from an empty text, where there is one.
TEST(ChatSplit, LabelTooLongIsRefused)
{
    EXPECT_TRUE(EncodeChatMessage(std::wstring(kMaxChatLabelUnits + 1, L'n'), L"hi").empty());
}

} // namespace
