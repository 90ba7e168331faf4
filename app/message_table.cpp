#include "app/message_table.h"

#include <pugixml.hpp>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "app/language_index.h"
#include "platform/text_conversion.h"
#include "toolkit/core/multi_language_string_store.h"
#include "toolkit/core/resource_path.h"

namespace {

constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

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

// The element's own text: its text and CDATA children in order, nested elements left out.
std::wstring OwnText(const pugi::xml_node& entry)
{
    std::string text;
    for (pugi::xml_node child : entry.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    }
    return WideFromUtf8(text.c_str());
}

bool LoadDocument(const pugi::xml_document& document, int languageIndex)
{
    pugi::xml_node root = document.document_element();
    if (!root || std::strcmp(root.name(), "Messages") != 0)
        return false;
    pugi::xml_node section = root.child(Utf8FromWide(MessageSectionName(languageIndex)).c_str());
    if (!section)
        return false;
    int number = 0; // the running number: once per load, not per entry
    for (pugi::xml_node entry : section.children()) {
        if (entry.type() != pugi::node_element)
            continue;
        const char* name = entry.name();
        if (std::strlen(name) < 5 || std::strncmp(name, "IDS_", 4) != 0)
            continue;
        ScanDecimal(name + 4, number);
        multi_language_string_store::Add(number, OwnText(entry));
    }
    return true;
}

} // namespace

bool LoadMessageTableFromBytes(const void* data, size_t size, int languageIndex)
{
    try {
        pugi::xml_document document;
        if (!document.load_buffer(data, size, kParseOptions, pugi::encoding_utf8))
            return false;
        return LoadDocument(document, languageIndex);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool LoadMessageTableFromFile(const std::wstring& path, int languageIndex)
{
    try {
        pugi::xml_document document;
        if (!document.load_file(Utf8FromWide(path).c_str(), kParseOptions, pugi::encoding_utf8))
            return false;
        return LoadDocument(document, languageIndex);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool loadMessageTable()
{
    return LoadMessageTableFromFile(resource_path::GetResourcePath() + L"messages.xml", GetCurrentLanguageIndex());
}
