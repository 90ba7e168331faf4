// The toolkit's XML reader, the same table on every platform (pugixml on Linux, XmlLite on
// Windows): elements, attributes and own text in document order, entities decoded, white space
// kept only as an element's only content, deep nesting cut, and clear errors for what is not XML
// (a truncated, empty, huge or malformed file, in bounded time). The shipped skins' attributes
// read through the reader are compared with the file's own bytes.
#include "toolkit/core/xml_element.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/text_conversion.h"
#include "tests/support/file_text.h"
#include "tests/support/row_name.h"

using toolkit::XmlElement;
namespace fs = std::filesystem;

namespace {

const char* const kShippedSkins[]
    = {"skin.xml",        "menu_setting.xml",   "messageboxdlg.xml", "yes_no_messageboxdlg.xml",
       "remote_info.xml", "input_nwid_dlg.xml", "chatbox.xml"};

fs::path ResourceFile(const std::string& name)
{
    return fs::path(RD_SOURCE_DIR) / "resource" / name;
}

struct GoodDocument
{
    const char* name;
    std::string utf8;
    std::wstring rootName;
    std::wstring firstChildName;
    std::wstring firstChildText;
    std::wstring firstAttribute; // "name=value" of the first child, empty for none
};

const GoodDocument kGoodDocuments[] = {
    {.name = "declaration, attributes in order, entities",
     .utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Window size=\"1,2\"><Label text=\"a &amp; b\" "
             "name=\"x\">t&lt;1</Label></Window>",
     .rootName = L"Window",
     .firstChildName = L"Label",
     .firstChildText = L"t<1",
     .firstAttribute = L"text=a & b"},
    {.name = "UTF-8 text and CDATA joined, nested element text left out",
     .utf8 = "<Messages><IDS_1>\xE8\xBF\x9E<b>not mine</b><![CDATA[<x>]]></IDS_1></Messages>",
     .rootName = L"Messages",
     .firstChildName = L"IDS_1",
     .firstChildText = L"\x8FDE<x>",
     .firstAttribute = L""},
    {.name = "white space as the only content is kept",
     .utf8 = "<Messages><IDS_2>   </IDS_2></Messages>",
     .rootName = L"Messages",
     .firstChildName = L"IDS_2",
     .firstChildText = L"   ",
     .firstAttribute = L""},
    {.name = "white space between elements is not text",
     .utf8 = "<Messages>\n  <ENG>\n    <IDS_3>x</IDS_3>\n  </ENG>\n</Messages>",
     .rootName = L"Messages",
     .firstChildName = L"ENG",
     .firstChildText = L"",
     .firstAttribute = L""},
    {.name = "a character outside the BMP",
     .utf8 = "<a><b v=\"\xF0\x9F\x98\x80\"/></a>",
     .rootName = L"a",
     .firstChildName = L"b",
     .firstChildText = L"",
     .firstAttribute = L"v=\U0001F600"},
};

class XmlGoodDocumentTest : public ::testing::TestWithParam<GoodDocument>
{
};

TEST_P(XmlGoodDocumentTest, ReadsElementsAttributesAndOwnTextAlike)
{
    const GoodDocument& row = GetParam();
    XmlElement root;
    std::wstring error;
    ASSERT_TRUE(toolkit::ReadXmlBytes(row.utf8.data(), row.utf8.size(), root, error)) << Utf8FromWide(error);
    EXPECT_EQ(root.name, row.rootName);
    ASSERT_FALSE(root.children.empty());
    const XmlElement& first = root.children.front();
    EXPECT_EQ(first.name, row.firstChildName);
    EXPECT_EQ(first.text, row.firstChildText);
    if (!row.firstAttribute.empty()) {
        ASSERT_FALSE(first.attributes.empty());
        EXPECT_EQ(first.attributes.front().first + L"=" + first.attributes.front().second, row.firstAttribute);
    }
}

INSTANTIATE_TEST_SUITE_P(XmlElement, XmlGoodDocumentTest, ::testing::ValuesIn(kGoodDocuments), ByRowName());

TEST(XmlElementTest, NestingDeeperThanTheLimitIsCutNotFailed)
{
    std::string doc;
    const int depth = toolkit::kMaxXmlDepth + 20;
    for (int i = 0; i < depth; ++i)
        doc += "<e>";
    for (int i = 0; i < depth; ++i)
        doc += "</e>";
    XmlElement root;
    std::wstring error;
    ASSERT_TRUE(toolkit::ReadXmlBytes(doc.data(), doc.size(), root, error));
    int levels = 0;
    for (const XmlElement* e = &root; e != nullptr; e = e->children.empty() ? nullptr : &e->children.front())
        ++levels;
    EXPECT_EQ(levels, toolkit::kMaxXmlDepth + 1);
}

struct NotXmlCase
{
    const char* name;
    std::string bytes;
};

class XmlNotXmlTest : public ::testing::TestWithParam<NotXmlCase>
{
};

TEST_P(XmlNotXmlTest, WhatIsNotXmlGivesAReason)
{
    XmlElement root;
    std::wstring error;
    EXPECT_FALSE(toolkit::ReadXmlBytes(GetParam().bytes.data(), GetParam().bytes.size(), root, error));
    EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(XmlElement, XmlNotXmlTest,
                         ::testing::Values(NotXmlCase {"empty", ""}, NotXmlCase {"mismatched_end_tag", "<a><b></a>"},
                                           NotXmlCase {"plain_text", "plain text"},
                                           NotXmlCase {"unclosed_attribute_value", "<a attr=\"1></a>"}),
                         ByRowName());

TEST(XmlElementTest, AMissingFileGivesAReason)
{
    XmlElement root;
    std::wstring error;
    EXPECT_FALSE(toolkit::ReadXmlFile(L"no such file.xml", root, error));
    EXPECT_FALSE(error.empty());
}

// Characters of two, three and four bytes, each at every distance from the reader's read
// boundaries (the pads shift them by one byte per element), and a run of two thousand CJK
// characters with no ASCII byte in it: every one comes out whole. (Under Wine a run longer than
// the 8 KiB its XmlLite reads at a time would still be cut inside; the program's texts are short.)
TEST(XmlElementTest, CharactersAcrossTheReadersChunksComeOutWhole)
{
    const std::string characters = "\xC3\xA9\xE7\xBB\x9C\xF0\x9F\x98\x80"; // é 络 😀
    const std::wstring expected = L"\u00E9\u7EDC\U0001F600";
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>";
    const int elements = 6000;
    for (int i = 0; i < elements; ++i)
        doc += "<e>" + std::string(static_cast<size_t>(i % 11), 'x') + characters + "</e>";
    std::string run;
    for (int i = 0; i < 2000; ++i)
        run += "\xE7\xBB\x9C";
    doc += "<run>" + run + "</run></a>";
    XmlElement root;
    std::wstring error;
    ASSERT_TRUE(toolkit::ReadXmlBytes(doc.data(), doc.size(), root, error)) << Utf8FromWide(error);
    ASSERT_EQ(root.children.size(), static_cast<size_t>(elements) + 1);
    int broken = 0;
    for (int i = 0; i < elements; ++i) {
        const std::wstring want = std::wstring(static_cast<size_t>(i % 11), L'x') + expected;
        if (root.children[static_cast<size_t>(i)].text != want && ++broken <= 3)
            ADD_FAILURE() << "element " << i << " reads \"" << Utf8FromWide(root.children[static_cast<size_t>(i)].text)
                          << "\"";
    }
    EXPECT_EQ(broken, 0) << "elements whose text came out broken";
    EXPECT_EQ(root.children.back().text, std::wstring(2000, L'\u7EDC'));
}

// What a hostile or damaged file may hold. Each gives false with a reason, at once: a reader that
// waits for the rest of a truncated document, or reads it again for ever, never gives the program
// its window.
struct HostileDocument
{
    const char* name;
    std::string bytes;
};

void PrintTo(const HostileDocument& row, std::ostream* out)
{
    *out << row.name;
}

class HostileXml : public ::testing::TestWithParam<HostileDocument>
{
};

TEST_P(HostileXml, IsRefusedWithAReason)
{
    const HostileDocument& row = GetParam();
    XmlElement root;
    std::wstring error;
    EXPECT_FALSE(toolkit::ReadXmlBytes(row.bytes.data(), row.bytes.size(), root, error));
    EXPECT_FALSE(error.empty());

    const fs::path file
        = fs::temp_directory_path() / ("rd_hostile_" + std::to_string(std::random_device {}()) + ".xml");
    {
        std::ofstream out(file, std::ios::binary);
        out << row.bytes;
    }
    error.clear();
    EXPECT_FALSE(toolkit::ReadXmlFile(file.wstring(), root, error));
    EXPECT_FALSE(error.empty());
    fs::remove(file);
}

#define DECLARATION "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"

const HostileDocument kHostileDocuments[] = {
    {.name = "Empty", .bytes = ""},
    {.name = "DeclarationOnly", .bytes = DECLARATION},
    {.name = "CutInAText", .bytes = DECLARATION "<Messages><ENG><IDS_15>Network not fo"},
    {.name = "CutInACjkText", .bytes = DECLARATION "<Messages><CHS><IDS_15>\xE6\x9C\xAA\xE6\x89\xBE"},
    {.name = "CutInsideACharacter", .bytes = DECLARATION "<Messages><CHS><IDS_15>\xE6\x9C\xAA\xE6"},
    {.name = "CutAfterAStartTag", .bytes = DECLARATION "<Messages><ENG><IDS_15>"},
    {.name = "CutAfterAnEmptyElement", .bytes = DECLARATION "<Window><Label text=\"a\"/><Label/>"},
    {.name = "CutInAStartTag", .bytes = DECLARATION "<Window><Label text=\"a"},
    {.name = "CutInAnEndTag", .bytes = DECLARATION "<Messages><ENG><IDS_1>one</IDS_1></EN"},
    {.name = "CutInAComment", .bytes = DECLARATION "<Messages><!-- a note"},
    {.name = "CutInCdata", .bytes = DECLARATION "<a><![CDATA[text"},
    {.name = "MismatchedTags", .bytes = DECLARATION "<Messages><ENG><IDS_1>one</ENG></Messages>"},
    {.name = "NotXml", .bytes = "plain text, not a document"},
    {.name = "BinaryNoise", .bytes = std::string {'\x00', '\x01', '\xFF', '\xFE', '<', '\x00', '>', '\x80'}},
    {.name = "DeeplyOpened",
     .bytes = std::string(DECLARATION) +
         [] {
             std::string open;
             for (int i = 0; i < 5000; ++i)
                 open += "<e>";
             return open;
         }()},
};

INSTANTIATE_TEST_SUITE_P(Rows, HostileXml, ::testing::ValuesIn(kHostileDocuments),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(XmlElementTest, AFileLargerThanTheLimitIsRefusedUnread)
{
    const fs::path file = fs::temp_directory_path() / ("rd_huge_" + std::to_string(std::random_device {}()) + ".xml");
    {
        std::ofstream out(file, std::ios::binary);
        out << "<Messages><ENG>";
        const std::string entry = "<IDS_1>a text of the huge message file</IDS_1>\n";
        for (size_t written = 0; written <= toolkit::kMaxXmlFileBytes; written += entry.size())
            out << entry;
        out << "</ENG></Messages>";
    }
    XmlElement root;
    std::wstring error;
    EXPECT_FALSE(toolkit::ReadXmlFile(file.wstring(), root, error));
    EXPECT_EQ(error, L"the file is larger than 16 MiB");
    fs::remove(file);
}

TEST(XmlElementTest, AFolderOrAMissingFileIsNoDocument)
{
    XmlElement root;
    std::wstring error;
    EXPECT_FALSE(toolkit::ReadXmlFile(fs::temp_directory_path().wstring(), root, error));
    EXPECT_EQ(error, L"the file is not a regular file");
    EXPECT_FALSE(toolkit::ReadXmlFile(L"no such file.xml", root, error));
    EXPECT_EQ(error, L"the file does not exist");
}

// Every shipped document cut anywhere before the end of its root element is refused.
std::vector<std::string> ShippedDocuments()
{
    std::vector<std::string> files(std::begin(kShippedSkins), std::end(kShippedSkins));
    files.emplace_back("messages.xml");
    return files;
}

std::string FileRowName(const ::testing::TestParamInfo<std::string>& info)
{
    return RowName(info.param);
}

class ShippedDocumentTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P(ShippedDocumentTest, EveryCutOfTheShippedDocumentsIsRefused)
{
    const std::string& name = GetParam();
    const std::string bytes = rd_test::ReadFile(ResourceFile(name));
    ASSERT_FALSE(bytes.empty()) << name;
    const size_t end = bytes.rfind('>') + 1;
    XmlElement root;
    std::wstring error;
    ASSERT_TRUE(toolkit::ReadXmlBytes(bytes.data(), end, root, error)) << name;
    int accepted = 0;
    for (size_t cut = 0; cut < end && accepted < 3; ++cut) {
        if (toolkit::ReadXmlBytes(bytes.data(), cut, root, error)) {
            ADD_FAILURE() << name << " cut at byte " << cut << " was read";
            ++accepted;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(XmlElement, ShippedDocumentTest, ::testing::ValuesIn(ShippedDocuments()), FileRowName);

// The shipped skins' elements and attributes, in document order, as the reader gives them and as
// the file's bytes say (a scan of the start tags here, their values decoded as UTF-8 whole).
struct Tag
{
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
};

std::string WithoutComments(std::string text)
{
    for (size_t at = text.find("<!--"); at != std::string::npos; at = text.find("<!--", at))
        text.erase(at, text.find("-->", at) + 3 - at);
    return text;
}

std::vector<Tag> ScanStartTags(const std::string& bytes)
{
    const std::string body = WithoutComments(bytes);
    std::vector<Tag> tags;
    static const std::regex kStartTag(R"re(<([A-Za-z_][\w.-]*)((?:\s+[\w:.-]+\s*=\s*"[^"]*")*)\s*/?>)re");
    static const std::regex kAttribute(R"re(([\w:.-]+)\s*=\s*"([^"]*)")re");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), kStartTag); it != std::sregex_iterator(); ++it) {
        Tag tag {.name = WideFromUtf8((*it)[1].str()), .attributes = {}};
        const std::string list = (*it)[2].str();
        for (auto a = std::sregex_iterator(list.begin(), list.end(), kAttribute); a != std::sregex_iterator(); ++a)
            tag.attributes.emplace_back(WideFromUtf8((*a)[1].str()), WideFromUtf8((*a)[2].str()));
        tags.push_back(std::move(tag));
    }
    return tags;
}

void Flatten(const XmlElement& element, std::vector<Tag>& out)
{
    out.push_back(Tag {.name = element.name, .attributes = element.attributes});
    for (const XmlElement& child : element.children)
        Flatten(child, out);
}

class ShippedSkinTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P(ShippedSkinTest, TheShippedSkinsReadAsTheirFilesSay)
{
    const std::string& name = GetParam();
    // The one entity the skins use is "&amp;" (the buttons' Alt keys); others would need decoding
    // here, and the skins use none.
    std::string bytes = rd_test::ReadFile(ResourceFile(name));
    for (size_t at = bytes.find("&amp;"); at != std::string::npos; at = bytes.find("&amp;", at + 1))
        bytes.erase(at + 1, 4);
    ASSERT_EQ(bytes.find("&#"), std::string::npos);
    ASSERT_EQ(bytes.find("&lt;"), std::string::npos);
    const std::vector<Tag> expected = ScanStartTags(bytes);
    ASSERT_GT(expected.size(), 2U);
    XmlElement root;
    std::wstring error;
    ASSERT_TRUE(toolkit::ReadXmlFile(ResourceFile(name).wstring(), root, error)) << Utf8FromWide(error);
    std::vector<Tag> read;
    Flatten(root, read);
    ASSERT_EQ(read.size(), expected.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(Utf8FromWide(read[i].name), Utf8FromWide(expected[i].name)) << "element " << i;
        ASSERT_EQ(read[i].attributes.size(), expected[i].attributes.size()) << Utf8FromWide(read[i].name);
        for (size_t a = 0; a < read[i].attributes.size(); ++a)
            EXPECT_EQ(Utf8FromWide(read[i].attributes[a].first + L"=" + read[i].attributes[a].second),
                      Utf8FromWide(expected[i].attributes[a].first + L"=" + expected[i].attributes[a].second))
                << Utf8FromWide(read[i].name);
    }
}

INSTANTIATE_TEST_SUITE_P(XmlElement, ShippedSkinTest,
                         ::testing::ValuesIn(std::vector<std::string>(std::begin(kShippedSkins),
                                                                      std::end(kShippedSkins))),
                         FileRowName);

} // namespace
