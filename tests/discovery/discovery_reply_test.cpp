/*
 * Checks ParseDiscoveryReply by damaging one part of a valid 159-byte reply at a time. Each table
 * row carries a function that alters a fresh buffer and the result expected from it, so rows share
 * no state and can run in any order. The parameterised test parses the altered buffer and compares
 * address and label only when a reply came back. Null and empty input are tried separately, since
 * they need no buffer to alter.
 */
#include "discovery/discovery_reply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using discovery::ParseDiscoveryReply;

namespace {

using Bytes = std::vector<uint8_t>;

// A well-formed reply from 10.147.17.20/24 labelled "VAS6154 bench", other bytes 0xCC where the
// reader must not look.
Bytes GoodReply()
{
    // Length in bytes 0 to 3, high byte first, tag from 4, code at 12 to 14, address field at 16
    // to 39, label from 40. Byte 15 and everything after the label's zero keep 0xCC.
    Bytes b(159, 0xCC);
    const uint8_t head[] = {0, 0, 0, 159, 'V', 'A', 'S', '6', '1', '5', '4', 'A', '1', '0', '0'};
    std::memcpy(b.data(), head, sizeof head);
    std::memset(&b[16], 0, 24);
    std::memcpy(&b[16], "10.147.17.20/24", 15);
    std::memcpy(&b[40], "VAS6154 bench", 14); // with its zero byte
    return b;
}

struct ReplyCase
{
    const char* name;
    // Applied to a fresh GoodReply; it may also change the size.
    std::function<void(Bytes&)> change;
    bool accepted;
    // Expected text without the "/24" part; left empty in refused rows, where it is not compared.
    const char* address;
    std::string label;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplyTable : public ::testing::TestWithParam<ReplyCase>
{
};

TEST_P(ReplyTable, JudgesTheBufferAsAWhole)
{
    const ReplyCase& c = GetParam();
    Bytes buffer = GoodReply();
    c.change(buffer);
    auto reply = ParseDiscoveryReply(buffer.data(), buffer.size());
    ASSERT_EQ(reply.has_value(), c.accepted);
    if (reply) {
        EXPECT_EQ(reply->address, c.address);
        EXPECT_EQ(reply->label, c.label);
    }
}

// The longest label the parser returns: 119 bytes of 'L' up to the buffer's end still give 99.
const std::string k99(99, 'L');

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyTable,
    ::testing::Values(
        ReplyCase {"well_formed", [](Bytes&) {}, true, "10.147.17.20", "VAS6154 bench"},
        ReplyCase {"bytes_158", [](Bytes& b) { b.pop_back(); }, false, "", ""},
        ReplyCase {"bytes_160", [](Bytes& b) { b.push_back(0); }, false, "", ""},
        ReplyCase {"length_field_158", [](Bytes& b) { b[3] = 158; }, false, "", ""},
        ReplyCase {"length_field_high_byte", [](Bytes& b) { b[0] = 1; }, false, "", ""},
        ReplyCase {"tag_with_zero_byte", [](Bytes& b) { b[11] = 0; }, false, "", ""},
        ReplyCase {"tag_lower_case", [](Bytes& b) { b[11] = 'a'; }, false, "", ""},
        ReplyCase {"code_000", [](Bytes& b) { std::memcpy(&b[12], "000", 3); }, false, "", ""},
        ReplyCase {"byte_15_not_examined", [](Bytes& b) { b[15] = 'X'; }, true, "10.147.17.20", "VAS6154 bench"},
        ReplyCase {"address_without_slash",
                   [](Bytes& b) {
                       // Without clearing, the old "/24" would still follow the 12 characters
                       // written here and the row would test nothing new.
                       std::memset(&b[16], 0, 24);
                       std::memcpy(&b[16], "10.147.17.20", 12);
                   },
                   true, "10.147.17.20", "VAS6154 bench"},
        ReplyCase {"address_runs_into_label",
                   [](Bytes& b) { std::memset(&b[16], '7', 24); }, // neither "/" nor zero before 40
                   true, "777777777777777777777777VAS6154 bench", "VAS6154 bench"},
        ReplyCase {"address_stops_at_first_slash", [](Bytes& b) { std::memcpy(&b[16], "10.0.0.1/24/x", 13); }, true,
                   "10.0.0.1", "VAS6154 bench"},
        ReplyCase {"empty_label", [](Bytes& b) { b[40] = 0; }, true, "10.147.17.20", ""},
        ReplyCase {"label_of_98_bytes",
                   [](Bytes& b) {
                       std::memset(&b[40], 'L', 98);
                       // 40 + 98 = 138, so the terminator directly follows the last 'L'.
                       b[138] = 0;
                   },
                   true, "10.147.17.20", std::string(98, 'L')},
        ReplyCase {"label_of_99_bytes_no_terminator", [](Bytes& b) { std::memset(&b[40], 'L', 99); }, // b[139] is 0xCC
                   true, "10.147.17.20", k99},
        ReplyCase {"label_to_the_end", [](Bytes& b) { std::memset(&b[40], 'L', 119); }, true, "10.147.17.20", k99},
        ReplyCase {"two_replies_in_one_buffer",
                   [](Bytes& b) {
                       Bytes second = GoodReply();
                       b.insert(b.end(), second.begin(), second.end());
                   },
                   false, "", ""}),
    [](const ::testing::TestParamInfo<ReplyCase>& row) { return std::string(row.param.name); });

TEST(DiscoveryReply, EmptyOrNullBufferIsRefused)
{
    // The length is the valid one, so only the null pointer can cause the refusal.
    EXPECT_FALSE(ParseDiscoveryReply(nullptr, 159).has_value());
    uint8_t byte = 0;
    EXPECT_FALSE(ParseDiscoveryReply(&byte, 0).has_value());
}

} // namespace
