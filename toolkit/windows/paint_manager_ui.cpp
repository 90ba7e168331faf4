// CPaintManagerUI in the Win32 backend: the control tree of one window, laid out by the shared
// layout, painted with GDI/GDI+ into a memory bitmap, and driven by the window's messages.
#include "toolkit/paint_manager_ui.h"

#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/control_tree.h"
#include "toolkit/controls/button_ui.h"
#include "toolkit/controls/container_ui.h"
#include "toolkit/controls/edit_ui.h"
#include "toolkit/controls/rich_edit_ui.h"
#include "toolkit/core/resource_path.h"
#include "toolkit/focus_order.h"
#include "toolkit/windows/accessible_controls.h"
#include "toolkit/windows/control_painter.h"
#include "toolkit/windows/control_private.h"
#include "toolkit/windows/dpi_awareness.h"
#include "toolkit/windows/keyboard_focus.h"
#include "toolkit/windows/layout_tree.h"
#include "toolkit/windows/paint_manager_private.h"

using namespace toolkit;

namespace {
HINSTANCE g_instance = nullptr;
DWORD g_uiThread = 0;

bool Contains(const RECT& r, POINT pt)
{
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

// The innermost visible control at pt; floating items lie above the others.
CControlUI* FindAt(CControlUI* control, POINT pt)
{
    if (control == nullptr || !control->IsVisible() || !Contains(control->GetPos(), pt))
        return nullptr;
    if (auto* container = dynamic_cast<CContainerUI*>(control)) {
        for (int pass = 0; pass < 2; ++pass)
            for (int i = container->GetCount() - 1; i >= 0; --i) {
                CControlUI* item = container->GetItemAt(i);
                if (item->GetPrivate()->floating != (pass == 0))
                    continue;
                if (CControlUI* found = FindAt(item, pt))
                    return found;
            }
    }
    return control;
}

CControlUI* ByNative(CControlUI* control, HWND native)
{
    if (control == nullptr)
        return nullptr;
    if (control->GetPrivate()->native == native)
        return control;
    if (auto* container = dynamic_cast<CContainerUI*>(control))
        for (int i = 0; i < container->GetCount(); ++i)
            if (CControlUI* found = ByNative(container->GetItemAt(i), native))
                return found;
    return nullptr;
}

// The native child of the first visible, enabled edit that the user can type into.
HWND FirstInputEdit(CControlUI* control)
{
    if (control == nullptr || !control->IsVisible())
        return nullptr;
    if (auto* edit = dynamic_cast<CEditUI*>(control)) {
        HWND native = edit->GetPrivate()->native;
        return native != nullptr && edit->IsEnabled() && !edit->IsReadOnly() ? native : nullptr;
    }
    if (auto* container = dynamic_cast<CContainerUI*>(control))
        for (int i = 0; i < container->GetCount(); ++i)
            if (HWND found = FirstInputEdit(container->GetItemAt(i)))
                return found;
    return nullptr;
}

// The button, option or menu item at or around a control, which a press there works.
CButtonUI* ClickableAt(CControlUI* control)
{
    for (CControlUI* c = control; c != nullptr; c = c->GetParent())
        if (auto* button = dynamic_cast<CButtonUI*>(c))
            return button;
    return nullptr;
}

void SetHot(PaintManagerPrivate& d, CControlUI* hot)
{
    if (d.hot == hot)
        return;
    if (d.hot != nullptr) {
        d.hot->GetPrivate()->hot = false;
        InvalidateRect(d.hwnd, &d.hot->GetPrivate()->pos, FALSE);
    }
    d.hot = hot;
    if (hot != nullptr) {
        hot->GetPrivate()->hot = true;
        InvalidateRect(d.hwnd, &hot->GetPrivate()->pos, FALSE);
    }
}

// The focused control, when it is a drawn button.
CButtonUI* FocusedButton(const PaintManagerPrivate& d)
{
    if (d.focused == nullptr || GetFocus() != d.hwnd || d.focused->GetPrivate()->native != nullptr)
        return nullptr;
    return dynamic_cast<CButtonUI*>(d.focused);
}

void EndKeyPress(PaintManagerPrivate& d)
{
    if (d.keyPressed == nullptr)
        return;
    d.keyPressed->GetPrivate()->pushed = false;
    InvalidateRect(d.hwnd, &d.keyPressed->GetPrivate()->pos, FALSE);
    d.keyPressed = nullptr;
}

} // namespace

void PaintManagerPrivate::RequestUpdate(bool relayout)
{
    if (relayout)
        relayoutWanted = true;
    if (hwnd != nullptr && !updatePosted.exchange(true))
        if (!::PostMessageW(hwnd, kToolkitUpdateMessage, 0, 0))
            updatePosted = false;
}

namespace toolkit {
void LayoutTree(PaintManagerPrivate& d)
{
    if (d.root == nullptr || d.hwnd == nullptr)
        return;
    RECT client;
    GetClientRect(d.hwnd, &client);
    LayoutNode tree = LayoutTreeOf(*d.root);
    ScaleLayoutTree(tree, d.dpi);
    PlaceWindowLayout(tree, client.right - client.left, client.bottom - client.top);
    ApplyLayout(*d.root, tree);
    SyncNativeChildren(d.root);
}

const CDPI& DpiOf(const CControlUI& control)
{
    static const CDPI kUnscaled;
    const CPaintManagerUI* manager = control.GetManager();
    return manager != nullptr ? *manager->GetDPIObj() : kUnscaled;
}

void ApplyDpi(PaintManagerPrivate& d, int dpi, const RECT* suggested)
{
    CDPI next;
    next.SetDPI(dpi);
    if (d.hwnd == nullptr || next == d.dpi)
        return;
    const CDPI before = d.dpi;
    d.dpi = next; // first: the resize below lays out (and places child windows) at the new DPI
    const bool child = (GetWindowLongW(d.hwnd, GWL_STYLE) & WS_CHILD) != 0;
    if (!child && suggested != nullptr) {
        SetWindowPos(d.hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (!child && !IsIconic(d.hwnd) && !IsZoomed(d.hwnd)) {
        RECT window {};
        GetWindowRect(d.hwnd, &window);
        const int width = next.Scale(before.ScaleBack(window.right - window.left));
        const int height = next.Scale(before.ScaleBack(window.bottom - window.top));
        SetWindowPos(d.hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    LayoutTree(d);
    InvalidateRect(d.hwnd, nullptr, FALSE);
    // The toolkit's child windows (the main frame's pages) follow; a native child ignores it.
    HWND item = GetWindow(d.hwnd, GW_CHILD);
    for (int i = 0; item != nullptr && i < 4096; ++i, item = GetWindow(item, GW_HWNDNEXT))
        SendMessageW(item, kToolkitDpiMessage, static_cast<WPARAM>(next.GetDPI()), 0);
}
} // namespace toolkit

CPaintManagerUI::CPaintManagerUI()
    : d_(std::make_unique<PaintManagerPrivate>())
{
}

toolkit::PaintManagerState& CPaintManagerUI::State() const
{
    return *d_;
}

CPaintManagerUI::~CPaintManagerUI()
{
    UnregisterManager(this);
    CControlUI* root = d_->root;
    d_->root = nullptr;
    d_->hwnd = nullptr;
    delete root;
}

void CPaintManagerUI::Init(HWND hWnd, LPCTSTR)
{
    d_->hwnd = hWnd;
    RegisterManager(this);
    d_->dpi.SetDPI(WindowDpi(hWnd));
}

void CPaintManagerUI::SetDPI(int dpi)
{
    ApplyDpi(*d_, dpi, nullptr);
}

bool CPaintManagerUI::AttachDialog(CControlUI* pControl)
{
    if (pControl == nullptr || d_->hwnd == nullptr || !IsWindow(d_->hwnd))
        return false;
    if (d_->root != nullptr && d_->root != pControl)
        delete d_->root;
    d_->root = pControl;
    d_->hot = nullptr;
    d_->pressed = nullptr;
    d_->focused = nullptr;
    d_->keyPressed = nullptr;
    SetManagerOfTree(pControl, this, nullptr);
    CreateNativeChildren(pControl, d_->hwnd);
    if (const SIZE size = GetInitSize(); size.cx > 0 && size.cy > 0)
        SetWindowPos(d_->hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    LayoutTree(*d_);
    d_->windowInitSent = false;
    // "windowinit" comes from the queue, after the creation that attached the tree.
    ::PostMessageW(d_->hwnd, kToolkitUpdateMessage, 1, 0);
    InvalidateRect(d_->hwnd, nullptr, FALSE);
    return true;
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool bAsync)
{
    if (bAsync) {
        auto* copy = new TNotifyUI(msg);
        if (d_->hwnd == nullptr || !::PostMessageW(d_->hwnd, kToolkitNotifyMessage, 0, reinterpret_cast<LPARAM>(copy)))
            delete copy;
        return;
    }
    msg.dwTimestamp = GetTickCount();
    POINT cursor {};
    if (d_->hwnd != nullptr && GetCursorPos(&cursor) && ScreenToClient(d_->hwnd, &cursor))
        msg.ptMouse = cursor;
    DeliverNotify(*d_, msg);
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const
{
    return FindAt(d_->root, pt);
}

void CPaintManagerUI::NeedUpdate()
{
    d_->RequestUpdate(true);
}

namespace toolkit {
bool HandleWindowKey(CPaintManagerUI* manager, WPARAM key)
{
    if (key == VK_RETURN)
        return ClickWindowButton(manager, true);
    if (key == VK_ESCAPE)
        return ClickWindowButton(manager, false);
    return false;
}
} // namespace toolkit
bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes)
{
    PaintManagerPrivate& d = *d_;
    lRes = 0;
    if (d.hwnd == nullptr)
        return false;
    switch (uMsg) {
    case WM_ERASEBKGND:
        lRes = 1;
        return true;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(d.hwnd, &ps);
        RECT client;
        GetClientRect(d.hwnd, &client);
        const int w = std::max(1L, client.right - client.left);
        const int h = std::max(1L, client.bottom - client.top);
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
        HGDIOBJ old = SelectObject(memory, bitmap);
        // Outside the skin's shapes the window shows the system's window colour.
        FillRect(memory, &ps.rcPaint, GetSysColorBrush(COLOR_WINDOW));
        PaintTree(memory, d.root, ps.rcPaint);
        BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, memory, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        EndPaint(d.hwnd, &ps);
        return true;
    }
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) {
            LayoutTree(d);
            InvalidateRect(d.hwnd, nullptr, FALSE);
        }
        return false;
    case kToolkitUpdateMessage: {
        d.updatePosted = false;
        if (d.relayoutWanted.exchange(false))
            LayoutTree(d);
        else
            SyncNativeChildren(d.root);
        InvalidateRect(d.hwnd, nullptr, FALSE);
        PassOnLostFocus(this);
        if (wParam == 1 && !d.windowInitSent && d.root != nullptr) {
            d.windowInitSent = true;
            SendNotify(d.root, DUI_MSGTYPE_WINDOWINIT);
        }
        return true;
    }
    case kToolkitNotifyMessage: {
        auto* msg = reinterpret_cast<TNotifyUI*>(lParam);
        // Delivered only while its sender is still part of this window's tree.
        if (msg != nullptr && (msg->pSender == nullptr || InTree(d.root, msg->pSender)))
            SendNotify(*msg, false);
        delete msg;
        return true;
    }
    case WM_MOUSEMOVE: {
        const POINT pt {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        CButtonUI* button = ClickableAt(FindAt(d.root, pt));
        SetHot(d, button);
        if (!d.trackingLeave) {
            TRACKMOUSEEVENT track {sizeof(track), TME_LEAVE, d.hwnd, 0};
            d.trackingLeave = TrackMouseEvent(&track) != FALSE;
        }
        return false;
    }
    case WM_MOUSELEAVE:
        d.trackingLeave = false;
        SetHot(d, nullptr);
        return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const POINT pt {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        CButtonUI* button = ClickableAt(FindAt(d.root, pt));
        // A click on a button gives it the focus, as on Qt; elsewhere the keyboard goes back to
        // the window (and on to its first edit), and no control shows the mark.
        if (button != nullptr && TakesFocus(*button)) {
            FocusOn(this, button);
        } else {
            ForgetFocus(d.hwnd);
            ::SetFocus(d.hwnd);
        }
        if (button != nullptr && button->IsEnabled()) {
            d.pressed = button;
            button->GetPrivate()->pushed = true;
            SetHot(d, button);
            SetCapture(d.hwnd);
            InvalidateRect(d.hwnd, &button->GetPrivate()->pos, FALSE);
            return true;
        }
        return false;
    }
    case WM_LBUTTONUP: {
        CButtonUI* pressed = d.pressed;
        if (pressed == nullptr)
            return false;
        d.pressed = nullptr;
        pressed->GetPrivate()->pushed = false;
        if (GetCapture() == d.hwnd)
            ReleaseCapture();
        InvalidateRect(d.hwnd, &pressed->GetPrivate()->pos, FALSE);
        const POINT pt {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (ClickableAt(FindAt(d.root, pt)) == pressed)
            pressed->Activate(); // may end the window: nothing of it is touched afterwards
        return true;
    }
    case WM_CAPTURECHANGED:
        if (d.pressed != nullptr) {
            d.pressed->GetPrivate()->pushed = false;
            InvalidateRect(d.hwnd, &d.pressed->GetPrivate()->pos, FALSE);
            d.pressed = nullptr;
        }
        return false;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == d.hwnd) {
            POINT pt;
            GetCursorPos(&pt);
            ScreenToClient(d.hwnd, &pt);
            for (CControlUI* c = FindAt(d.root, pt); c != nullptr; c = c->GetParent()) {
                const std::wstring cursor = AttributeOf(*c->GetPrivate(), L"cursor");
                if (cursor.empty())
                    continue;
                LPCWSTR shape = cursor == L"hand" ? IDC_HAND : cursor == L"ibeam" ? IDC_IBEAM : IDC_ARROW;
                SetCursor(LoadCursorW(nullptr, shape));
                lRes = TRUE;
                return true;
            }
        }
        return false;
    case WM_KEYDOWN: {
        const bool control = GetKeyState(VK_CONTROL) < 0;
        if (wParam == VK_TAB && !control) {
            MoveFocus(d.hwnd, GetKeyState(VK_SHIFT) >= 0);
            return true;
        }
        CButtonUI* focused = FocusedButton(d);
        if (wParam == VK_SPACE && focused != nullptr) {
            if (d.keyPressed == nullptr && focused->IsEnabled()) {
                d.keyPressed = focused;
                focused->GetPrivate()->pushed = true;
                InvalidateRect(d.hwnd, &focused->GetPrivate()->pos, FALSE);
            }
            return true;
        }
        if (wParam == VK_RETURN && focused != nullptr) {
            focused->Activate(); // may end the window: nothing of it is touched afterwards
            return true;
        }
        if ((wParam == VK_RETURN || wParam == VK_ESCAPE) && HandleWindowKey(this, wParam))
            return true;
        return false;
    }
    case WM_KEYUP:
        if (wParam == VK_SPACE && d.keyPressed != nullptr) {
            CButtonUI* button = d.keyPressed;
            EndKeyPress(d);
            if (button == FocusedButton(d))
                button->Activate(); // may end the window
            return true;
        }
        return false;
    case WM_SYSCHAR:
        // Alt and a control's mnemonic clicks it; the system's default (a beep, as no menu
        // answers) is only for keys that none answers.
        return ClickMnemonic(d.hwnd, static_cast<wchar_t>(wParam));
    case WM_COMMAND:
        if (HIWORD(wParam) == EN_CHANGE && lParam != 0) {
            CControlUI* control = ByNative(d.root, reinterpret_cast<HWND>(lParam));
            if (control != nullptr)
                NativeTextChanged(control);
            return true;
        }
        return false;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        CControlUI* control = ByNative(d.root, reinterpret_cast<HWND>(lParam));
        if (control == nullptr)
            return false;
        COLORREF text = 0;
        HBRUSH brush = BackgroundBrushOf(control, text);
        LOGBRUSH info {};
        GetObject(brush, sizeof(info), &info);
        SetTextColor(reinterpret_cast<HDC>(wParam), text);
        SetBkColor(reinterpret_cast<HDC>(wParam), info.lbColor);
        lRes = reinterpret_cast<LRESULT>(brush);
        return true;
    }
    case WM_SETFOCUS:
        // The focus comes back to the control that had it; else it goes on to the window's first
        // edit that takes input, as in a dialog.
        if (d.focused != nullptr && TakesFocus(*d.focused)) {
            if (HWND native = d.focused->GetPrivate()->native; native != nullptr)
                ::SetFocus(native);
            else
                InvalidateRect(d.hwnd, &d.focused->GetPrivate()->pos, FALSE);
        } else if (d.focused != nullptr) {
            PassOnLostFocus(this);
        } else if ((GetWindowLongW(d.hwnd, GWL_STYLE) & WS_CHILD) != 0 || !RestoreFocus(d.hwnd)) {
            if (HWND edit = FirstInputEdit(d.root); edit != nullptr)
                ::SetFocus(edit);
        }
        return false;
    case WM_KILLFOCUS:
        EndKeyPress(d);
        if (d.focused != nullptr)
            InvalidateRect(d.hwnd, &d.focused->GetPrivate()->pos, FALSE);
        return false;
    case WM_GETOBJECT:
        lRes = AnswerAccessibleObject(this, d.hwnd, wParam, lParam);
        return lRes != 0;
    case WM_DPICHANGED:
        // Moved to a monitor of another DPI (or the user changed its scale): the system suggests
        // the rectangle that keeps the window where it was at its new size.
        ApplyDpi(d, LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return true;
    case kDpiChangedAfterParentMessage:
        ApplyDpi(d, WindowDpi(d.hwnd), nullptr);
        return false;
    case kToolkitDpiMessage:
        ApplyDpi(d, static_cast<int>(wParam), nullptr);
        return true;
    case WM_DESTROY:
        d.hot = nullptr;
        d.pressed = nullptr;
        ForgetAccessibleWindow(d.hwnd);
        d.focused = nullptr;
        d.keyPressed = nullptr;
        return false;
    default:
        return false;
    }
}

void CPaintManagerUI::SetInstance(HINSTANCE hInst)
{
    g_instance = hInst != nullptr ? hInst : GetModuleHandleW(nullptr);
    g_uiThread = GetCurrentThreadId();
    resource_path::SetInstance(g_instance);
    DeclareDpiAwareness();
    StartPainting();
    // The rich edit's window class (RICHEDIT50W) lives in Msftedit.dll.
    LoadLibraryW(L"Msftedit.dll");
}

HINSTANCE CPaintManagerUI::GetInstance()
{
    return g_instance;
}

void CPaintManagerUI::SetResourcePath(LPCTSTR pStrPath)
{
    resource_path::SetResourcePath(pStrPath != nullptr ? pStrPath : L"");
}

int CPaintManagerUI::MessageLoop()
{
    if (g_uiThread == 0)
        g_uiThread = GetCurrentThreadId();
    MSG msg {};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

void CPaintManagerUI::ProcessPendingMessages()
{
    MSG msg {};
    // Bounded: what is posted while these are handled waits for the next call.
    for (int i = 0; i < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

BOOL IsUIThread()
{
    return g_uiThread == 0 || GetCurrentThreadId() == g_uiThread;
}
