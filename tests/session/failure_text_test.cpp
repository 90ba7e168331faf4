// The failure texts of the message file: every status code of the network operations has its own
// sentence in both languages, with the code in brackets at the end; and labels meet their values
// as each language sets them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "app/message_table.h"
#include "platform/text_conversion.h"
#include "session/message_text.h"
#include "session/status_texts.h"
#include "vpn/zt_status_codes.h"

namespace {

constexpr int kEnglish = 0;
constexpr int kChinese = 1;

std::wstring MessageFile()
{
    const char* source = std::getenv("RD_SOURCE_DIR");
    std::string path = std::string(source != nullptr ? source : ".") + "/resource/messages.xml";
    return std::wstring(path.begin(), path.end());
}

struct FailureCase
{
    const char* name;
    int code;
    const char* detail;
    const wchar_t* chinese; // a part of the Chinese sentence that says what happened
};

const FailureCase kFailureCases[] = {
    {.name = "no_service",
     .code = kZtStatusNoService,
     .detail = "127.0.0.1:9993 refused the connection",
     .chinese = L"ZeroTier One 是否正在运行"},
    {.name = "connect_timeout", .code = kZtStatusConnectTimeout, .detail = "", .chinese = L"无法及时连接"},
    {.name = "read_timeout", .code = kZtStatusReadTimeout, .detail = "", .chinese = L"没有及时响应"},
    {.name = "connection_lost", .code = kZtStatusConnectionLost, .detail = "", .chinese = L"中断了响应"},
    {.name = "bad_answer", .code = kZtStatusBadAnswer, .detail = "", .chinese = L"无法读取"},
    {.name = "body_too_large", .code = kZtStatusBodyTooLarge, .detail = "", .chinese = L"过大"},
    {.name = "token_refused", .code = 401, .detail = "", .chinese = L"拒绝了访问令牌"},
    {.name = "token_unreadable",
     .code = kZtStatusTokenUnreadable,
     .detail = "no token could be read from /var/lib/zerotier-one/authtoken.secret",
     .chinese = L"令牌文件"},
    {.name = "bad_network_id", .code = kZtStatusBadNetworkId, .detail = "", .chinese = L"网络 ID 格式不正确"},
    {.name = "bad_network_number",
     .code = kZtStatusBadNetworkNumber,
     .detail = "\"1234\"",
     .chinese = L"八位十进制数字"},
    {.name = "no_address", .code = kZtStatusNoAddress, .detail = "", .chinese = L"没有为本机分配地址"},
    {.name = "no_ipv4_address", .code = kZtStatusNoIPv4Address, .detail = "", .chinese = L"没有为本机分配 IPv4 地址"},
    {.name = "refused_in_answer",
     .code = kZtStatusRefusedInAnswer,
     .detail = "\"result\" is false",
     .chinese = L"返回了错误"},
    {.name = "not_found", .code = 404, .detail = "", .chinese = L"未找到该网络"},
    {.name = "http_500", .code = 500, .detail = "", .chinese = L"返回了错误"},
    {.name = "http_503", .code = 503, .detail = "", .chinese = L"返回了错误"},
    {.name = "request_failed", .code = kZtStatusRequestFailed, .detail = "", .chinese = L"发送请求失败"},
    {.name = "unknown", .code = -99, .detail = "odd", .chinese = L"发送请求失败"},
};

class FailureTextTest : public ::testing::TestWithParam<FailureCase>
{
};

// English says word for word what rdiag says; Chinese says the same in its own words, with the
// detail and the code in the same places.
TEST_P(FailureTextTest, EachCodeHasItsSentenceInBothLanguagesWithTheCodeAtTheEnd)
{
    const FailureCase& c = GetParam();
    const std::wstring tail
        = (*c.detail != '\0' ? L" [" + WideFromUtf8(c.detail) + L"]" : L"") + L" (" + std::to_wstring(c.code) + L")";

    ASSERT_TRUE(LoadMessageTableFromFile(MessageFile(), kEnglish));
    EXPECT_EQ(FailureText(c.code, c.detail), WideFromUtf8(DescribeStatus(c.code, c.detail)));

    ASSERT_TRUE(LoadMessageTableFromFile(MessageFile(), kChinese));
    std::wstring text = FailureText(c.code, c.detail);
    EXPECT_NE(text.find(c.chinese), std::wstring::npos) << "the Chinese sentence of " << c.code;
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

INSTANTIATE_TEST_SUITE_P(Codes, FailureTextTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& row) { return std::string(row.param.name); });

// One table: every cause's sentence is in both sections, the English one equal to the built-in
// English that rdiag prints, and no two causes share a sentence.
TEST(FailureTextTableTest, EveryCauseIsWordedInBothLanguagesAndEnglishMatchesRdiag)
{
    const StatusText causes[]
        = {StatusText::kSuccess,       StatusText::kNoService,        StatusText::kConnectTimeout,
           StatusText::kNoAnswer,      StatusText::kConnectionLost,   StatusText::kBadAnswer,
           StatusText::kBodyTooLarge,  StatusText::kTokenRefused,     StatusText::kTokenUnreadable,
           StatusText::kBadNetworkId,  StatusText::kBadNetworkNumber, StatusText::kNotFound,
           StatusText::kServiceFailed, StatusText::kRequestFailed,    StatusText::kNoAddress,
           StatusText::kCancelled,     StatusText::kNoIPv4Address};
    for (int language : {kEnglish, kChinese}) {
        ASSERT_TRUE(LoadMessageTableFromFile(MessageFile(), language));
        std::set<std::string> seen;
        for (StatusText cause : causes) {
            const int number = StatusMessageNumber(cause);
            std::string text = MessageTableStatusTexts().Text(cause);
            EXPECT_FALSE(text.empty()) << "message " << number << ", language " << language;
            EXPECT_TRUE(seen.insert(text).second) << "message " << number << " repeats another's text";
            if (language == kEnglish) {
                EXPECT_EQ(text, EnglishStatusTexts().Text(cause)) << "message " << number;
            }
        }
    }
}

struct LabelCase
{
    const char* name;
    const wchar_t* label;
    const wchar_t* joined;
};

const LabelCase kLabelCases[] = {
    {.name = "english_colon", .label = L"Local node address:", .joined = L"Local node address: 4f2a91c3d7"},
    {.name = "full_width_colon", .label = L"本机节点地址：", .joined = L"本机节点地址：4f2a91c3d7"},
    {.name = "ideographic_full_stop", .label = L"已连接。", .joined = L"已连接。4f2a91c3d7"},
    {.name = "chinese_without_punctuation", .label = L"正在加入网络", .joined = L"正在加入网络 4f2a91c3d7"},
    {.name = "no_label", .label = L"", .joined = L"4f2a91c3d7"},
};

class LabelWithTest : public ::testing::TestWithParam<LabelCase>
{
};

TEST_P(LabelWithTest, ABlankFollowsALabelUnlessItEndsInFullWidthPunctuation)
{
    EXPECT_EQ(LabelWith(GetParam().label, L"4f2a91c3d7"), GetParam().joined);
}

INSTANTIATE_TEST_SUITE_P(Labels, LabelWithTest, ::testing::ValuesIn(kLabelCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
