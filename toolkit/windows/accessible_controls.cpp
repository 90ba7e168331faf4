#include "toolkit/windows/accessible_controls.h"

#include <initguid.h> // before oleacc.h: defines the GUIDs it declares

#include <oleacc.h>

#include <map>
#include <string>
#include <vector>

#include "toolkit/control_tree.h"
#include "toolkit/controls/button_ui.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/controls/edit_ui.h"
#include "toolkit/controls/label_ui.h"
#include "toolkit/controls/option_ui.h"
#include "toolkit/controls/rich_edit_ui.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/windows/control_private.h"

namespace toolkit {
namespace {

    // The paint windows whose client objects were handed out, so that an object held after its
    // window or control is gone can tell (UI thread).
    std::map<HWND, CPaintManagerUI*> g_windows;

    enum class Kind { kNone, kTabList, kTab, kButton, kText, kStatic };

    bool IsTabList(const CControlUI* control)
    {
        return control != nullptr && AttributeOf(*control->GetPrivate(), L"accrole") == L"pagetablist";
    }

    Kind KindOf(CControlUI* control)
    {
        if (dynamic_cast<CContainerUI*>(control) != nullptr)
            return IsTabList(control) ? Kind::kTabList : Kind::kNone;
        if (dynamic_cast<COptionUI*>(control) != nullptr && IsTabList(control->GetParent()))
            return Kind::kTab;
        if (dynamic_cast<CButtonUI*>(control) != nullptr)
            return Kind::kButton;
        if (dynamic_cast<CEditUI*>(control) != nullptr || dynamic_cast<CRichEditUI*>(control) != nullptr)
            return Kind::kText;
        if (dynamic_cast<CLabelUI*>(control) != nullptr && !control->GetPrivate()->ShownText().empty())
            return Kind::kStatic;
        return Kind::kNone;
    }

    // The controls a screen reader lists under control: visible ones of a kind above, the plain
    // layouts between them left out.
    void AddChildren(CControlUI* control, std::vector<CControlUI*>& children)
    {
        auto* container = dynamic_cast<CContainerUI*>(control);
        if (container == nullptr)
            return;
        for (int i = 0; i < container->GetCount(); ++i) {
            CControlUI* item = container->GetItemAt(i);
            if (item == nullptr || !item->IsVisible())
                continue;
            if (KindOf(item) != Kind::kNone)
                children.push_back(item);
            else
                AddChildren(item, children);
        }
    }

    HRESULT Text(const std::wstring& text, BSTR* out)
    {
        if (out == nullptr)
            return E_INVALIDARG;
        *out = nullptr;
        if (text.empty())
            return S_FALSE;
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    std::wstring WindowText(HWND hwnd)
    {
        const int length = GetWindowTextLengthW(hwnd);
        if (length <= 0)
            return {};
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
        return text;
    }

    bool IsSelf(const VARIANT& child)
    {
        return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
    }

    // One drawn control, or with control null the window's client area (the tree's root). Holds
    // only the window and the control's address, checked against the live tree on every call.
    // A COM interface has no virtual destructor; the object deletes itself at its last Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
    class AccessibleControl final : public IAccessible
    {
    public:
        AccessibleControl(HWND hwnd, CControlUI* control)
            : hwnd_(hwnd)
            , control_(control)
        {
        }

        // IUnknown
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
        {
            if (object == nullptr)
                return E_POINTER;
            if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
                *object = static_cast<IAccessible*>(this);
                AddRef();
                return S_OK;
            }
            *object = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
        ULONG STDMETHODCALLTYPE Release() override
        {
            const LONG left = InterlockedDecrement(&refs_);
            if (left == 0)
                delete this;
            return static_cast<ULONG>(left);
        }

        // IDispatch: clients of Active Accessibility call the interface directly.
        HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
        {
            if (count != nullptr)
                *count = 0;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
        {
            return E_NOTIMPL;
        }

        // IAccessible
        HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override
        {
            if (parent == nullptr)
                return E_INVALIDARG;
            *parent = nullptr;
            CPaintManagerUI* manager = Live();
            if (manager == nullptr)
                return RPC_E_DISCONNECTED;
            if (control_ == nullptr)
                return AccessibleObjectFromWindow(hwnd_, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                                  reinterpret_cast<void**>(parent));
            CControlUI* above = control_->GetParent();
            while (above != nullptr && KindOf(above) == Kind::kNone)
                above = above->GetParent();
            *parent = new AccessibleControl(hwnd_, above);
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override
        {
            if (count == nullptr)
                return E_INVALIDARG;
            *count = 0;
            if (Live() == nullptr)
                return RPC_E_DISCONNECTED;
            *count = static_cast<long>(Children().size());
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
        {
            if (out == nullptr)
                return E_INVALIDARG;
            *out = nullptr;
            if (Live() == nullptr)
                return RPC_E_DISCONNECTED;
            if (child.vt != VT_I4)
                return E_INVALIDARG;
            const std::vector<CControlUI*> children = Children();
            if (child.lVal < 1 || static_cast<size_t>(child.lVal) > children.size())
                return E_INVALIDARG;
            *out = new AccessibleControl(hwnd_, children[static_cast<size_t>(child.lVal) - 1]);
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
        {
            return ForSelf(child, name, [this](BSTR* out) { return Text(Name(), out); });
        }
        HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
        {
            return ForSelf(child, value, [this](BSTR* out) {
                HWND native = control_ != nullptr ? control_->GetPrivate()->native : nullptr;
                return Text(native != nullptr ? WindowText(native) : std::wstring(), out);
            });
        }
        HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
        {
            return ForSelf(child, description, [this](BSTR* out) {
                return Text(control_ != nullptr ? control_->GetPrivate()->ShownTooltip() : std::wstring(), out);
            });
        }
        HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
        {
            if (role == nullptr)
                return E_INVALIDARG;
            VariantInit(role);
            if (Live() == nullptr)
                return RPC_E_DISCONNECTED;
            if (!IsSelf(child))
                return E_INVALIDARG;
            role->vt = VT_I4;
            role->lVal = Role();
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
        {
            if (state == nullptr)
                return E_INVALIDARG;
            VariantInit(state);
            if (Live() == nullptr)
                return RPC_E_DISCONNECTED;
            if (!IsSelf(child))
                return E_INVALIDARG;
            state->vt = VT_I4;
            state->lVal = static_cast<LONG>(State());
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override { return Text({}, help); }
        HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override
        {
            if (file != nullptr)
                *file = nullptr;
            if (topic != nullptr)
                *topic = 0;
            return S_FALSE;
        }
        HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
        {
            // A button's mnemonic, as the system's own controls say it ("Alt+C").
            return ForSelf(child, shortcut, [this](BSTR* out) {
                const wchar_t key = control_ != nullptr ? control_->GetPrivate()->Caption().key : 0;
                return Text(key != 0 ? std::wstring(L"Alt+") + key : std::wstring(), out);
            });
        }
        HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override
        {
            if (focus == nullptr)
                return E_INVALIDARG;
            VariantInit(focus);
            return Live() != nullptr ? S_FALSE : RPC_E_DISCONNECTED;
        }
        HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override
        {
            if (selection == nullptr)
                return E_INVALIDARG;
            VariantInit(selection);
            return Live() != nullptr ? S_FALSE : RPC_E_DISCONNECTED;
        }
        HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
        {
            return ForSelf(child, action, [this](BSTR* out) {
                const Kind kind = KindOf(control_);
                return Text(kind == Kind::kButton || kind == Kind::kTab ? L"Press" : std::wstring(), out);
            });
        }
        HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override
        {
            if (left == nullptr || top == nullptr || width == nullptr || height == nullptr)
                return E_INVALIDARG;
            *left = *top = *width = *height = 0;
            if (Live() == nullptr)
                return RPC_E_DISCONNECTED;
            if (!IsSelf(child))
                return E_INVALIDARG;
            RECT r {};
            if (control_ != nullptr)
                r = control_->GetPrivate()->pos;
            else
                GetClientRect(hwnd_, &r);
            POINT origin {r.left, r.top};
            ClientToScreen(hwnd_, &origin);
            *left = origin.x;
            *top = origin.y;
            *width = r.right - r.left;
            *height = r.bottom - r.top;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE accNavigate(long, VARIANT, VARIANT* end) override
        {
            if (end != nullptr)
                VariantInit(end);
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override
        {
            if (child == nullptr)
                return E_INVALIDARG;
            VariantInit(child);
            CPaintManagerUI* manager = Live();
            if (manager == nullptr)
                return RPC_E_DISCONNECTED;
            POINT pt {x, y};
            ScreenToClient(hwnd_, &pt);
            CControlUI* hit = manager->FindControl(pt);
            while (hit != nullptr && hit != control_ && KindOf(hit) == Kind::kNone)
                hit = hit->GetParent();
            if (hit == nullptr || hit == control_) {
                child->vt = VT_I4;
                child->lVal = CHILDID_SELF;
                return S_OK;
            }
            if (control_ != nullptr && !InTree(control_, hit))
                return S_FALSE;
            child->vt = VT_DISPATCH;
            child->pdispVal = new AccessibleControl(hwnd_, hit);
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
        {
            if (Live() == nullptr)
                return RPC_E_DISCONNECTED;
            if (!IsSelf(child))
                return E_INVALIDARG;
            auto* button = dynamic_cast<CButtonUI*>(control_);
            if (button == nullptr)
                return DISP_E_MEMBERNOTFOUND;
            return button->Activate() ? S_OK : S_FALSE;
        }
        HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

    private:
        ~AccessibleControl() = default;

        // The window's paint manager while the window and the control are alive, else null.
        CPaintManagerUI* Live() const
        {
            auto it = g_windows.find(hwnd_);
            if (it == g_windows.end() || !IsWindow(hwnd_))
                return nullptr;
            if (control_ != nullptr && !InTree(it->second->GetRoot(), control_))
                return nullptr;
            return it->second;
        }

        std::vector<CControlUI*> Children() const
        {
            std::vector<CControlUI*> children;
            if (CPaintManagerUI* manager = Live())
                AddChildren(control_ != nullptr ? control_ : manager->GetRoot(), children);
            return children;
        }

        std::wstring Name() const
        {
            if (control_ == nullptr)
                return WindowText(hwnd_);
            const ControlPrivate& d = *control_->GetPrivate();
            std::wstring name = AccessibleName(d);
            return name.empty() && d.native == nullptr ? d.Caption().name : name;
        }

        LONG Role() const
        {
            switch (KindOf(control_)) {
            case Kind::kTabList:
                return ROLE_SYSTEM_PAGETABLIST;
            case Kind::kTab:
                return ROLE_SYSTEM_PAGETAB;
            case Kind::kButton:
                return dynamic_cast<COptionUI*>(control_) != nullptr ? ROLE_SYSTEM_RADIOBUTTON : ROLE_SYSTEM_PUSHBUTTON;
            case Kind::kText:
                return ROLE_SYSTEM_TEXT;
            case Kind::kStatic:
                return ROLE_SYSTEM_STATICTEXT;
            case Kind::kNone:
                break;
            }
            return ROLE_SYSTEM_CLIENT;
        }

        DWORD State() const
        {
            DWORD state = 0;
            if (!IsWindowVisible(hwnd_) || (control_ != nullptr && !ShownInTree(control_)))
                state |= STATE_SYSTEM_INVISIBLE;
            if (control_ == nullptr)
                return state;
            const ControlPrivate& d = *control_->GetPrivate();
            if (!control_->IsEnabled())
                state |= STATE_SYSTEM_UNAVAILABLE;
            switch (KindOf(control_)) {
            case Kind::kTab:
            case Kind::kButton:
                state |= STATE_SYSTEM_FOCUSABLE;
                if (auto* option = dynamic_cast<COptionUI*>(control_); option != nullptr && option->IsSelected())
                    state |= STATE_SYSTEM_SELECTED | STATE_SYSTEM_CHECKED;
                if (KindOf(control_) == Kind::kTab)
                    state |= STATE_SYSTEM_SELECTABLE;
                if (d.hot)
                    state |= STATE_SYSTEM_HOTTRACKED;
                if (d.pushed)
                    state |= STATE_SYSTEM_PRESSED;
                break;
            case Kind::kText:
                state |= STATE_SYSTEM_FOCUSABLE;
                if (d.native != nullptr && GetFocus() == d.native)
                    state |= STATE_SYSTEM_FOCUSED;
                if (d.native != nullptr && (GetWindowLongW(d.native, GWL_STYLE) & ES_READONLY) != 0)
                    state |= STATE_SYSTEM_READONLY;
                break;
            default:
                break;
            }
            return state;
        }

        template <typename Fn> HRESULT ForSelf(const VARIANT& child, BSTR* out, Fn fn) const
        {
            if (out == nullptr)
                return E_INVALIDARG;
            *out = nullptr;
            if (Live() == nullptr)
                return RPC_E_DISCONNECTED;
            if (!IsSelf(child))
                return E_INVALIDARG;
            return fn(out);
        }

        LONG refs_ = 1;
        HWND hwnd_;
        CControlUI* control_;
    };
#pragma GCC diagnostic pop

    // COM on the UI thread, once, for the objects handed to screen readers (apartment threaded,
    // as window objects are).
    void EnsureCom()
    {
        static const HRESULT kComStarted = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        (void)kComStarted;
    }

} // namespace

LRESULT AnswerAccessibleObject(CPaintManagerUI* manager, HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT) || manager == nullptr)
        return 0;
    EnsureCom();
    g_windows[hwnd] = manager;
    auto* client = new AccessibleControl(hwnd, nullptr);
    const LRESULT result = LresultFromObject(IID_IAccessible, wParam, client);
    client->Release();
    return result > 0 ? result : 0;
}

void ForgetAccessibleWindow(HWND hwnd)
{
    g_windows.erase(hwnd);
}

void AnnotateNativeChild(CControlUI& control)
{
    const ControlPrivate& d = *control.GetPrivate();
    const std::wstring name = AccessibleName(d);
    if (d.native == nullptr || name.empty())
        return;
    EnsureCom();
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                reinterpret_cast<void**>(&services))))
        return;
    services->SetHwndPropStr(d.native, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME, name.c_str());
    services->Release();
}

} // namespace toolkit
