// The native child windows of the Win32 backend: the EDIT control behind CEditUI and the
// Msftedit rich edit behind CRichEditUI, placed at their controls' rectangles (inside border
// and text padding) and kept in step with the controls' state on the UI thread.
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/control_tree.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/controls/edit_ui.h"
#include "toolkit/controls/rich_edit_ui.h"
#include "toolkit/core/appearance.h"
#include "toolkit/windows/accessible_controls.h"
#include "toolkit/windows/control_painter.h"
#include "toolkit/windows/control_private.h"
#include "toolkit/windows/keyboard_focus.h"
#include "toolkit/windows/paint_manager_private.h"
#include "toolkit/windows/rich_edit_copy.h"

void RichEditUserEdit(CRichEditUI& edit); // rich_edit_ui.cpp

namespace toolkit {

namespace {

    bool g_settingText = false; // UI thread: the toolkit itself is changing an edit's text
    bool g_swallowChar = false; // UI thread: the character of a key the toolkit used up

    RECT InnerRect(const CControlUI& control, const ControlPrivate& d)
    {
        const Appearance a = AppearanceOf(d);
        const CDPI& dpi = DpiOf(control);
        const int border = dpi.Scale(std::max(0, a.borderSize.value_or(0)));
        const LayoutMargins pad = dpi.Scale(a.textPadding.value_or(LayoutMargins {}));
        RECT r {d.pos.left + border + pad.left, d.pos.top + border + pad.top, d.pos.right - border - pad.right,
                d.pos.bottom - border - pad.bottom};
        if (r.right < r.left)
            r.right = r.left;
        if (r.bottom < r.top)
            r.bottom = r.top;
        return r;
    }

    // Enter and Esc in a native edit; true when the key is used up.
    bool EditKey(CControlUI* control, HWND hwnd, WPARAM key)
    {
        CPaintManagerUI* manager = control->GetManager();
        if (manager == nullptr)
            return false;
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        auto* edit = dynamic_cast<CEditUI*>(control);
        auto* rich = dynamic_cast<CRichEditUI*>(control);
        const bool multiLine = rich != nullptr || (edit != nullptr && edit->IsMultiLine());
        if (key == VK_RETURN) {
            if (multiLine && shift)
                return false; // a new line
            manager->SendNotify(control, DUI_MSGTYPE_RETURN);
            if (!IsWindow(hwnd))
                return true;
            if (multiLine) {
                const bool wantReturn = edit != nullptr ? edit->IsWantReturn() : false;
                return !wantReturn;
            }
            HandleWindowKey(manager, VK_RETURN);
            return true;
        }
        if (key == VK_ESCAPE) {
            manager->SendNotify(control, DUI_MSGTYPE_ESCAPE);
            if (IsWindow(hwnd))
                HandleWindowKey(manager, VK_ESCAPE);
            return true;
        }
        return false;
    }

    // Ctrl+C and Ctrl+Insert copy, Ctrl+X and Shift+Delete cut, as the rich edit's own keys do.
    enum class ClipboardKey { kNone, kCopy, kCut };
    ClipboardKey ClipboardKeyOf(WPARAM key)
    {
        const bool control = GetKeyState(VK_CONTROL) < 0;
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        if (control && !shift && (key == 'C' || key == VK_INSERT))
            return ClipboardKey::kCopy;
        if ((control && !shift && key == 'X') || (shift && !control && key == VK_DELETE))
            return ClipboardKey::kCut;
        return ClipboardKey::kNone;
    }

    LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR ref)
    {
        auto* control = reinterpret_cast<CControlUI*>(ref);
        if (control == nullptr)
            return DefSubclassProc(hwnd, msg, wParam, lParam);
        const bool rich = dynamic_cast<CRichEditUI*>(control) != nullptr;
        switch (msg) {
        case WM_KEYDOWN:
            // Tab leaves the edit, Shift+Tab goes back; Ctrl+Tab makes no character either.
            if (wParam == VK_TAB) {
                if (GetKeyState(VK_CONTROL) >= 0)
                    MoveFocus(hwnd, GetKeyState(VK_SHIFT) >= 0);
                g_swallowChar = true;
                return 0;
            }
            if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
                if (EditKey(control, hwnd, wParam)) {
                    g_swallowChar = true;
                    return 0;
                }
            }
            // The rich edit's copy is the toolkit's (rich_edit_copy.h).
            if (const ClipboardKey key = ClipboardKeyOf(wParam); rich && key != ClipboardKey::kNone) {
                CopyRichEditSelection(hwnd, key == ClipboardKey::kCut);
                g_swallowChar = wParam == 'C' || wParam == 'X'; // their control characters follow
                return 0;
            }
            break;
        case WM_SYSCHAR:
            // Alt and a mnemonic in an edit clicks the control, as in the edit's window.
            if (ClickMnemonic(hwnd, static_cast<wchar_t>(wParam)))
                return 0;
            break;
        case WM_COPY:
        case WM_CUT:
            if (rich) {
                CopyRichEditSelection(hwnd, msg == WM_CUT);
                return 0;
            }
            break;
        case WM_CHAR:
            if ((wParam == L'\r' || wParam == L'\t' || wParam == 0x1B || wParam == 0x03 || wParam == 0x18)
                && g_swallowChar) {
                g_swallowChar = false;
                return 0;
            }
            g_swallowChar = false;
            break;
        case WM_GETOBJECT:
            // The system's object of the edit, named as the skin names the control.
            AnnotateNativeChild(*control);
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The border's focus colour follows the focus; the window remembers where it was.
            if (CPaintManagerUI* manager = control->GetManager(); manager != nullptr) {
                if (msg == WM_SETFOCUS && manager->GetPrivate() != nullptr) {
                    manager->GetPrivate()->focused = control;
                    RememberFocus(manager, control);
                }
                control->Invalidate();
            }
            break;
        default:
            break;
        }
        return DefSubclassProc(hwnd, msg, wParam, lParam);
    }

    // The edit's font at its window's DPI.
    HFONT EditFont(const CControlUI& edit, const ControlPrivate& d)
    {
        const Appearance a = AppearanceOf(d);
        return FontFor(FontPixels(a, DpiOf(edit)), a.bold);
    }

    void CreateEdit(CEditUI& edit, HWND parent)
    {
        ControlPrivate& d = *edit.GetPrivate();
        DWORD style = WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS;
        if (edit.IsMultiLine())
            style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
        else
            style |= ES_AUTOHSCROLL;
        if (edit.IsReadOnly())
            style |= ES_READONLY;
        if (ParseBool(AttributeOf(d, L"password")))
            style |= ES_PASSWORD;
        const std::wstring text = edit.GetText().Str();
        d.native = CreateWindowExW(0, L"EDIT", text.c_str(), style, 0, 0, 0, 0, parent, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        if (d.native == nullptr)
            return;
        SendMessageW(d.native, WM_SETFONT, reinterpret_cast<WPARAM>(EditFont(edit, d)), FALSE);
        if (edit.GetMaxChar() > 0)
            SendMessageW(d.native, EM_LIMITTEXT, static_cast<WPARAM>(edit.GetMaxChar()), 0);
        SetWindowSubclass(d.native, EditProc, 1, reinterpret_cast<DWORD_PTR>(&edit));
    }

    void Visit(CControlUI* control, const std::function<void(CControlUI*)>& fn)
    {
        if (control == nullptr)
            return;
        fn(control);
        if (auto* container = dynamic_cast<CContainerUI*>(control))
            for (int i = 0; i < container->GetCount(); ++i)
                Visit(container->GetItemAt(i), fn);
    }

    void SyncEdit(CEditUI& edit)
    {
        ControlPrivate& d = *edit.GetPrivate();
        // The font follows the window's DPI.
        if (HFONT font = EditFont(edit, d); reinterpret_cast<HFONT>(SendMessageW(d.native, WM_GETFONT, 0, 0)) != font)
            SendMessageW(d.native, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        // The grey hint of an empty edit.
        const std::wstring prompt = PromptText(d);
        SendMessageW(d.native, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(prompt.c_str()));
        SendMessageW(d.native, EM_SETREADONLY, edit.IsReadOnly() ? TRUE : FALSE, 0);
        const std::wstring text = edit.GetText().Str();
        const int length = GetWindowTextLengthW(d.native);
        std::wstring shown(static_cast<size_t>(length) + 1, L'\0');
        GetWindowTextW(d.native, shown.data(), length + 1);
        shown.resize(static_cast<size_t>(length));
        if (shown != text) {
            g_settingText = true;
            SetWindowTextW(d.native, text.c_str());
            g_settingText = false;
        }
        // After the text, which a selection made before it would not cover.
        if (edit.TakeSelectAll())
            SendMessageW(d.native, EM_SETSEL, 0, -1);
    }

} // namespace

void AttachNativeChild(CControlUI& control)
{
    if (HWND native = control.GetPrivate()->native)
        SetWindowSubclass(native, EditProc, 1, reinterpret_cast<DWORD_PTR>(&control));
}

void CreateNativeChildren(CControlUI* root, HWND parent)
{
    Visit(root, [parent](CControlUI* control) {
        ControlPrivate& d = *control->GetPrivate();
        if (d.native != nullptr)
            return;
        if (auto* edit = dynamic_cast<CEditUI*>(control))
            CreateEdit(*edit, parent);
        else if (auto* rich = dynamic_cast<CRichEditUI*>(control)) {
            rich->FlushToWidget(); // creates the window on first use
            AttachNativeChild(*rich);
        }
    });
}

void SyncNativeChildren(CControlUI* root)
{
    Visit(root, [](CControlUI* control) {
        ControlPrivate& d = *control->GetPrivate();
        if (d.native == nullptr || !IsWindow(d.native))
            return;
        const RECT r = InnerRect(*control, d);
        RECT now;
        GetWindowRect(d.native, &now);
        MapWindowPoints(HWND_DESKTOP, GetParent(d.native), reinterpret_cast<POINT*>(&now), 2);
        if (now.left != r.left || now.top != r.top || now.right != r.right || now.bottom != r.bottom)
            MoveWindow(d.native, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        const bool shown = ShownInTree(control);
        if ((IsWindowVisible(d.native) != FALSE) != shown)
            ShowWindow(d.native, shown ? SW_SHOWNA : SW_HIDE);
        const bool enabled = control->IsEnabled();
        if ((IsWindowEnabled(d.native) != FALSE) != enabled)
            EnableWindow(d.native, enabled ? TRUE : FALSE);
        if (auto* edit = dynamic_cast<CEditUI*>(control))
            SyncEdit(*edit);
        else if (auto* rich = dynamic_cast<CRichEditUI*>(control))
            rich->FlushToWidget();
    });
}

void NativeTextChanged(CControlUI* control)
{
    if (g_settingText)
        return;
    ControlPrivate& d = *control->GetPrivate();
    if (auto* rich = dynamic_cast<CRichEditUI*>(control)) {
        RichEditUserEdit(*rich);
    } else {
        const int length = GetWindowTextLengthW(d.native);
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        GetWindowTextW(d.native, text.data(), length + 1);
        text.resize(static_cast<size_t>(length));
        std::lock_guard lock(d.mutex);
        d.text = text;
        d.textId = 0;
    }
    if (control->GetManager() != nullptr)
        control->GetManager()->SendNotify(control, DUI_MSGTYPE_TEXTCHANGED);
}

} // namespace toolkit
