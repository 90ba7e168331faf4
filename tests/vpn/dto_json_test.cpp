// The JSON mapping of the service records, without a server.
#include <gtest/gtest.h>

#include "vpn/dto_json.h"

namespace {

// The whole text is compared, so spacing, key order and the way unset fields are printed all
// count. Changing the order of the fields in the encoder breaks both expectations.
TEST(DtoJson, JoinRequestIsCompactInDeclarationOrder)
{
    JoinNetworkRequestDto request;
    request.allowDNS = false;
    request.allowDefault = false;
    request.allowManaged = true;
    request.allowGlobal = false;
    EXPECT_EQ(EncodeJoinNetworkRequest(request),
              R"({"allowDNS":false,"allowDefault":false,"allowManaged":true,"allowGlobal":false})");
    // An empty initializer leaves all four options unset. Each is still written, as null, so unset
    // stays distinct from the explicit false above.
    EXPECT_EQ(EncodeJoinNetworkRequest({}),
              R"({"allowDNS":null,"allowDefault":null,"allowManaged":null,"allowGlobal":null})");
}

TEST(DtoJson, NodeStatusSkipsUnknownKeysAndNullsMissingOnes)
{
    NodeStatusDto node;
    // Set beforehand so that the decoding has something to clear: the first body has no clock, and
    // the 7 must not survive it.
    node.clock = 7;
    ASSERT_TRUE(DecodeNodeStatus(R"({"address":"4f2a91c3d7","config":{"settings":{"primaryPort":9993}},
                                     "online":false,"planetWorldId":12,"version":"1.10.6"})",
                                 node));
    EXPECT_EQ(node.address, "4f2a91c3d7");
    EXPECT_EQ(node.online, false);
    EXPECT_FALSE(node.clock.has_value());

    // The same record is decoded into again. The number is 2^64 - 1, the largest a 64-bit unsigned
    // field holds, and a detour through a double or a signed type would lose it. The address goes
    // away through an explicit null, online through its missing key.
    ASSERT_TRUE(DecodeNodeStatus(R"({"clock":18446744073709551615,"address":null})", node));
    EXPECT_EQ(node.clock, UINT64_MAX);
    EXPECT_FALSE(node.address.has_value());
    EXPECT_FALSE(node.online.has_value());
}

TEST(DtoJson, NetworkStatusKeepsNullAddressElements)
{
    NetworkStatusDto network;
    ASSERT_TRUE(DecodeNetworkStatus(R"({"id":"0123456789000001","nwid":"0123456789000001","status":"OK",
        "assignedAddresses":["10.147.17.5/24",null,"fd80::1/88"],"routes":[],"mtu":2800})",
                                    network));
    // The checks below dereference the optional and index the list, so the test has to stop here
    // if either is not as expected.
    ASSERT_TRUE(network.assignedAddresses.has_value());
    ASSERT_EQ(network.assignedAddresses->size(), 3u);
    EXPECT_EQ((*network.assignedAddresses)[0], "10.147.17.5/24");
    // A null element keeps its place: the list has three entries and the IPv6 address stays at
    // index 2 instead of moving up to 1.
    EXPECT_FALSE((*network.assignedAddresses)[1].has_value());
    EXPECT_EQ((*network.assignedAddresses)[2], "fd80::1/88");
    EXPECT_EQ(network.id, "0123456789000001");
    EXPECT_FALSE(network.name.has_value());
}

// Bodies that must fail the decoding and leave the record as it was.
struct BadBody
{
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // only letters, digits or underscores.
    const char* name;
    const char* body;
};

// Some rows are no JSON at all, others are valid JSON of the wrong shape or type. ClockTooLarge is
// 2^64, one more than the largest value that decodes. TrailingGarbage begins with a complete
// object, so the decoder has to look at the text up to its end.
const BadBody kBadNodeBodies[] = {
    {"JsonNull", "null"},
    {"NotJson", "<html>not json</html>"},
    {"Empty", ""},
    {"Array", "[]"},
    {"Truncated", R"({"address":"ab)"},
    {"AddressNumber", R"({"address":5})"},
    {"OnlineText", R"({"online":"true"})"},
    {"ClockNegative", R"({"clock":-1})"},
    {"ClockFraction", R"({"clock":1.5})"},
    {"ClockTooLarge", R"({"clock":18446744073709551616})"},
    {"TrailingGarbage", R"({"address":"a"} x)"},
};

class DtoJsonBadNode : public ::testing::TestWithParam<BadBody>
{
};

TEST_P(DtoJsonBadNode, FailsAndLeavesRecord)
{
    NodeStatusDto node;
    // Filled first so that a partial write shows. TrailingGarbage carries a readable address "a"
    // before its error; a decoder that wrote fields as it met them would leave "a" here instead of
    // "kept".
    node.address = "kept";
    node.clock = 1;
    node.online = true;
    EXPECT_FALSE(DecodeNodeStatus(GetParam().body, node));
    EXPECT_EQ(node.address, "kept");
    EXPECT_EQ(node.clock, 1u);
    EXPECT_EQ(node.online, true);
}

INSTANTIATE_TEST_SUITE_P(Bodies, DtoJsonBadNode, ::testing::ValuesIn(kBadNodeBodies),
                         [](const auto& param) { return std::string(param.param.name); });

// Each body is used twice: alone, and as the middle element of a list. The test recognizes the
// NotJson row by its exact text, so that text has to be changed in both places, and another row
// that is not JSON needs the same treatment.
const BadBody kBadNetworkBodies[] = {
    {"JsonNull", "null"},
    {"NotJson", "not json"},
    {"AddressesText", R"({"assignedAddresses":"10.0.0.1/8"})"},
    {"AddressElementNumber", R"({"assignedAddresses":[1]})"},
    {"IdNumber", R"({"id":1})"},
    {"StatusObject", R"({"status":{}})"},
    {"NameBool", R"({"name":true})"},
};

class DtoJsonBadNetwork : public ::testing::TestWithParam<BadBody>
{
};

TEST_P(DtoJsonBadNetwork, FailsAndLeavesRecord)
{
    NetworkStatusDto network;
    network.status = "kept";
    EXPECT_FALSE(DecodeNetworkStatus(GetParam().body, network));
    EXPECT_EQ(network.status, "kept");
    // In a list, the record that cannot be read is skipped and the others stay; a list that is not
    // JSON at all fails and leaves the caller's sequence.
    std::vector<NetworkStatusDto> list(1, network);
    size_t skipped = 0;
    // Puts the bad body between two good records. IdNumber, for example, gives a list with the IDs
    // "0123456789000001", 1 and "0123456789000002", of which the first and last must come back.
    const std::string body
        = std::string("[") + R"({"id":"0123456789000001"},)" + GetParam().body + R"(,{"id":"0123456789000002"}])";
    const bool json = std::string(GetParam().body) != "not json";
    EXPECT_EQ(DecodeNetworkList(body, list, &skipped), json);
    if (json) {
        // Size 2 also shows that the seeded "kept" record was replaced, not added to: otherwise
        // there would be three.
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].id, "0123456789000001");
        EXPECT_EQ(list[1].id, "0123456789000002");
        EXPECT_EQ(skipped, 1u);
    } else {
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].status, "kept");
    }
}

INSTANTIATE_TEST_SUITE_P(Bodies, DtoJsonBadNetwork, ::testing::ValuesIn(kBadNetworkBodies),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(DtoJson, NetworkListDecodesInOrder)
{
    std::vector<NetworkStatusDto> list;
    ASSERT_TRUE(DecodeNetworkList("[]", list));
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(DecodeNetworkList(R"([{"id":"a","extra":[1,2]},{"id":"b","status":"OK"}])", list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "a");
    EXPECT_EQ(list[1].status, "OK");
    // Both texts are valid JSON but no array, so the call fails as a whole; skipping applies only
    // to elements inside an array.
    EXPECT_FALSE(DecodeNetworkList("null", list));
    EXPECT_FALSE(DecodeNetworkList("{}", list));
}

TEST(DtoJson, EncodedRecordsDecodeToThemselves)
{
    NetworkStatusDto network;
    network.id = "0123456789000001";
    network.assignedAddresses = std::vector<std::optional<std::string>> {"10.147.17.5/24", std::nullopt};
    network.status = "OK";
    // The second record has no field set, which tests that unset fields survive the round trip
    // too.
    std::string text = EncodeNetworkList({network, NetworkStatusDto {}});
    std::vector<NetworkStatusDto> back;
    ASSERT_TRUE(DecodeNetworkList(text, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].id, network.id);
    // Compares the optional, the list and each entry, so the null second address has to come back
    // as null, not as empty text.
    EXPECT_EQ(back[0].assignedAddresses, network.assignedAddresses);
    EXPECT_FALSE(back[0].name.has_value());
    // An unset list must not come back as an empty one.
    EXPECT_FALSE(back[1].assignedAddresses.has_value());
}

} // namespace
