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
    ZtOutcome outcome;
    const wchar_t* chinese; // a part of the Chinese sentence that says what happened
};

ZtOutcome Outcome(ZtFailure failure, std::string reason = {}, int httpStatus = 0)
{
    return ZtOutcome {failure, httpStatus, {}, std::move(reason)};
}

const FailureCase kFailureCases[] = {
    {.name = "no_service",
     .outcome = Outcome(ZtFailure::kNoService, "127.0.0.1:9993 refused the connection"),
     .chinese = L"ZeroTier One 是否正在运行"},
    {.name = "connect_timeout", .outcome = Outcome(ZtFailure::kConnectTimeout), .chinese = L"无法及时连接"},
    {.name = "read_timeout", .outcome = Outcome(ZtFailure::kNoAnswer), .chinese = L"没有及时响应"},
    {.name = "connection_lost", .outcome = Outcome(ZtFailure::kConnectionLost), .chinese = L"中断了响应"},
    {.name = "bad_answer", .outcome = Outcome(ZtFailure::kBadAnswer), .chinese = L"无法读取"},
    {.name = "body_too_large", .outcome = Outcome(ZtFailure::kBodyTooLarge), .chinese = L"过大"},
    {.name = "token_refused", .outcome = Outcome(ZtFailure::kTokenRefused, "", 401), .chinese = L"拒绝了访问令牌"},
    {.name = "token_unreadable",
     .outcome
     = Outcome(ZtFailure::kTokenUnreadable, "no token could be read from /var/lib/zerotier-one/authtoken.secret"),
     .chinese = L"令牌文件"},
    {.name = "bad_network_id", .outcome = Outcome(ZtFailure::kBadNetworkId), .chinese = L"网络 ID 格式不正确"},
    {.name = "bad_network_number",
     .outcome = Outcome(ZtFailure::kBadNetworkNumber, "\"1234\""),
     .chinese = L"八位十进制数字"},
    {.name = "no_planet",
     .outcome = Outcome(ZtFailure::kNoPlanet, "no usable planet file at /p"),
     .chinese = L"无法生成网络 ID"},
    {.name = "no_address", .outcome = Outcome(ZtFailure::kNoAddress), .chinese = L"没有为本机分配地址"},
    {.name = "no_ipv4_address", .outcome = Outcome(ZtFailure::kNoIPv4Address), .chinese = L"没有为本机分配 IPv4 地址"},
    {.name = "refused_in_answer",
     .outcome = Outcome(ZtFailure::kRefusedInAnswer, "\"result\" is false"),
     .chinese = L"没有执行"},
    {.name = "not_found", .outcome = Outcome(ZtFailure::kNotFound, "", 404), .chinese = L"未找到该网络"},
    {.name = "http_500", .outcome = Outcome(ZtFailure::kServiceFailed, "", 500), .chinese = L"返回了错误"},
    {.name = "http_503", .outcome = Outcome(ZtFailure::kServiceFailed, "", 503), .chinese = L"返回了错误"},
    {.name = "request_failed", .outcome = Outcome(ZtFailure::kRequestFailed, "odd"), .chinese = L"发送请求失败"},
};

class FailureTextTest : public ::testing::TestWithParam<FailureCase>
{
};

// English says word for word what rdiag says; Chinese says the same in its own words, with the
// detail and the code in the same places.
TEST_P(FailureTextTest, EachCodeHasItsSentenceInBothLanguagesWithTheCodeAtTheEnd)
{
    const FailureCase& c = GetParam();
    const int code = OutcomeCode(c.outcome);
    const std::wstring tail = (!c.outcome.reason.empty() ? L" [" + WideFromUtf8(c.outcome.reason) + L"]" : L"") + L" ("
        + std::to_wstring(code) + L")";

    ASSERT_TRUE(LoadMessageTableFromFile(MessageFile(), kEnglish));
    EXPECT_EQ(FailureText(c.outcome), WideFromUtf8(DescribeStatus(c.outcome)));

    ASSERT_TRUE(LoadMessageTableFromFile(MessageFile(), kChinese));
    std::wstring text = FailureText(c.outcome);
    EXPECT_NE(text.find(c.chinese), std::wstring::npos) << "the Chinese sentence of " << code;
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

INSTANTIATE_TEST_SUITE_P(Codes, FailureTextTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& row) { return std::string(row.param.name); });

// One table: every cause's sentence is in both sections, the English one equal to the built-in
// English that rdiag prints, and no two causes share a sentence.
TEST(FailureTextTableTest, EveryCauseIsWordedInBothLanguagesAndEnglishMatchesRdiag)
{
    for (int language : {kEnglish, kChinese}) {
        ASSERT_TRUE(LoadMessageTableFromFile(MessageFile(), language));
        std::set<std::string> seen;
        for (ZtFailure cause : kEveryZtFailure) {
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
