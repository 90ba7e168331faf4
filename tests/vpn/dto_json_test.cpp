// The JSON mapping of the service records, without a server.
#include <gtest/gtest.h>

#include "tests/support/row_name.h"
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
        "assignedAddresses":["10.147.17.5/24",null,"fd80::1/88"],"routes":[],"mtu":2800,
        "portDeviceName":"zt2gv3oor6"})",
                                    network));
    EXPECT_EQ(network.portDeviceName, "zt2gv3oor6");
    ASSERT_TRUE(network.assignedAddresses.has_value());
    ASSERT_EQ(network.assignedAddresses->size(), 3u);
    EXPECT_EQ((*network.assignedAddresses)[0], "10.147.17.5/24");
    EXPECT_FALSE((*network.assignedAddresses)[1].has_value());
    EXPECT_EQ((*network.assignedAddresses)[2], "fd80::1/88");
    EXPECT_EQ(network.id, "0123456789000001");
    EXPECT_FALSE(network.name.has_value());
}

// Bodies that are no node status at all: the decoding fails and leaves the record as it was.
struct BadBody
{
    const char* name;
    std::string body;
};

// Arrays nested depth deep around a value: "[[[1]]]".
std::string Nest(size_t depth, const std::string& inner = "1")
{
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

const BadBody kBadNodeBodies[] = {
    {"JsonNull", "null"},
    {"NotJson", "<html>not json</html>"},
    {"Empty", ""},
    {"Array", "[]"},
    {"Truncated", R"({"address":"ab)"},
    {"TrailingGarbage", R"({"address":"a"} x)"},
    {"NestedTooDeep", R"({"address":"4f2a91c3d7","x":)" + Nest(kMaxJsonDepth) + "}"},
    {"TwoMillionDeep", Nest(2000000)},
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

TEST(DtoJson, NestingUpToTheLimitDecodes)
{
    NodeStatusDto node;
    EXPECT_TRUE(DecodeNodeStatus(R"({"address":"4f2a91c3d7","x":)" + Nest(kMaxJsonDepth - 1) + "}", node));
    EXPECT_EQ(node.address, "4f2a91c3d7");
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE(DecodeNodeStatus(R"({"address":")" + std::string(500, '[') + R"(\"{"})", node));
    std::vector<NetworkStatusDto> list;
    EXPECT_FALSE(DecodeNetworkList(Nest(2000000), list));
}

// A field of the wrong type is an absent field: the record decodes, that field empty, the others
// as the service gave them.
struct WrongNodeFieldCase
{
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // only letters, digits or underscores.
    const char* name;
    const char* body;
};

const WrongNodeFieldCase kWrongNodeFieldCases[] = {
    {.name = "online as text, clock negative", .body = R"({"address":"4f2a91c3d7","online":"true","clock":-1})"},
    {.name = "online as number, clock a fraction", .body = R"({"address":"4f2a91c3d7","online":1,"clock":1.5})"},
    {.name = "online as array, clock beyond 64 bits",
     .body = R"({"address":"4f2a91c3d7","online":[],"clock":18446744073709551616})"},
};

class DtoJsonWrongNodeField : public ::testing::TestWithParam<WrongNodeFieldCase>
{
};

TEST_P(DtoJsonWrongNodeField, TheFieldsAreAbsentAndTheAddressStays)
{
    NodeStatusDto node;
    ASSERT_TRUE(DecodeNodeStatus(GetParam().body, node));
    EXPECT_EQ(node.address, "4f2a91c3d7");
    EXPECT_FALSE(node.online.has_value());
    EXPECT_FALSE(node.clock.has_value());
}

INSTANTIATE_TEST_SUITE_P(Fields, DtoJsonWrongNodeField, ::testing::ValuesIn(kWrongNodeFieldCases), ByRowName());

TEST(DtoJson, NodeAddressOfTheWrongTypeIsAbsent)
{
    NodeStatusDto node;
    ASSERT_TRUE(DecodeNodeStatus(R"({"address":5,"online":true})", node));
    EXPECT_FALSE(node.address.has_value());
    EXPECT_EQ(node.online, true);
}

struct WrongFieldCase
{
    const char* name;
    const char* members; // JSON members beside a good "id" (or replacing it)
    NetworkStatusDto expected;
};

using AddressList = std::vector<std::optional<std::string>>;
using Routes = std::vector<ManagedRouteDto>;

NetworkStatusDto Record(std::optional<std::string> id, std::optional<std::string> name = {},
                        std::optional<std::string> status = {}, std::optional<AddressList> addresses = {},
                        std::optional<Routes> routes = {})
{
    NetworkStatusDto record;
    record.assignedAddresses = std::move(addresses);
    record.id = std::move(id);
    record.name = std::move(name);
    record.status = std::move(status);
    record.routes = std::move(routes);
    record.state = NetworkStateOf(record.status);
    return record;
}

const WrongFieldCase kWrongFieldCases[] = {
    {.name = "addresses_as_text",
     .members = R"("id":"0123456789000001","assignedAddresses":"10.147.17.5/24","name":"diag")",
     .expected = Record("0123456789000001", "diag")},
    {.name = "address_element_number",
     .members = R"("id":"0123456789000001","assignedAddresses":[1,"10.147.17.5/24",{}])",
     .expected = Record("0123456789000001", {}, {}, AddressList {std::nullopt, "10.147.17.5/24", std::nullopt})},
    {.name = "name_number",
     .members = R"("id":"0123456789000001","name":5,"status":"OK")",
     .expected = Record("0123456789000001", {}, "OK")},
    {.name = "id_number", .members = R"("id":1234,"status":"OK")", .expected = Record({}, {}, "OK")},
    {.name = "status_object",
     .members = R"("id":"0123456789000001","status":{})",
     .expected = Record("0123456789000001")},
    {.name = "name_bool", .members = R"("id":"0123456789000001","name":true)", .expected = Record("0123456789000001")},
    {.name = "device_name_number",
     .members = R"("id":"0123456789000001","portDeviceName":7,"status":"OK")",
     .expected = Record("0123456789000001", {}, "OK")},
    {.name = "routes_as_text",
     .members = R"("id":"0123456789000001","routes":"10.147.17.0/24")",
     .expected = Record("0123456789000001")},
    {.name = "route_elements_of_every_kind",
     .members = R"("id":"0123456789000001","routes":[{"target":"192.168.7.0/24","via":"10.147.17.20"},
                                                     {"target":7},5,null,{"via":null}])",
     .expected = Record("0123456789000001", {}, {}, {}, Routes {{.target = "192.168.7.0/24"}, {}, {}, {}, {}})},
};

class DtoJsonWrongField : public ::testing::TestWithParam<WrongFieldCase>
{
};

TEST_P(DtoJsonWrongField, TheFieldIsAbsentAndTheRecordStays)
{
    const WrongFieldCase& c = GetParam();
    NetworkStatusDto network;
    network.status = "stale";
    ASSERT_TRUE(DecodeNetworkStatus(std::string("{") + c.members + "}", network));
    EXPECT_EQ(network, c.expected);

    // In a list the entry stays between its neighbours, as decoded alone.
    std::vector<NetworkStatusDto> list;
    size_t skipped = 9;
    const std::string body
        = std::string("[") + R"({"id":"0123456789000002"},{)" + c.members + R"(},{"id":"0123456789000003"}])";
    ASSERT_TRUE(DecodeNetworkList(body, list, &skipped));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, "0123456789000002");
    EXPECT_EQ(list[1], c.expected);
    EXPECT_EQ(list[2].id, "0123456789000003");
    EXPECT_EQ(skipped, 0u);
}

INSTANTIATE_TEST_SUITE_P(Fields, DtoJsonWrongField, ::testing::ValuesIn(kWrongFieldCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(DtoJson, ListElementThatIsNoObjectIsSkipped)
{
    std::vector<NetworkStatusDto> list;
    size_t skipped = 0;
    ASSERT_TRUE(DecodeNetworkList(R"([5,{"id":"0123456789000001"},"x",null,[]])", list, &skipped));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, "0123456789000001");
    EXPECT_EQ(skipped, 4u);
    NetworkStatusDto network;
    EXPECT_FALSE(DecodeNetworkStatus("[]", network));
    EXPECT_FALSE(DecodeNetworkStatus("null", network));
    EXPECT_FALSE(DecodeNetworkStatus("not json", network));
}

TEST(DtoJson, LeaveResult)
{
    LeaveNetworkResultDto result;
    ASSERT_TRUE(DecodeLeaveNetworkResult(R"({"result":true})", result));
    EXPECT_EQ(result.result, true);
    ASSERT_TRUE(DecodeLeaveNetworkResult(R"({"result":false})", result));
    EXPECT_EQ(result.result, false);
    ASSERT_TRUE(DecodeLeaveNetworkResult(R"({"result":"false"})", result));
    EXPECT_FALSE(result.result.has_value());
    EXPECT_FALSE(DecodeLeaveNetworkResult("[true]", result));
    EXPECT_FALSE(DecodeLeaveNetworkResult(Nest(2000000), result));
    EXPECT_EQ(EncodeLeaveNetworkResult({.result = true}), R"({"result":true})");
}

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
    network.routes = std::vector<ManagedRouteDto> {{.target = "10.147.17.0/24"}, {}};
    network.portDeviceName = "zt2gv3oor6";
    std::string text = EncodeNetworkList({network, NetworkStatusDto {}});
    std::vector<NetworkStatusDto> back;
    ASSERT_TRUE(DecodeNetworkList(text, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].id, network.id);
    EXPECT_EQ(back[0].assignedAddresses, network.assignedAddresses);
    EXPECT_EQ(back[0].routes, network.routes);
    EXPECT_EQ(back[0].portDeviceName, network.portDeviceName);
    EXPECT_FALSE(back[0].name.has_value());
    EXPECT_FALSE(back[1].assignedAddresses.has_value());
}

// The network's state is read once, where the record is decoded: each word of the service its
// state, a word of a later service kOther, no text kAbsent.
struct StateCase
{
    const char* name;
    const char* members;
    NetworkState state;
};

const StateCase kStateCases[] = {
    {.name = "ok", .members = R"("status":"OK")", .state = NetworkState::kOk},
    {.name = "requesting",
     .members = R"("status":"REQUESTING_CONFIGURATION")",
     .state = NetworkState::kRequestingConfiguration},
    {.name = "access_denied", .members = R"("status":"ACCESS_DENIED")", .state = NetworkState::kAccessDenied},
    {.name = "not_found", .members = R"("status":"NOT_FOUND")", .state = NetworkState::kNotFound},
    {.name = "port_error", .members = R"("status":"PORT_ERROR")", .state = NetworkState::kPortError},
    {.name = "client_too_old", .members = R"("status":"CLIENT_TOO_OLD")", .state = NetworkState::kClientTooOld},
    {.name = "authentication_required",
     .members = R"("status":"AUTHENTICATION_REQUIRED")",
     .state = NetworkState::kAuthenticationRequired},
    {.name = "lower_case_is_another_word", .members = R"("status":"ok")", .state = NetworkState::kOther},
    {.name = "later_word", .members = R"("status":"SOMETHING_NEW")", .state = NetworkState::kOther},
    {.name = "absent", .members = R"("name":"n")", .state = NetworkState::kAbsent},
    {.name = "not_text", .members = R"("status":7)", .state = NetworkState::kAbsent},
};

class NetworkStateTest : public ::testing::TestWithParam<StateCase>
{
};

TEST_P(NetworkStateTest, TheDecoderReadsTheStateOnce)
{
    const std::string object = std::string(R"({"id":"0123456789000001",)") + GetParam().members + "}";
    NetworkStatusDto record;
    ASSERT_TRUE(DecodeNetworkStatus(object, record));
    EXPECT_EQ(record.state, GetParam().state);
    std::vector<NetworkStatusDto> list;
    ASSERT_TRUE(DecodeNetworkList("[" + object + "]", list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].state, GetParam().state);
    EXPECT_EQ(EncodeNetworkStatus(record).find("state"), std::string::npos) << "no key of its own";
}

INSTANTIATE_TEST_SUITE_P(States, NetworkStateTest, ::testing::ValuesIn(kStateCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
