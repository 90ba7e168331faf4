#include "toolkit/dialog_builder.h"

#include <pugixml.hpp>

#include <cwchar>

#include <string>

#include "platform/text_conversion.h"
#include "toolkit/controls/button_ui.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/controls/control_ui.h"
#include "toolkit/controls/edit_ui.h"
#include "toolkit/controls/horizontal_layout_ui.h"
#include "toolkit/controls/label_ui.h"
#include "toolkit/controls/menu_element_ui.h"
#include "toolkit/controls/option_ui.h"
#include "toolkit/controls/rich_edit_ui.h"
#include "toolkit/controls/text_ui.h"
#include "toolkit/controls/vertical_layout_ui.h"
#include "toolkit/paint_manager_ui.h"

namespace {

CControlUI* CreateKnownControl(const std::wstring& name)
{
    if (name == L"Control")
        return new CControlUI();
    if (name == L"Container")
        return new CContainerUI();
    if (name == L"VerticalLayout" || name == L"Menu")
        return new CVerticalLayoutUI();
    if (name == L"HorizontalLayout")
        return new CHorizontalLayoutUI();
    if (name == L"Label")
        return new CLabelUI();
    if (name == L"Text")
        return new CTextUI();
    if (name == L"Button")
        return new CButtonUI();
    if (name == L"Option")
        return new COptionUI();
    if (name == L"Edit")
        return new CEditUI();
    if (name == L"RichEdit")
        return new CRichEditUI();
    if (name == L"MenuElement")
        return new CMenuElementUI();
    return nullptr;
}

bool ParsePair(const std::wstring& value, int& a, int& b)
{
    return std::swscanf(value.c_str(), L"%d,%d", &a, &b) == 2;
}

CControlUI* BuildControl(const pugi::xml_node& node, IDialogBuilderCallback* callback, int depth)
{
    if (depth > 64)
        return nullptr; // a skin nested this deep is not a layout
    const std::wstring name = WideFromUtf8(node.name());
    CControlUI* control = CreateKnownControl(name);
    if (control == nullptr && callback != nullptr)
        control = callback->CreateControl(name.c_str());
    if (control == nullptr)
        return nullptr;
    for (const pugi::xml_attribute& attribute : node.attributes())
        control->SetAttribute(WideFromUtf8(attribute.name()).c_str(), WideFromUtf8(attribute.value()).c_str());
    if (auto* container = dynamic_cast<CContainerUI*>(control)) {
        for (const pugi::xml_node& child : node.children()) {
            if (child.type() != pugi::node_element)
                continue;
            if (CControlUI* item = BuildControl(child, callback, depth + 1))
                container->Add(item);
        }
    }
    return control;
}

void ApplyWindowAttributes(const pugi::xml_node& window, CPaintManagerUI* manager)
{
    for (const pugi::xml_attribute& attribute : window.attributes()) {
        const std::string name = attribute.name();
        const std::wstring value = WideFromUtf8(attribute.value());
        int a = 0;
        int b = 0;
        if (name == "size" && ParsePair(value, a, b)) {
            manager->SetInitSize(a, b);
        } else if (name == "roundcorner" && ParsePair(value, a, b)) {
            manager->SetRoundCorner(a, b);
        } else if (name == "mininfo" && ParsePair(value, a, b)) {
            manager->SetMinInfo(a, b);
        } else if (name == "caption") {
            RECT rc;
            int l = 0, t = 0, r = 0, bt = 0;
            if (std::swscanf(value.c_str(), L"%d,%d,%d,%d", &l, &t, &r, &bt) == 4) {
                rc = {l, t, r, bt};
                manager->SetCaptionRect(rc);
            }
        } else if (name == "defaultbutton") {
            manager->SetDefaultButton(value.c_str());
        } else if (name == "cancelbutton") {
            manager->SetCancelButton(value.c_str());
        }
    }
}

} // namespace

CControlUI* CDialogBuilder::Create(LPCTSTR xml, LPCTSTR type, IDialogBuilderCallback* pCallback,
                                   CPaintManagerUI* pManager, CControlUI* pParent)
{
    lastError_.Empty();
    if (xml == nullptr || *xml == 0) {
        lastError_ = CDuiString(L"no skin given");
        return nullptr;
    }
    if (type != nullptr && *type != 0 && std::wstring(type) != L"xml") {
        lastError_ = CDuiString(L"unknown skin type");
        return nullptr;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result result;
    if (xml[0] == L'<') {
        result = doc.load_string(Utf8FromWide(xml).c_str());
    } else {
        const std::wstring path = CPaintManagerUI::GetResourcePath().str() + xml;
        result = doc.load_file(path.c_str());
    }
    if (!result) {
        lastError_ = CDuiString(WideFromUtf8(result.description()));
        return nullptr;
    }
    pugi::xml_node root = doc.document_element();
    pugi::xml_node first;
    if (std::string(root.name()) == "Window") {
        if (pManager != nullptr)
            ApplyWindowAttributes(root, pManager);
        first = root.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
    } else {
        first = root;
    }
    CControlUI* control = nullptr;
    // Elements the toolkit does not build (fonts, defaults) are skipped until a control is found.
    for (pugi::xml_node node = first; node && control == nullptr; node = node.next_sibling())
        if (node.type() == pugi::node_element)
            control = BuildControl(node, pCallback, 0);
    if (control == nullptr) {
        lastError_ = CDuiString(L"the skin has no control");
        return nullptr;
    }
    if (auto* parent = dynamic_cast<CContainerUI*>(pParent))
        parent->Add(control);
    return control;
}
