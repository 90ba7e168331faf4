// CControlUI in the Win32 backend: the control's state; the paint manager paints it.
#include "toolkit/controls/control_ui.h"

#include <cwchar>
#include <vector>

#include "toolkit/controls/container_ui.h"
#include "toolkit/core/multi_language_string_store.h"
#include "toolkit/windows/control_private.h"
#include "toolkit/windows/paint_manager_private.h"

namespace toolkit {

namespace {
    std::vector<int> ParseInts(const std::wstring& value)
    {
        std::vector<int> numbers;
        const wchar_t* p = value.c_str();
        while (*p != 0 && numbers.size() < 16) {
            wchar_t* end = nullptr;
            long n = std::wcstol(p, &end, 10);
            if (end == p) {
                ++p;
                continue;
            }
            numbers.push_back(static_cast<int>(n));
            p = end;
        }
        return numbers;
    }
} // namespace

bool ParseBool(const std::wstring& value)
{
    return value == L"true" || value == L"1" || value == L"yes";
}

int ParseInt(const std::wstring& value)
{
    return static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
}

LayoutMargins ParseMargins(const std::wstring& value)
{
    auto n = ParseInts(value);
    n.resize(4, n.empty() ? 0 : n[0]);
    return {n[0], n[1], n[2], n[3]};
}

LayoutRect ParseRect(const std::wstring& value)
{
    auto n = ParseInts(value);
    n.resize(4, 0);
    return {n[0], n[1], n[2], n[3]};
}

bool ParseColor(const std::wstring& value, COLORREF& color, BYTE& alpha)
{
    std::wstring hex = value;
    if (!hex.empty() && hex[0] == L'#')
        hex = hex.substr(1);
    else if (hex.size() > 2 && hex[0] == L'0' && (hex[1] == L'x' || hex[1] == L'X'))
        hex = hex.substr(2);
    if (hex.size() != 6 && hex.size() != 8)
        return false;
    wchar_t* end = nullptr;
    const unsigned long v = std::wcstoul(hex.c_str(), &end, 16);
    if (end == nullptr || *end != 0)
        return false;
    alpha = hex.size() == 8 ? static_cast<BYTE>((v >> 24) & 0xFF) : 255;
    color = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return true;
}

std::wstring AttributeOf(const ControlPrivate& d, const wchar_t* name)
{
    auto it = d.attributes.find(name);
    return it == d.attributes.end() ? std::wstring() : it->second;
}

std::wstring TextFromStore(int id, const std::wstring& fallback)
{
    std::wstring text;
    if (id != 0 && multi_language_string_store::Get(id, text))
        return text;
    return fallback;
}

} // namespace toolkit

using namespace toolkit;

namespace {
void RequestUpdate(const ControlPrivate& d, bool relayout)
{
    if (d.manager != nullptr && d.manager->GetPrivate() != nullptr)
        d.manager->GetPrivate()->RequestUpdate(relayout);
}
} // namespace

CControlUI::CControlUI()
    : d_(std::make_unique<ControlPrivate>())
{
}

CControlUI::~CControlUI()
{
    if (d_->native != nullptr && IsWindow(d_->native))
        DestroyWindow(d_->native);
}

LPCTSTR CControlUI::GetClass() const
{
    return L"Control";
}

CDuiString CControlUI::GetName() const
{
    std::lock_guard lock(d_->mutex);
    return CDuiString(d_->name);
}

void CControlUI::SetName(LPCTSTR pstrName)
{
    std::lock_guard lock(d_->mutex);
    d_->name = pstrName != nullptr ? pstrName : L"";
}

CPaintManagerUI* CControlUI::GetManager() const
{
    return d_->manager;
}

CControlUI* CControlUI::GetParent() const
{
    return d_->parent;
}

CDuiString CControlUI::GetText() const
{
    std::lock_guard lock(d_->mutex);
    return CDuiString(TextFromStore(d_->textId, d_->text));
}

void CControlUI::SetText(LPCTSTR pstrText)
{
    {
        std::lock_guard lock(d_->mutex);
        d_->text = pstrText != nullptr ? pstrText : L"";
        d_->textId = 0;
    }
    RequestUpdate(*d_, false);
}

int CControlUI::GetTextId() const
{
    std::lock_guard lock(d_->mutex);
    return d_->textId;
}

void CControlUI::SetTextId(int id)
{
    {
        std::lock_guard lock(d_->mutex);
        d_->textId = id;
    }
    RequestUpdate(*d_, false);
}

bool CControlUI::IsEnabled() const
{
    std::lock_guard lock(d_->mutex);
    return d_->enabled;
}

void CControlUI::SetEnabled(bool bEnable)
{
    {
        std::lock_guard lock(d_->mutex);
        d_->enabled = bEnable;
    }
    RequestUpdate(*d_, false);
}

bool CControlUI::IsVisible() const
{
    std::lock_guard lock(d_->mutex);
    return d_->visible;
}

void CControlUI::SetVisible(bool bVisible)
{
    {
        std::lock_guard lock(d_->mutex);
        if (d_->visible == bVisible)
            return;
        d_->visible = bVisible;
    }
    RequestUpdate(*d_, true);
}

void CControlUI::SetFocus()
{
    if (d_->native != nullptr && IsUIThread())
        ::SetFocus(d_->native);
}

bool CControlUI::IsFocused() const
{
    return d_->native != nullptr && ::GetFocus() == d_->native;
}

RECT CControlUI::GetPos() const
{
    return d_->pos;
}

void CControlUI::SetFixedWidth(int cx)
{
    d_->fixedWidth = cx;
    RequestUpdate(*d_, true);
}

void CControlUI::SetFixedHeight(int cy)
{
    d_->fixedHeight = cy;
    RequestUpdate(*d_, true);
}

void CControlUI::NeedUpdate()
{
    RequestUpdate(*d_, true);
}

void CControlUI::NeedParentUpdate()
{
    RequestUpdate(*d_, true);
}

void CControlUI::Invalidate()
{
    RequestUpdate(*d_, false);
}

void CControlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue)
{
    if (pstrName == nullptr)
        return;
    const std::wstring name = pstrName;
    const std::wstring value = pstrValue != nullptr ? pstrValue : L"";
    ControlPrivate& d = *d_;
    if (name == L"name")
        SetName(value.c_str());
    else if (name == L"text") {
        std::lock_guard lock(d.mutex);
        d.text = value;
    } else if (name == L"textid") {
        std::lock_guard lock(d.mutex);
        d.textId = ParseInt(value);
    } else if (name == L"tooltip")
        d.tooltip = value;
    else if (name == L"tooltipid")
        d.tooltipId = ParseInt(value);
    else if (name == L"width")
        d.fixedWidth = ParseInt(value);
    else if (name == L"height")
        d.fixedHeight = ParseInt(value);
    else if (name == L"minwidth")
        d.minWidth = ParseInt(value);
    else if (name == L"minheight")
        d.minHeight = ParseInt(value);
    else if (name == L"maxwidth")
        d.maxWidth = ParseInt(value);
    else if (name == L"maxheight")
        d.maxHeight = ParseInt(value);
    else if (name == L"padding")
        d.padding = ParseMargins(value);
    else if (name == L"inset")
        d.inset = ParseMargins(value);
    else if (name == L"childpadding")
        d.childPadding = ParseInt(value);
    else if (name == L"float")
        d.floating = ParseBool(value);
    else if (name == L"pos") {
        d.floatPos = ParseRect(value);
        d.floating = true;
    } else if (name == L"visible") {
        std::lock_guard lock(d.mutex);
        d.visible = ParseBool(value);
    } else if (name == L"enabled") {
        std::lock_guard lock(d.mutex);
        d.enabled = ParseBool(value);
    } else
        d.attributes[name] = value;
}

void CControlUI::SetOwner(CPaintManagerUI* manager, CControlUI* parent)
{
    d_->manager = manager;
    d_->parent = parent;
}
