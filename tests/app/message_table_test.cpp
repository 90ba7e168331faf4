// The message-file rules: root and section selection, which entries count and under which
// number, later entries winning, and a table that loads only ever add to.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/language_index.h"
#include "app/message_table.h"
#include "platform/text_conversion.h"
#include "tests/support/file_text.h"
#include "tests/support/row_name.h"
#include "toolkit/core/multi_language_string_store.h"
#include "toolkit/core/resource_path.h"
#include "toolkit/core/xml_element.h"

namespace fs = std::filesystem;

namespace {

std::optional<std::wstring> Lookup(int number)
{
    std::wstring text;
    if (!multi_language_string_store::Get(number, text))
        return std::nullopt;
    return text;
}

struct FileCase
{
    const char* name;
    const char* xml;
    int languageIndex;
    bool loaded;
    std::map<int, std::wstring> present;
    std::vector<int> absent;
};

#define MESSAGES(body) "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Messages>" body "</Messages>"

const FileCase kCases[] = {
    {"PlainEntry", MESSAGES("<ENG><IDS_42>Already running</IDS_42></ENG>"), 0, true, {{42, L"Already running"}}, {}},
    {"IdsAloneSkipped", MESSAGES("<ENG><IDS_>x</IDS_><IDS_5>five</IDS_5></ENG>"), 0, true, {{5, L"five"}}, {0}},
    {"LowerCasePrefixSkipped", MESSAGES("<ENG><ids_5>x</ids_5><Ids_6>y</Ids_6></ENG>"), 0, true, {}, {5, 6}},
    {"LeadingZeros", MESSAGES("<ENG><IDS_007>seven</IDS_007></ENG>"), 0, true, {{7, L"seven"}}, {}},
    {"DigitsUpToTheFirstOther", MESSAGES("<ENG><IDS_12x>twelve</IDS_12x></ENG>"), 0, true, {{12, L"twelve"}}, {}},
    {"NegativeNumber", MESSAGES("<ENG><IDS_-3>minus</IDS_-3></ENG>"), 0, true, {{-3, L"minus"}}, {3}},
    {"WrapsBeyond32Bits", MESSAGES("<ENG><IDS_4294967297>one</IDS_4294967297></ENG>"), 0, true, {{1, L"one"}}, {}},
    {"LaterDuplicateWins",
     MESSAGES("<ENG><IDS_8>first</IDS_8><IDS_8>second</IDS_8></ENG>"),
     0,
     true,
     {{8, L"second"}},
     {}},
    {"EmptyTextIsAText", MESSAGES("<ENG><IDS_9></IDS_9><IDS_10/></ENG>"), 0, true, {{9, L""}, {10, L""}}, {}},
    {"BlanksOnlyKept", MESSAGES("<ENG><IDS_11>  </IDS_11></ENG>"), 0, true, {{11, L"  "}}, {}},
    {"SecondSectionOfTheNameIgnored",
     MESSAGES("<ENG><IDS_1>one</IDS_1></ENG><ENG><IDS_1>uno</IDS_1><IDS_2>dos</IDS_2></ENG>"),
     0,
     true,
     {{1, L"one"}},
     {2}},
    {"LowerCaseRootLoadsNothing", "<messages><ENG><IDS_1>one</IDS_1></ENG></messages>", 0, false, {}, {1}},
    {"OtherRootLoadsNothing", "<Strings><ENG><IDS_1>one</IDS_1></ENG></Strings>", 0, false, {}, {1}},
    {"MalformedLoadsNothing", MESSAGES("<ENG><IDS_1>one</ENG>"), 0, false, {}, {1}},
    {"EmptyInputLoadsNothing", "", 0, false, {}, {}},
    {"MissingSection", MESSAGES("<CHS><IDS_1>yi</IDS_1></CHS>"), 0, false, {}, {1}},
    {"EmptySectionIsLoaded", MESSAGES("<ENG/>"), 0, true, {}, {}},
    {"SectionNestedDeeperIsNotASection", MESSAGES("<X><ENG><IDS_1>one</IDS_1></ENG></X>"), 0, false, {}, {1}},
    {"IndexOneSelectsChinese",
     MESSAGES("<ENG><IDS_1>one</IDS_1></ENG><CHS><IDS_1>\xE4\xB8\x80</IDS_1></CHS>"),
     1,
     true,
     {{1, L"\u4E00"}},
     {}},
    {"IndexTwoSelectsEnglish",
     MESSAGES("<ENG><IDS_1>one</IDS_1></ENG><CHS><IDS_1>\xE4\xB8\x80</IDS_1></CHS>"),
     2,
     true,
     {{1, L"one"}},
     {}},
    {"NegativeIndexSelectsEnglish",
     MESSAGES("<CHS><IDS_1>yi</IDS_1></CHS><ENG><IDS_1>one</IDS_1></ENG>"),
     -1,
     true,
     {{1, L"one"}},
     {}},
    {"EntitiesDecoded",
     MESSAGES("<ENG><IDS_3>&lt;a&amp;b&gt; &#x4E2D;&quot;</IDS_3></ENG>"),
     0,
     true,
     {{3, L"<a&b> \u4E2D\""}},
     {}},
    {"CdataTaken", MESSAGES("<ENG><IDS_3><![CDATA[a<b]]></IDS_3></ENG>"), 0, true, {{3, L"a<b"}}, {}},
    {"AttributesIgnored",
     MESSAGES("<ENG><IDS_3 lang=\"x\" id=\"9\">three</IDS_3></ENG>"),
     0,
     true,
     {{3, L"three"}},
     {9}},
    {"NestedElementsNotVisited", MESSAGES("<ENG><IDS_4>a<IDS_6>b</IDS_6>c</IDS_4></ENG>"), 0, true, {{4, L"ac"}}, {6}},
    {"CommentsAndOtherNodesSkipped",
     MESSAGES("<ENG><!-- note --><?pi x?><IDS_5>five</IDS_5></ENG>"),
     0,
     true,
     {{5, L"five"}},
     {}},
    // A name with no number keeps the running number: 0 for a load's first entry, else the
    // number before it (the running number is not reset per entry).
    {"NoNumberFirstGoesUnderZero", MESSAGES("<ENG><IDS_abc>zero</IDS_abc></ENG>"), 0, true, {{0, L"zero"}}, {}},
    {"NoNumberReusesThePreviousNumber",
     MESSAGES("<ENG><IDS_5>five</IDS_5><IDS_x>again</IDS_x></ENG>"),
     0,
     true,
     {{5, L"again"}},
     {0}},
};

class MessageFile : public ::testing::TestWithParam<FileCase>
{
protected:
    void SetUp() override { multi_language_string_store::ClearForTesting(); }
};

TEST_P(MessageFile, LoadsExactlyWhatTheRulesSay)
{
    const FileCase& c = GetParam();
    std::string xml = c.xml;
    EXPECT_EQ(LoadMessageTableFromBytes(xml.data(), xml.size(), c.languageIndex), c.loaded);
    for (const auto& [number, text] : c.present)
        EXPECT_EQ(Lookup(number), text) << "message " << number;
    for (int number : c.absent)
        EXPECT_EQ(Lookup(number), std::nullopt) << "message " << number;
}

INSTANTIATE_TEST_SUITE_P(Rules, MessageFile, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

class MessageTableLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        multi_language_string_store::ClearForTesting();
        dir_ = fs::temp_directory_path() / ("rd_messages_" + std::to_string(std::random_device {}()));
        fs::create_directories(dir_);
        resource_path::SetResourcePath(dir_.wstring());
        previousIndex_ = GetCurrentLanguageIndex();
    }
    void TearDown() override
    {
        SetCurrentLanguageIndex(previousIndex_);
        resource_path::SetResourcePath(L"");
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    void WriteMessages(const std::string& xml) const
    {
        std::ofstream out(dir_ / "messages.xml", std::ios::binary);
        out << xml;
    }

    fs::path dir_;
    int previousIndex_ = 0;
};

TEST_F(MessageTableLoad, ReadsTheResourceFolderInTheCurrentLanguage)
{
    WriteMessages(MESSAGES("<ENG><IDS_1>one</IDS_1></ENG><CHS><IDS_1>\xE4\xB8\x80</IDS_1></CHS>"));
    SetCurrentLanguageIndex(1);
    EXPECT_TRUE(loadMessageTable());
    EXPECT_EQ(Lookup(1), L"\u4E00");
    SetCurrentLanguageIndex(0);
    EXPECT_TRUE(loadMessageTable());
    EXPECT_EQ(Lookup(1), L"one");
}

TEST_F(MessageTableLoad, MissingFileLoadsNothing)
{
    EXPECT_FALSE(loadMessageTable());
    EXPECT_FALSE(LoadMessageTableFromFile((dir_ / "none.xml").wstring(), 0));
    EXPECT_EQ(Lookup(0), std::nullopt);
}

TEST_F(MessageTableLoad, ALaterLoadOnlyAddsAndReplaces)
{
    WriteMessages(MESSAGES("<ENG><IDS_1>one</IDS_1><IDS_2>two</IDS_2></ENG><CHS><IDS_1>\xE4\xB8\x80</IDS_1></CHS>"));
    SetCurrentLanguageIndex(0);
    ASSERT_TRUE(loadMessageTable());
    SetCurrentLanguageIndex(1);
    ASSERT_TRUE(loadMessageTable());
    EXPECT_EQ(Lookup(1), L"\u4E00");
    EXPECT_EQ(Lookup(2), L"two") << "a number only the previous language defined keeps its text";
}

TEST_F(MessageTableLoad, AFailedLoadLeavesTheTableAsItWas)
{
    WriteMessages(MESSAGES("<ENG><IDS_1>one</IDS_1></ENG>"));
    ASSERT_TRUE(loadMessageTable());
    WriteMessages("<messages><ENG><IDS_1>other</IDS_1></ENG></messages>");
    EXPECT_FALSE(loadMessageTable());
    WriteMessages(MESSAGES("<ENG><IDS_1>broken</IDS_1>"));
    EXPECT_FALSE(loadMessageTable());
    EXPECT_EQ(Lookup(1), L"one");
}

// A message file that is damaged or hostile is refused at once, and the table keeps what it had:
// the program starts with the texts it loaded before (none at start-up) instead of hanging.
struct HostileFile
{
    const char* name;
    std::function<void(const fs::path& file)> make;
};

void WriteBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

std::string ShippedMessages()
{
    return rd_test::ReadFile(fs::path(RD_SOURCE_DIR) / "resource" / "messages.xml");
}

const HostileFile kHostileFiles[] = {
    {.name = "CutInAnElementsText",
     .make =
         [](const fs::path& file) {
             const std::string shipped = ShippedMessages();
             WriteBytes(file, shipped.substr(0, shipped.find("<IDS_15>") + 12));
         }},
    {.name = "CutInsideAChineseCharacter",
     .make =
         [](const fs::path& file) {
             const std::string shipped = ShippedMessages();
             WriteBytes(file, shipped.substr(0, shipped.find("<IDS_15>", shipped.find("<CHS>")) + 10));
         }},
    {.name = "CutInATag",
     .make =
         [](const fs::path& file) {
             const std::string shipped = ShippedMessages();
             WriteBytes(file, shipped.substr(0, shipped.find("<IDS_42>") + 4));
         }},
    {.name = "Empty", .make = [](const fs::path& file) { WriteBytes(file, ""); }},
    {.name = "Malformed",
     .make = [](const fs::path& file) { WriteBytes(file, MESSAGES("<ENG><IDS_1>other</ENG><IDS_2>x</IDS_2>")); }},
    {.name = "HugeBeyondTheLimit",
     .make =
         [](const fs::path& file) {
             std::ofstream out(file, std::ios::binary);
             out << "<Messages><ENG>";
             const std::string entry = "<IDS_1>a text of a huge message file</IDS_1>\n";
             for (size_t written = 0; written <= toolkit::kMaxXmlFileBytes; written += entry.size())
                 out << entry;
             out << "</ENG></Messages>";
         }},
    {.name = "AFolderInItsPlace", .make = [](const fs::path& file) { fs::create_directory(file); }},
};

class HostileMessageFile : public MessageTableLoad, public ::testing::WithParamInterface<HostileFile>
{
};

TEST_P(HostileMessageFile, IsRefusedAndTheTableKeepsItsTexts)
{
    WriteMessages(MESSAGES("<ENG><IDS_1>one</IDS_1></ENG>"));
    ASSERT_TRUE(loadMessageTable());
    fs::remove(dir_ / "messages.xml");
    GetParam().make(dir_ / "messages.xml");
    EXPECT_FALSE(loadMessageTable());
    EXPECT_EQ(Lookup(1), L"one");
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileMessageFile, ::testing::ValuesIn(kHostileFiles),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(MessageTableLoad, ReloadWhileAnotherThreadLooksUpIsSafe)
{
    WriteMessages(MESSAGES("<ENG><IDS_1>one</IDS_1></ENG><CHS><IDS_1>\xE4\xB8\x80</IDS_1></CHS>"));
    ASSERT_TRUE(loadMessageTable());
    std::atomic<bool> stop {false};
    std::atomic<int> bad {0};
    std::thread reader([&] {
        std::wstring text;
        while (!stop.load()) {
            if (!multi_language_string_store::Get(1, text) || (text != L"one" && text != L"\u4E00"))
                bad.fetch_add(1);
        }
    });
    for (int i = 0; i < 200; ++i) {
        SetCurrentLanguageIndex(i % 2);
        loadMessageTable();
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(bad.load(), 0) << "every lookup sees one whole text of either language";
}

// The shipped message file's languages: the index the program selects and the file's section.
struct ShippedLanguage
{
    const char* name;
    int languageIndex;
    const char* section;
};

class ShippedMessageFile : public ::testing::TestWithParam<ShippedLanguage>
{
};

// The shipped message file defines every number the program uses, in each language.
TEST_P(ShippedMessageFile, DefineEveryUsedNumber)
{
    fs::path file = fs::path(RD_SOURCE_DIR) / "resource" / "messages.xml";
    const int used[] = {6, 8, 15, 16, 17, 18, 19, 26, 32, 35, 42, 50, 51, 52, 53, 55, 56, 57};
    multi_language_string_store::ClearForTesting();
    ASSERT_TRUE(LoadMessageTableFromFile(file.wstring(), GetParam().languageIndex)) << file;
    for (int number : used) {
        std::optional<std::wstring> text = Lookup(number);
        ASSERT_TRUE(text.has_value()) << "message " << number;
        EXPECT_FALSE(text->empty()) << "message " << number;
        // Texts are formatted with "%s" by their callers: a "%" inside would be taken as a format.
        EXPECT_EQ(text->find(L'%'), std::wstring::npos) << "message " << number;
    }
}

// Every text of the shipped message file, in both languages, as the table holds it after a load
// and as the file's bytes say (the entries found here by a scan of the section, each text decoded
// from UTF-8 whole): a reader that splits a character where it reads the file in pieces shows.
std::map<int, std::wstring> ScanSection(const std::string& file, const std::string& section)
{
    const size_t begin = file.find("<" + section + ">");
    const size_t end = file.find("</" + section + ">", begin);
    EXPECT_NE(begin, std::string::npos) << section;
    EXPECT_NE(end, std::string::npos) << section;
    const std::string body = file.substr(begin, end - begin);
    std::map<int, std::wstring> entries;
    static const std::regex kEntry(R"re(<IDS_(\d+)>([^<]*)</IDS_\1>)re");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), kEntry); it != std::sregex_iterator(); ++it)
        entries[std::stoi((*it)[1].str())] = WideFromUtf8((*it)[2].str());
    return entries;
}

TEST_P(ShippedMessageFile, EveryTextReadsAsTheFileSays)
{
    // The one entity the file uses is "&amp;" (the buttons' Alt keys); others and comments inside a
    // section would need handling here, and the file has none.
    std::string file = ShippedMessages();
    for (size_t at = file.find("&amp;"); at != std::string::npos; at = file.find("&amp;", at + 1))
        file.erase(at + 1, 4);
    ASSERT_EQ(file.find("&#"), std::string::npos);
    ASSERT_EQ(file.find("&lt;"), std::string::npos);
    const std::map<int, std::wstring> expected = ScanSection(file, GetParam().section);
    ASSERT_GT(expected.size(), 30U);
    multi_language_string_store::ClearForTesting();
    ASSERT_TRUE(LoadMessageTableFromFile((fs::path(RD_SOURCE_DIR) / "resource" / "messages.xml").wstring(),
                                         GetParam().languageIndex));
    for (const auto& [number, text] : expected)
        EXPECT_EQ(Utf8FromWide(Lookup(number).value_or(L"(none)")), Utf8FromWide(text)) << "message " << number;
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedMessageFile,
                         ::testing::Values(ShippedLanguage {"english", 0, "ENG"},
                                           ShippedLanguage {"chinese", 1, "CHS"}),
                         ByRowName());

} // namespace
