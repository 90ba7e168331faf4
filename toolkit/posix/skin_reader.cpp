// Skin reading over pugixml (Linux).
#include <pugixml.hpp>

#include "platform/text_conversion.h"
#include "toolkit/core/skin_element.h"

namespace toolkit {

namespace {

    std::wstring Wide(const char* utf8)
    {
        return WideFromUtf8(utf8 != nullptr ? utf8 : "");
    }

    void Convert(const pugi::xml_node& node, SkinElement& out, int depth)
    {
        out.name = Wide(node.name());
        for (const pugi::xml_attribute& attribute : node.attributes())
            out.attributes.emplace_back(Wide(attribute.name()), Wide(attribute.value()));
        if (depth >= kMaxSkinDepth)
            return;
        for (const pugi::xml_node& child : node.children()) {
            if (child.type() != pugi::node_element)
                continue;
            out.children.emplace_back();
            Convert(child, out.children.back(), depth + 1);
        }
    }

    bool Finish(const pugi::xml_document& doc, const pugi::xml_parse_result& result, SkinElement& root,
                std::wstring& error)
    {
        if (!result) {
            error = Wide(result.description());
            return false;
        }
        pugi::xml_node element = doc.document_element();
        if (!element) {
            error = L"the skin has no element";
            return false;
        }
        root = SkinElement();
        Convert(element, root, 0);
        return true;
    }

} // namespace

bool ReadSkinText(const std::wstring& text, SkinElement& root, std::wstring& error)
{
    pugi::xml_document doc;
    const std::string utf8 = Utf8FromWide(text);
    return Finish(doc, doc.load_string(utf8.c_str()), root, error);
}

bool ReadSkinFile(const std::wstring& path, SkinElement& root, std::wstring& error)
{
    pugi::xml_document doc;
    return Finish(doc, doc.load_file(path.c_str()), root, error);
}

} // namespace toolkit
