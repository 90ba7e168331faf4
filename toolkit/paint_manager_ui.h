#pragma once
// CPaintManagerUI: the control tree of one window, its notification receivers, the skin's window
// attributes (caption area, round corners, initial size), and the process-wide toolkit services
// (instance and resource paths, the message loop, the multi-language string store).
//
// Backends: paint_manager_ui.cpp holds what both share (tree search, receivers, window
// attributes, string store); qt/ and windows/paint_manager_ui.cpp the window and its drawing.
//
// Threads: the tree is built and changed on the UI thread. FindControl by name may be called from
// any thread while the window lives (the tree is not changed after AttachDialog). Notifications
// are delivered on the UI thread. The static path and string-store functions are safe from any
// thread.

#include <memory>

#include "toolkit/core/dpi.h"
#include "toolkit/core/dui_string.h"
#include "toolkit/window_messages.h"

class CControlUI;
class CPaintManagerUI;

// Notification types.
inline constexpr const wchar_t* DUI_MSGTYPE_WINDOWINIT = L"windowinit"; // after the first layout of the attached tree
inline constexpr const wchar_t* DUI_MSGTYPE_CLICK = L"click"; // a button, option or menu item was clicked
inline constexpr const wchar_t* DUI_MSGTYPE_SELECTCHANGED = L"selectchanged"; // an option's selected state changed
inline constexpr const wchar_t* DUI_MSGTYPE_ITEMCLICK = L"itemclick"; // a menu item was clicked; wParam = its index
inline constexpr const wchar_t* DUI_MSGTYPE_RETURN = L"return"; // Enter in an edit that does not take Enter
inline constexpr const wchar_t* DUI_MSGTYPE_ESCAPE = L"escape"; // Esc in an edit
inline constexpr const wchar_t* DUI_MSGTYPE_TEXTCHANGED = L"textchanged"; // the user changed an edit's text

struct TNotifyUI
{
    CDuiString sType;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse; // client coordinates of the pointer when the notification was raised
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI
{
public:
    virtual void Notify(TNotifyUI& msg) = 0;
    virtual ~INotifyUI() = default;
};

struct PaintManagerPrivate;
namespace toolkit {
struct PaintManagerState;
} // namespace toolkit

class CPaintManagerUI
{
public:
    CPaintManagerUI();
    ~CPaintManagerUI(); // deletes the control tree
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // Binds the manager to its window (call in WM_CREATE, before AttachDialog).
    void Init(HWND hWnd, LPCTSTR pstrName = nullptr);
    HWND GetPaintWindow() const;

    // Takes ownership of the tree built by CDialogBuilder, shows it in the window (it fills the
    // client area), applies the skin's window attributes (a skin "size" resizes the window) and
    // schedules "windowinit" for after the first layout. False when root is null or the manager
    // has no window.
    bool AttachDialog(CControlUI* pControl);
    CControlUI* GetRoot() const;

    bool AddNotifier(INotifyUI* pControl);
    bool RemoveNotifier(INotifyUI* pControl);
    // Delivers to every receiver now, or (bAsync) from the message queue when the sender still
    // exists.
    void SendNotify(TNotifyUI& msg, bool bAsync = false);
    void SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam = 0, LPARAM lParam = 0,
                    bool bAsync = false);

    // By exact name; null when none.
    CControlUI* FindControl(LPCTSTR pstrName) const;
    // The innermost control at a client point; null outside the tree.
    CControlUI* FindControl(POINT pt) const;

    // The skin's window attributes. The setters take skin pixels (96 DPI); the getters give
    // window pixels, scaled to the window's DPI (GetDPIObj).
    // Caption area: left and right are distances from the client rectangle's left and right
    // edges, top and bottom are client y coordinates. Empty (all 0) when the skin has none.
    RECT& GetCaptionRect();
    void SetCaptionRect(const RECT& rcCaption);
    // Width and height of the corner ellipse; 0 x 0 for square corners.
    SIZE GetRoundCorner() const;
    void SetRoundCorner(int cx, int cy);
    SIZE GetInitSize() const; // 0 x 0 when the skin sets none
    void SetInitSize(int cx, int cy);
    SIZE GetMinInfo() const;
    void SetMinInfo(int cx, int cy);

    // The skin's default and cancel buttons: Enter in the window (outside an edit that takes
    // Enter itself) clicks the default button, Esc clicks the cancel button.
    void SetDefaultButton(LPCTSTR pstrName);
    void SetCancelButton(LPCTSTR pstrName);

    // The DPI the window is drawn at, and the scaling of skin pixels to it. The Win32 backend
    // takes the window's DPI when the window is bound (Init) and again when it changes
    // (WM_DPICHANGED, or the parent's change for a child window); Qt's stays 96 (Qt scales its
    // device-independent pixels itself). SetDPI sets it by hand: the window is laid out and
    // drawn again at the new DPI, and a top-level window keeps its place and takes its skin size
    // at that DPI when the skin has one.
    const CDPI* GetDPIObj() const;
    void SetDPI(int dpi);

    // Re-layout and repaint of the whole tree; skin texts that name a message number are read
    // again from the string store.
    void NeedUpdate();

    // Offered every window message by the window chrome; returns true (and sets lRes) when it
    // handled the message itself. Keeps the layout and the paint state in step with the window.
    bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);

    // Process-wide toolkit services. SetInstance also creates the toolkit's application object and
    // turns SIGTERM, SIGINT and SIGHUP into a posted quit message, so that every way the message
    // loop ends runs the caller's one shutdown path.
    static void SetInstance(HINSTANCE hInst);
    static HINSTANCE GetInstance();
    static CDuiString GetInstancePath(); // folder of the executable, trailing separator
    static void SetResourcePath(LPCTSTR pStrPath);
    static CDuiString GetResourcePath(); // trailing separator, empty when none set
    // Runs the message loop until a quit message arrives; returns its exit code.
    static int MessageLoop();
    // Handles the messages posted so far and returns (for tests and nested waits).
    static void ProcessPendingMessages();

    // The multi-language string store (the message table).
    static void AddMultiLanguageString(int id, LPCTSTR pStrMultiLanguage);
    // The text of id, or an empty string when id has none. The result is a copy.
    static CDuiString GetMultiLanguageString(int id);
    static bool GetMultiLanguageString(int id, CDuiString& text);

    PaintManagerPrivate* GetPrivate() const { return d_.get(); } // toolkit internal
    // Toolkit internal: the part of the private state both backends share.
    toolkit::PaintManagerState& State() const;

private:
    std::unique_ptr<PaintManagerPrivate> d_;
};
