#include "app/message_table.h"

#include <cstdint>
#include <string>

#include "app/language_index.h"
#include "platform/text_conversion.h"
#include "toolkit/core/multi_language_string_store.h"
#include "toolkit/core/resource_path.h"
#include "toolkit/core/xml_element.h"

namespace {

// "%d" on text: leading blanks, an optional sign, then decimal digits up to the first other
// character, wrapping modulo 2^32. False, number untouched, when no digit follows.
bool ScanDecimal(const char* text, int& number)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    if (*text < '0' || *text > '9')
        return false;
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10u + static_cast<uint32_t>(*text - '0');
    number = static_cast<int>(negative ? 0u - value : value);
    return true;
}

bool LoadDocument(const toolkit::XmlElement& root, int languageIndex)
{
    if (root.name != L"Messages")
        return false;
    const std::wstring sectionName = MessageSectionName(languageIndex);
    const toolkit::XmlElement* section = nullptr;
    for (const toolkit::XmlElement& child : root.children) {
        if (child.name == sectionName) {
            section = &child;
            break;
        }
    }
    if (section == nullptr)
        return false;
    int number = 0; // the running number: once per load, not per entry
    for (const toolkit::XmlElement& entry : section->children) {
        const std::string name = Utf8FromWide(entry.name);
        if (name.size() < 5 || name.compare(0, 4, "IDS_") != 0)
            continue;
        ScanDecimal(name.c_str() + 4, number);
        multi_language_string_store::Add(number, entry.text);
    }
    return true;
}

} // namespace

bool LoadMessageTableFromBytes(const void* data, size_t size, int languageIndex)
{
    toolkit::XmlElement root;
    std::wstring error;
    return toolkit::ReadXmlBytes(data, size, root, error) && LoadDocument(root, languageIndex);
}

bool LoadMessageTableFromFile(const std::wstring& path, int languageIndex)
{
    toolkit::XmlElement root;
    std::wstring error;
    return toolkit::ReadXmlFile(path, root, error) && LoadDocument(root, languageIndex);
}

bool loadMessageTable()
{
    return LoadMessageTableFromFile(resource_path::GetResourcePath() + L"messages.xml", GetCurrentLanguageIndex());
}
