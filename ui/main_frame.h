#pragma once
// CMainFrame: the program's only top-level window ("UIMainFrame", skin "skin.xml"). A header with
// the page options ("dev_mngr", "chat_box", "upd_log" in "main_option"), the version label
// "soft_ver" and the buttons "menubtn" (the language menu "menu_setting.xml"), "minbtn" and
// "closebtn"; below it two page windows at the same place: page 0 the session window (shown),
// page 1 the chat window (hidden), which the session window reaches through its chatWnd.
//
// Ownership: created with new by start-up; deletes itself after its window is gone. It creates
// the page windows with new; they are its child windows, so they are destroyed with it (each
// stopping its own thread first) and delete themselves. UI thread only.

#include <functional>

#include "toolkit/menu_wnd.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/system_dialogs.h"
#include "toolkit/window_wnd.h"
#include "ui/main_frame_layout.h"
#include "ui/menu_notify.h"
#include "ui/window_chrome.h"

class CMainFrame : public CWindowWnd, public INotifyUI
{
public:
    static constexpr int kPageCount = 2; // the session page and the chat page
    static constexpr int kPageX = main_frame_layout::kPageX;
    static constexpr int kPageY = main_frame_layout::kPageY;
    static constexpr int kPageWidth = main_frame_layout::kPageWidth;
    static constexpr int kPageHeight = main_frame_layout::kPageHeight;
    static constexpr DWORD kPageStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

    CMainFrame();
    ~CMainFrame() override;

    LPCTSTR GetWindowClassName() const override;
    UINT GetClassStyle() const override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;

    void Notify(TNotifyUI& msg) override;

    // The window of page i (null for a page that could not be created or an index out of range),
    // and the page selected last (-1 for none or another option; 2, "upd_log", has no window).
    CWindowWnd* GetPage(int i) const;
    int GetCurrentPage() const { return currentPage_; }
    CPaintManagerUI& GetPaintManager() { return paintManager_; }

    // Marks the item of the language in use ("\u2713 ", bold) in a language menu just opened.
    void MarkLanguageInUse(CMenuWnd& menu);

    // The call that asks for the user's attention when a peer message arrives while this window is
    // not in front: the system's FlashWindowEx (on Linux the toolkit's: the urgency hint). Tests
    // put a recording double here.
    std::function<BOOL(PFLASHWINFO)> flashWindowEx = ::FlashWindowEx;

private:
    void CreatePages();
    // Item count of "main_option", bounded by the number of pages.
    int PageOptionCount() const;
    void OnClick(TNotifyUI& msg);
    void OnSelectChanged(TNotifyUI& msg);
    void OnLanguageChanged();
    // The pages fill the client area below the header, whatever the frame's size.
    void PlacePages();
    void ShowReleaseNotesOnlyOnTheirPage();
    // The chat page option's text, with the unread mark while chatUnread_.
    void ShowChatOption();
    void OnChatUnread();
    // The user sees this window now: it, or a window it owns (a dialog), is the foreground window,
    // and it is not minimised.
    bool IsInFront() const;
    // WM_ACTIVATE: coming back to the chat page reads its messages.
    void OnActivationChanged(bool active);
    // Sends WM_PROGRAM_ENDING to the pages, so that they start stopping their threads.
    void TellPagesTheProgramEnds();

    CPaintManagerUI paintManager_;
    CWindowWnd* pages_[kPageCount] = {};
    // The pages' handles, taken when they were created: showing, hiding and posting go through
    // them, since a handle of a window that is gone is simply no window any more.
    HWND pageHandles_[kPageCount] = {};
    int currentPage_ = -1;
    bool chatUnread_ = false; // peer messages arrived while the chat page was not shown or the window was behind
    CWindowChrome chrome_;
    CMenuNotify menuNotify_;
};
