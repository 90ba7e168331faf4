#include "toolkit/dialog_builder.h"

#include <cwchar>

#include <string>
#include <vector>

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
#include "toolkit/core/xml_element.h"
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

CControlUI* BuildControl(const toolkit::XmlElement& element, IDialogBuilderCallback* callback)
{
    CControlUI* control = CreateKnownControl(element.name);
    if (control == nullptr && callback != nullptr)
        control = callback->CreateControl(element.name.c_str());
    if (control == nullptr)
        return nullptr;
    for (const auto& [name, value] : element.attributes)
        control->SetAttribute(name.c_str(), value.c_str());
    if (auto* container = dynamic_cast<CContainerUI*>(control)) {
        for (const toolkit::XmlElement& child : element.children)
            if (CControlUI* item = BuildControl(child, callback))
                container->Add(item);
    }
    return control;
}

void ApplyWindowAttributes(const toolkit::XmlElement& window, CPaintManagerUI* manager)
{
    for (const auto& [name, value] : window.attributes) {
        int a = 0;
        int b = 0;
        if (name == L"size" && ParsePair(value, a, b)) {
            manager->SetInitSize(a, b);
        } else if (name == L"roundcorner" && ParsePair(value, a, b)) {
            manager->SetRoundCorner(a, b);
        } else if (name == L"mininfo" && ParsePair(value, a, b)) {
            manager->SetMinInfo(a, b);
        } else if (name == L"caption") {
            int l = 0, t = 0, r = 0, bt = 0;
            if (std::swscanf(value.c_str(), L"%d,%d,%d,%d", &l, &t, &r, &bt) == 4) {
                RECT rc {l, t, r, bt};
                manager->SetCaptionRect(rc);
            }
        } else if (name == L"defaultbutton") {
            manager->SetDefaultButton(value.c_str());
        } else if (name == L"cancelbutton") {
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
    toolkit::XmlElement doc;
    std::wstring error;
    const bool read = xml[0] == L'<' ? toolkit::ReadXmlText(xml, doc, error)
                                     : toolkit::ReadXmlFile(CPaintManagerUI::GetResourcePath().Str() + xml, doc, error);
    if (!read) {
        lastError_ = CDuiString(error);
        return nullptr;
    }
    // The root <Window> carries the window attributes; elsewhere the root is the control itself.
    std::vector<toolkit::XmlElement> single;
    const std::vector<toolkit::XmlElement>* candidates = &doc.children;
    if (doc.name == L"Window") {
        if (pManager != nullptr)
            ApplyWindowAttributes(doc, pManager);
    } else {
        single.push_back(std::move(doc));
        candidates = &single;
    }
    CControlUI* control = nullptr;
    // Elements the toolkit does not build (fonts, defaults) are skipped until a control is found.
    for (size_t i = 0; i < candidates->size() && control == nullptr; ++i)
        control = BuildControl((*candidates)[i], pCallback);
    if (control == nullptr) {
        lastError_ = CDuiString(L"the skin has no control");
        return nullptr;
    }
    if (auto* parent = dynamic_cast<CContainerUI*>(pParent))
        parent->Add(control);
    return control;
}
