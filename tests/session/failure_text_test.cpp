// The failure texts of the message file: every kind of failure has its own sentence in both
// languages, its detail from the message file in the same language, and its code at the end as
// "(error -3)" / "（错误 -3）"; no Chinese failure line carries an English word other than names;
// and labels meet their values as each language sets them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/message_table.h"
#include "platform/text_conversion.h"
#include "session/message_text.h"
#include "session/session_worker.h"
#include "session/status_texts.h"
#include "tests/support/row_name.h"
#include "vpn/zt_status_codes.h"

namespace {

// Checks the wording that users get for a failure, and how a label is joined to its value. The
// failure tests first load one language's section of the message file, then ask for texts by
// status code or by cause. The lookups take no table argument, so they read whatever was loaded
// last, and each load has to come before the lookups that depend on it. English results are
// compared with the built-in English texts, Chinese ones with fragments or for being distinct.
constexpr int kEnglish = 0;
constexpr int kChinese = 1;

std::wstring MessageFile()
{
    // Without RD_SOURCE_DIR the path is relative, so the tests must then run from the directory
    // that holds resource/.
    const char* source = std::getenv("RD_SOURCE_DIR");
    std::string path = std::string(source != nullptr ? source : ".") + "/resource/messages.xml";
    // Widens char by char without decoding, so the path has to be plain ASCII.
    return std::wstring(path.begin(), path.end());
}

// What each failure names, as a real failure would name it, and the failing layer's English
// words, which the session log never shows.
ZtOutcome Realistic(ZtFailure failure)
{
    ZtOutcome outcome = ZtOutcome::Failed(failure, {}, "the layer's own English words");
    switch (failure) {
    case ZtFailure::kNoService:
    case ZtFailure::kConnectTimeout:
        outcome.subject = "127.0.0.1:9993";
        break;
    case ZtFailure::kTokenUnreadable:
        outcome.subject = "/var/lib/zerotier-one/authtoken.secret, /root/.zeroTierOneAuthToken";
        outcome.httpStatus = 401;
        break;
    case ZtFailure::kNoPlanet:
        outcome.subject = "C:\\ProgramData\\ZeroTier\\One\\planet";
        break;
    case ZtFailure::kBadNetworkNumber:
        outcome.subject = "\"1234\"";
        break;
    case ZtFailure::kRefusedInAnswer:
        outcome.subject = "0123456789000001";
        break;
    case ZtFailure::kTokenRefused:
        outcome.httpStatus = 401;
        break;
    case ZtFailure::kNotFound:
        outcome.httpStatus = 404;
        break;
    case ZtFailure::kServiceFailed:
        outcome.httpStatus = 503;
        break;
    default:
        break;
    }
    return outcome;
}

struct FailureCase
{
    const char* name;
    ZtOutcome outcome;
    const wchar_t* english;
    const wchar_t* chinese;
};

const FailureCase kFailureCases[] = {
    {.name = "no_service",
     .outcome = Realistic(ZtFailure::kNoService),
     .english = L"No ZeroTier service is listening; is ZeroTier One running? [connection refused by 127.0.0.1:9993] "
                L"(error -1)",
     .chinese = L"没有 ZeroTier 服务在监听。ZeroTier One 是否正在运行？[拒绝连接的地址：127.0.0.1:9993]（错误 -1）"},
    {.name = "no_answer",
     .outcome = Realistic(ZtFailure::kNoAnswer),
     .english = L"The ZeroTier service did not answer in time; try again, or restart the service [no whole answer "
                L"within the deadline] (error -3)",
     .chinese = L"ZeroTier 服务没有及时响应。请重试，或重新启动该服务 [在时限内没有收到完整的回答]（错误 -3）"},
    {.name = "token_unreadable",
     .outcome = Realistic(ZtFailure::kTokenUnreadable),
     .english = L"The ZeroTier service's token file could not be read; run as administrator (root), or copy the "
                L"token to your own token file [no token could be read from /var/lib/zerotier-one/authtoken.secret, "
                L"/root/.zeroTierOneAuthToken] (error -10)",
     .chinese = L"无法读取 ZeroTier 服务的令牌文件。请以管理员（root）身份运行，或把令牌复制到您自己的令牌文件中 "
                L"[无法从以下文件读取令牌：/var/lib/zerotier-one/authtoken.secret, "
                L"/root/.zeroTierOneAuthToken]（错误 -10）"},
    {.name = "no_planet",
     .outcome = Realistic(ZtFailure::kNoPlanet),
     .english = L"The network ID cannot be formed: the ZeroTier planet file cannot be used [no usable planet file at "
                L"C:\\ProgramData\\ZeroTier\\One\\planet] (error -16)",
     .chinese = L"无法生成网络 ID：ZeroTier 的根服务器文件无法使用 "
                L"[以下位置没有可用的根服务器文件：C:\\ProgramData\\ZeroTier\\One\\planet]（错误 -16）"},
    {.name = "service_status",
     .outcome = Realistic(ZtFailure::kServiceFailed),
     .english = L"The ZeroTier service answered with a failure (error 503)",
     .chinese = L"ZeroTier 服务返回了错误（错误 503）"},
    {.name = "not_found",
     .outcome = Realistic(ZtFailure::kNotFound),
     .english = L"The network was not found (the ZeroTier service has not joined it) (error 404)",
     .chinese = L"未找到该网络（ZeroTier 服务尚未加入该网络）（错误 404）"},
    {.name = "refused_in_answer",
     .outcome = Realistic(ZtFailure::kRefusedInAnswer),
     .english = L"The ZeroTier service did not carry out the request [the service did not leave network "
                L"0123456789000001] (error -15)",
     .chinese = L"ZeroTier 服务没有执行该请求 [服务没有退出网络 0123456789000001]（错误 -15）"},
    {.name = "bad_answer_without_detail",
     .outcome = Realistic(ZtFailure::kBadAnswer),
     .english = L"The ZeroTier service's answer could not be read; check the service's version (error -5)",
     .chinese = L"无法读取 ZeroTier 服务的响应。请检查服务的版本（错误 -5）"},
};

class FailureTextTest : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(FailureTextTest, SentenceDetailAndCodeInTheLanguageInUse)
{
    const FailureCase& c = GetParam();
    ASSERT_TRUE(LoadMessageTableFromFile(MessageFile(), kEnglish));
    EXPECT_EQ(FailureText(c.outcome), c.english);
    ASSERT_TRUE(LoadMessageTableFromFile(MessageFile(), kChinese));
    EXPECT_EQ(FailureText(c.outcome), c.chinese);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, FailureTextTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& row) { return std::string(row.param.name); });

// One table: every kind's sentence is in both sections, the English one equal to the built-in
// English that rdiag prints, and no two kinds share a sentence.
struct LanguageCase
{
    const char* name;
    int language;
};

class FailureTextTableTest : public ::testing::TestWithParam<LanguageCase>
{
};

TEST_P(FailureTextTableTest, EveryKindIsWordedOnceAndEnglishMatchesRdiag)
{
    const int language = GetParam().language;
    ASSERT_TRUE(LoadMessageTableFromFile(MessageFile(), language));
    std::set<std::string> seen;
    for (ZtFailure kind : kEveryZtFailure) {
        const int number = StatusMessageNumber(kind);
        std::string text = MessageTableStatusTexts().Text(kind);
        EXPECT_FALSE(text.empty()) << "message " << number;
        EXPECT_TRUE(seen.insert(text).second) << "message " << number << " repeats another's text";
        if (language == kEnglish) {
            EXPECT_EQ(text, EnglishStatusTexts().Text(kind)) << "message " << number;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, FailureTextTableTest,
                         ::testing::Values(LanguageCase {.name = "english", .language = kEnglish},
                                           LanguageCase {.name = "chinese", .language = kChinese}),
                         ByRowName());

// Every failure line the session log can write, in the language loaded: each kind's text alone
// and after the labels it follows (8 the watch, 18 a failed attempt, 53 a connection that ended),
// and the lines of the session's own failures (15, 53 with 55 or 56, 19 with 57).
std::vector<std::wstring> EveryFailureLine()
{
    using namespace session_message;
    std::vector<std::wstring> lines;
    for (ZtFailure kind : kEveryZtFailure) {
        if (kind == ZtFailure::kNone)
            continue;
        const std::wstring text = FailureText(Realistic(kind));
        lines.push_back(text);
        lines.push_back(LabelWith(MessageText(kServiceUnavailable), text));
        lines.push_back(LabelWith(MessageText(kOperationFailed), text));
        lines.push_back(LabelWith(MessageText(kNetworkLost), LabelWith(MessageText(kServiceUnavailable), text)));
    }
    lines.push_back(MessageText(kNetworkNotFound));
    lines.push_back(LabelWith(MessageText(kNetworkLost), MessageText(kDeauthorised) + L" (ACCESS_DENIED)"));
    lines.push_back(LabelWith(MessageText(kNetworkLost), LabelWith(MessageText(kNetworkStatusIs), L"PORT_ERROR")));
    lines.push_back(LabelWith(MessageText(kJoining), L"12345678") + L" ("
                    + LabelWith(MessageText(kNoNetworkIdWithoutPlanet), L"/var/lib/zerotier-one/planet") + L")");
    lines.push_back(MessageText(kServiceAnswersAgain));
    return lines;
}

// What is left of a line once the names are taken out: the product's names, network words that
// are names (ID, IPv4), the administrator's account, the service's status words, paths,
// addresses and numbers.
std::wstring WithoutNames(const std::wstring& line)
{
    static const std::wregex kNames(
        LR"(ZeroTier One|ZeroTier|IPv4|IPv6|\bID\b|\broot\b|\b[A-Z]+(_[A-Z]+)+\b|[A-Za-z]:\\\S*|/\S*|\b[0-9a-f]{10,16}\b|[0-9.:]+)");
    return std::regex_replace(line, kNames, L"");
}

TEST(FailureTextLanguageTest, NoChineseFailureLineCarriesAnEnglishWord)
{
    ASSERT_TRUE(LoadMessageTableFromFile(MessageFile(), kChinese));
    const std::wregex englishWord(LR"([A-Za-z]{2,})");
    for (const std::wstring& line : EveryFailureLine()) {
        std::wsmatch found;
        const std::wstring rest = WithoutNames(line);
        EXPECT_FALSE(std::regex_search(rest, found, englishWord))
            << "\"" << Utf8FromWide(found.str()) << "\" in: " << Utf8FromWide(line);
    }
}

TEST(FailureTextLanguageTest, NoEnglishFailureLineCarriesAChineseCharacter)
{
    ASSERT_TRUE(LoadMessageTableFromFile(MessageFile(), kEnglish));
    for (const std::wstring& line : EveryFailureLine())
        for (wchar_t c : line)
            EXPECT_FALSE(c >= 0x3000 && c <= 0x9FFF) << Utf8FromWide(line);
}

// Message 8 promises the watch's cadence; the worker keeps it (session_worker_test measures it).
TEST(FailureTextLanguageTest, TheWatchLineSaysTheIntervalTheWorkerKeeps)
{
    const std::wstring seconds = std::to_wstring(kServiceWatchIntervalMs / 1000);
    ASSERT_TRUE(LoadMessageTableFromFile(MessageFile(), kEnglish));
    EXPECT_NE(MessageText(session_message::kServiceUnavailable).find(L"every " + seconds + L" seconds"),
              std::wstring::npos);
    ASSERT_TRUE(LoadMessageTableFromFile(MessageFile(), kChinese));
    EXPECT_NE(MessageText(session_message::kServiceUnavailable).find(L"每 " + seconds + L" 秒"), std::wstring::npos);
}

struct LabelCase
{
    const char* name;
    const wchar_t* label;
    const wchar_t* joined;
};

// The label's last character decides: an ASCII colon or an ideograph is followed by a blank, a
// full-width colon or full stop is not. An empty label yields the value alone, with no leading
// blank.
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
