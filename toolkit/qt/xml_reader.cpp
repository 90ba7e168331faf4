// The toolkit's XML reader over pugixml (Linux).
#include <pugixml.hpp>

#include <new>

#include "platform/text_conversion.h"
#include "toolkit/core/xml_element.h"

namespace toolkit {

namespace {

    constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

    std::wstring Wide(const char* utf8)
    {
        return WideFromUtf8(utf8 != nullptr ? utf8 : "");
    }

    void Convert(const pugi::xml_node& node, XmlElement& out, int depth)
    {
        out.name = Wide(node.name());
        for (const pugi::xml_attribute& attribute : node.attributes())
            out.attributes.emplace_back(Wide(attribute.name()), Wide(attribute.value()));
        std::string text;
        for (const pugi::xml_node& child : node.children())
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
                text += child.value();
        out.text = Wide(text.c_str());
        if (depth >= kMaxXmlDepth)
            return;
        for (const pugi::xml_node& child : node.children()) {
            if (child.type() != pugi::node_element)
                continue;
            out.children.emplace_back();
            Convert(child, out.children.back(), depth + 1);
        }
    }

    template <typename Load> bool Read(Load load, XmlElement& root, std::wstring& error)
    {
        try {
            pugi::xml_document doc;
            const pugi::xml_parse_result result = load(doc);
            if (!result) {
                error = Wide(result.description());
                return false;
            }
            pugi::xml_node element = doc.document_element();
            if (!element) {
                error = L"the document has no element";
                return false;
            }
            root = XmlElement();
            Convert(element, root, 0);
            return true;
        } catch (const std::bad_alloc&) {
            error = L"out of memory";
            return false;
        }
    }

} // namespace

bool ReadXmlText(const std::wstring& text, XmlElement& root, std::wstring& error)
{
    const std::string utf8 = Utf8FromWide(text);
    return ReadXmlBytes(utf8.data(), utf8.size(), root, error);
}

bool ReadXmlBytes(const void* data, size_t size, XmlElement& root, std::wstring& error)
{
    return Read(
        [&](pugi::xml_document& doc) { return doc.load_buffer(data, size, kParseOptions, pugi::encoding_utf8); }, root,
        error);
}

} // namespace toolkit
