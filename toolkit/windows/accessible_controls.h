#pragma once
// What screen readers are told of a paint window's drawn controls (Active Accessibility): the
// window's client object answers WM_GETOBJECT with its controls as children, each with the role,
// name and state a screen reader needs: buttons push buttons, the options of a container with
// accrole="pagetablist" page tabs of a page tab list (selected while selected), labels static
// text, edits and rich edits text; hidden controls are not listed. Names: the skin's accnameid
// or accname, else the control's text. The native children (edits, rich edits) keep their
// system objects and get the skin's name by dynamic annotation. UI thread.

#include <windows.h>

class CControlUI;
class CPaintManagerUI;

namespace toolkit {

// The answer to WM_GETOBJECT of the paint window: the client object for OBJID_CLIENT, else 0
// (the system's default answer).
LRESULT AnswerAccessibleObject(CPaintManagerUI* manager, HWND hwnd, WPARAM wParam, LPARAM lParam);
// The paint window is being destroyed: objects a client still holds answer that they are gone.
void ForgetAccessibleWindow(HWND hwnd);
// Gives a control's native child the skin's accessible name (dynamic annotation); again after a
// language switch. Without a name in the skin, nothing.
void AnnotateNativeChild(CControlUI& control);

} // namespace toolkit
