// The toolkit's XML reader, the same table on every platform (pugixml on Linux, XmlLite on
// Windows): elements, attributes and own text in document order, entities decoded, white space
// kept only as an element's only content, deep nesting cut, and clear errors for what is not XML.
#include "toolkit/core/xml_element.h"

#include <gtest/gtest.h>

#include <string>

using toolkit::XmlElement;

namespace {

struct GoodDocument
{
    const char* name;
    std::string utf8;
    std::wstring rootName;
    std::wstring firstChildName;
    std::wstring firstChildText;
    std::wstring firstAttribute; // "name=value" of the first child, empty for none
};

TEST(XmlElementTest, ReadsElementsAttributesAndOwnTextAlike)
{
    const GoodDocument rows[] = {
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
    for (const GoodDocument& row : rows) {
        SCOPED_TRACE(row.name);
        XmlElement root;
        std::wstring error;
        ASSERT_TRUE(toolkit::ReadXmlBytes(row.utf8.data(), row.utf8.size(), root, error)) << std::string(row.name);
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
}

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

TEST(XmlElementTest, WhatIsNotXmlGivesAReason)
{
    const std::string rows[] = {"", "<a><b></a>", "plain text", "<a attr=\"1></a>"};
    for (const std::string& doc : rows) {
        SCOPED_TRACE(doc);
        XmlElement root;
        std::wstring error;
        EXPECT_FALSE(toolkit::ReadXmlBytes(doc.data(), doc.size(), root, error));
        EXPECT_FALSE(error.empty());
    }
    XmlElement root;
    std::wstring error;
    EXPECT_FALSE(toolkit::ReadXmlFile(L"no such file.xml", root, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
