// Status codes worded for people in one place: each cause its own sentence, the detail and the
// code at the end, and the sentences taken from whatever text source the caller gives.
#include <gtest/gtest.h>

#include <set>

#include "vpn/zt_status_codes.h"

namespace {

struct DescribeCase
{
    int code;
    const char* detail;
    StatusText text;
    const char* expected;
};

const DescribeCase kCases[] = {
    {.code = 200, .detail = "", .text = StatusText::kSuccess, .expected = "Success"},
    {.code = kZtStatusNoService,
     .detail = "127.0.0.1:9993 refused the connection",
     .text = StatusText::kNoService,
     .expected
     = "No ZeroTier service is listening; is ZeroTier One running? [127.0.0.1:9993 refused the connection] (-1)"},
    {.code = 401,
     .detail = "",
     .text = StatusText::kTokenRefused,
     .expected = "The ZeroTier service refused the token; the token file is stale or belongs to another service (401)"},
    {.code = 500,
     .detail = "",
     .text = StatusText::kServiceFailed,
     .expected = "The ZeroTier service answered with a failure (500)"},
    {.code = 503,
     .detail = "",
     .text = StatusText::kServiceFailed,
     .expected = "The ZeroTier service answered with a failure (503)"},
    {.code = kZtStatusNoIPv4Address,
     .detail = "",
     .text = StatusText::kNoIPv4Address,
     .expected = "This network gives the PC no IPv4 address; vehicle interfaces are reached over IPv4 (-14)"},
    {.code = kZtStatusRefusedInAnswer,
     .detail = "the service did not leave 0123456789000001",
     .text = StatusText::kServiceFailed,
     .expected = "The ZeroTier service answered with a failure [the service did not leave 0123456789000001] (-15)"},
    {.code = -99,
     .detail = "odd",
     .text = StatusText::kRequestFailed,
     .expected = "The request to the ZeroTier service failed [odd] (-99)"},
};

TEST(DescribeStatus, SentenceDetailAndCode)
{
    for (const DescribeCase& c : kCases) {
        EXPECT_EQ(StatusTextOf(c.code), c.text) << c.code;
        EXPECT_EQ(DescribeStatus(c.code, c.detail), c.expected) << c.code;
    }
}

TEST(DescribeStatus, EveryCauseHasItsOwnSentence)
{
    const int codes[] = {401,
                         404,
                         500,
                         kZtStatusNoService,
                         kZtStatusConnectTimeout,
                         kZtStatusReadTimeout,
                         kZtStatusConnectionLost,
                         kZtStatusBadAnswer,
                         kZtStatusBadNetworkId,
                         kZtStatusRequestFailed,
                         kZtStatusBodyTooLarge,
                         kZtStatusTokenUnreadable,
                         kZtStatusBadNetworkNumber,
                         kZtStatusNoAddress,
                         kZtStatusCancelled,
                         kZtStatusNoIPv4Address};
    std::set<std::string> sentences;
    for (int code : codes)
        sentences.insert(EnglishStatusTexts().Text(StatusTextOf(code)));
    EXPECT_EQ(sentences.size(), std::size(codes));
}

// A caller's source (the message table of the language in use) gives the sentence; the detail and
// the code are placed the same way.
class NumberedTexts : public StatusTextSource
{
public:
    std::string Text(StatusText which) const override { return "T" + std::to_string(static_cast<int>(which)); }
};

TEST(DescribeStatus, SentencesComeFromTheGivenSource)
{
    NumberedTexts texts;
    EXPECT_EQ(DescribeStatus(kZtStatusNoService, "x", texts),
              "T" + std::to_string(static_cast<int>(StatusText::kNoService)) + " [x] (-1)");
    EXPECT_EQ(DescribeStatus(200, "ignored", texts), "T0");
}

} // namespace
