/*
 * Pins the byte layout that BuildDiscoveryRequest writes into a 43-byte request: a 16-byte head, a
 * text field at offsets 16 to 38 and a four-byte timestamp at 39 to 42, high byte first. The tests
 * go from a short entry to the longest IPv4 one and then to the exact limit of the field.
 */
#include "discovery/discovery_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using discovery::BuildDiscoveryRequest;
using discovery::RequestBytes;

namespace {

// The count must not exceed the array's 43 bytes; it is not checked here.
std::vector<uint8_t> Prefix(const RequestBytes& bytes, size_t count)
{
    return {bytes.begin(), bytes.begin() + count};
}

TEST(DiscoveryRequest, ExampleEntryGivesTheDocumentedBytes)
{
    RequestBytes request;
    ASSERT_TRUE(BuildDiscoveryRequest("10.0.0.2/24", 0x01020304u, request));
    std::vector<uint8_t> expected = {0x00, 0x00, 0x00, 0x2B, 0x56, 0x41, 0x53, 0x36, 0x31, 0x35, 0x34, 0x00, 0x30, 0x30,
                                     0x30, 0x00, 0x31, 0x30, 0x2E, 0x30, 0x2E, 0x30, 0x2E, 0x32, 0x2F, 0x32, 0x34};
    expected.resize(39, 0x00); // twelve zero bytes after the text
    EXPECT_EQ(Prefix(request, 39), expected);
    EXPECT_EQ(request[39], 0x01);
    EXPECT_EQ(request[40], 0x02);
    EXPECT_EQ(request[41], 0x03);
    EXPECT_EQ(request[42], 0x04);
    // 39 + 4 = 43, the same value as the 0x2B in the length bytes.
    EXPECT_EQ(request.size(), 43u);
}

TEST(DiscoveryRequest, LongestIpv4EntryFillsUpToOffset33AndTheTimestampStartsAt39)
{
    const std::string entry = "255.255.255.255/32"; // 18 characters
    RequestBytes request;
    ASSERT_TRUE(BuildDiscoveryRequest(entry, 0xA1B2C3D4u, request));
    EXPECT_EQ(std::string(request.begin() + 16, request.begin() + 34), entry);
    // The 18 characters end at offset 33, which leaves five padding bytes before the timestamp.
    for (size_t i = 34; i <= 38; ++i)
        EXPECT_EQ(request[i], 0x00) << "offset " << i;
    EXPECT_EQ(Prefix(request, 16),
              (std::vector<uint8_t> {0, 0, 0, 43, 'V', 'A', 'S', '6', '1', '5', '4', 0, '0', '0', '0', 0}));
    EXPECT_EQ((std::vector<uint8_t> {request[39], request[40], request[41], request[42]}),
              (std::vector<uint8_t> {0xA1, 0xB2, 0xC3, 0xD4}));
}

TEST(DiscoveryRequest, EntryWithoutSlashStandsUnchanged)
{
    RequestBytes request;
    ASSERT_TRUE(BuildDiscoveryRequest("10.0.0.2", 0, request));
    // Reading as a C string relies on the zero padding, which starts at offset 24 after these
    // eight characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&request[16])), "10.0.0.2");
}

TEST(DiscoveryRequest, FieldWidthIsTheLimit)
{
    RequestBytes request {};
    // A non-zero fill makes a write by the refused call visible at the field's first byte.
    request.fill(0xEE);
    EXPECT_FALSE(BuildDiscoveryRequest(std::string(24, '1'), 0, request));
    EXPECT_EQ(request[16], 0xEE) << "a refused entry leaves the output alone";
    // 23 characters take up offsets 16 to 38 completely, so the text is accepted with no zero byte
    // after it.
    ASSERT_TRUE(BuildDiscoveryRequest(std::string(23, '1'), 0x11223344u, request));
    EXPECT_EQ(std::string(request.begin() + 16, request.begin() + 39), std::string(23, '1'));
    EXPECT_EQ(request[39], 0x11) << "a full field must not run into the timestamp";
}

} // namespace
