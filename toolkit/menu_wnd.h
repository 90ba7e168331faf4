#pragma once
// CMenuWnd: a pop-up menu window built from a skin whose items are <MenuElement> controls.
//
// Life: construct with new, then Init; the menu shows itself at the point and deletes itself
// once its window is gone. It closes after an item click, on Esc, and when the user clicks
// outside it. Receivers: every notification of every menu window ("itemclick" with the item as
// sender and its index as wParam, "click") goes to the process-wide receiver set with
// SetMenuReceiver and to those added with AddReceiver. UI thread.

#include <vector>

#include "toolkit/paint_manager_ui.h"
#include "toolkit/window_wnd.h"

class CMenuElementUI;

class CMenuWnd : public CWindowWnd, public INotifyUI
{
public:
    explicit CMenuWnd(HWND hParent = nullptr);
    ~CMenuWnd() override;

    // pOwner: the item this menu opens from (null for a top menu); xml: the menu's skin file in
    // the resource folder; pSkinType: null or L"xml"; point: top-left corner on the screen. The
    // menu is moved to stay on the monitor's work area.
    void Init(CMenuElementUI* pOwner, LPCTSTR xml, LPCTSTR pSkinType, POINT point);

    static void SetMenuReceiver(INotifyUI* receiver); // null removes it
    void AddReceiver(INotifyUI* receiver);

    CPaintManagerUI& GetManager() { return paintManager_; }

    LPCTSTR GetWindowClassName() const override;
    UINT GetClassStyle() const override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;
    void Notify(TNotifyUI& msg) override;

private:
    // WM_CREATE: builds the menu's skin into the window and receives its notifications; null
    // (the window is not made) when the skin cannot be read.
    CControlUI* BuildMenu();
    // What the backend does once the menu is shown (the Win32 one takes the activation, whose loss
    // closes the menu).
    void OnMenuShown();
    // The messages every backend handles alike: a close request ends only the menu, the whole
    // window is client area, the rest goes to the paint manager and then to the window.
    LRESULT HandleMenuMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // The height in skin pixels of a menu of root's items, when its skin gives no size.
    static int DefaultMenuHeight(CControlUI* root);
    // The top-left corner at which a menu of size, asked for at point, lies within work.
    static POINT KeptOnWorkArea(POINT point, SIZE size, const RECT& work);

    CPaintManagerUI paintManager_;
    HWND parent_ = nullptr;
    CDuiString xml_;
    POINT point_;
    std::vector<INotifyUI*> receivers_;
};
