// CRichEditUI in the Win32 backend: the Msftedit rich edit (RICHEDIT50W) as a native child. The
// shared model holds the text and its runs for every thread; the UI thread renders what is
// pending into the native control with EM_SETSEL, EM_SETCHARFORMAT and EM_REPLACESEL.
#include "toolkit/controls/rich_edit_ui.h"

#include <richedit.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "toolkit/core/appearance.h"
#include "toolkit/core/rich_text_model.h"
#include "toolkit/paint_manager_ui.h"
#include "toolkit/windows/control_painter.h"
#include "toolkit/windows/control_private.h"
#include "toolkit/windows/dpi_awareness.h"
#include "toolkit/windows/font_fallback.h"
#include "toolkit/windows/paint_manager_private.h"

using namespace toolkit;

namespace {

const CDPI& DpiOfState(const ControlPrivate& d)
{
    static const CDPI kUnscaled;
    return d.manager != nullptr ? *d.manager->GetDPIObj() : kUnscaled;
}

// Window pixels (or twips at the window's DPI) to the twips the rich edit takes: it converts
// twips with the screen's device DPI (the system DPI), which is not the window's on a monitor
// of another DPI.
long DeviceTwips(long windowTwips)
{
    return MulDiv(static_cast<int>(windowTwips), USER_DEFAULT_SCREEN_DPI, ScreenDeviceDpi());
}

long TextTwips(const ControlPrivate& d)
{
    return DeviceTwips(static_cast<long>(FontPixels(AppearanceOf(d), DpiOfState(d))) * 15);
}

CHARFORMAT2W NativeFormat(const RichFormat& f, const ControlPrivate& d)
{
    CHARFORMAT2W cf {};
    cf.cbSize = sizeof(cf);
    cf.dwMask = CFM_COLOR | CFM_UNDERLINE | CFM_LINK | CFM_BOLD | CFM_FACE | CFM_SIZE | CFM_CHARSET;
    const Appearance a = AppearanceOf(d);
    const COLORREF text = a.text ? RGB(a.text->red, a.text->green, a.text->blue) : RGB(0, 0, 0);
    cf.crTextColor = f.autoColor ? text : f.color;
    cf.dwEffects = (f.underline || f.link ? CFE_UNDERLINE : 0) | (f.link ? CFE_LINK : 0) | (f.bold ? CFE_BOLD : 0);
    cf.yHeight = TextTwips(d);
    cf.bCharSet = DEFAULT_CHARSET;
    wcsncpy(cf.szFaceName, UiFontFace(), LF_FACESIZE - 1);
    return cf;
}

// Inserts text with format at the end of the native control, each run of characters in a face
// that has their glyphs (the UI face lacks emoji and most symbols).
void AppendNative(HWND hwnd, const std::wstring& text, const CHARFORMAT2W& format)
{
    const std::vector<std::wstring>& faces = TextFaces();
    for (const FaceRun& run : TextFaceRuns(text)) {
        SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        CHARFORMAT2W cf = format;
        wcsncpy(cf.szFaceName, faces[static_cast<size_t>(run.face)].c_str(), LF_FACESIZE - 1);
        SendMessageW(hwnd, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        const std::wstring part = text.substr(run.start, run.length);
        SendMessageW(hwnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(part.c_str()));
    }
}

// A new, empty native rich edit in parent for a control of model and d.
HWND CreateNative(HWND parent, const RichEditModel& model, const ControlPrivate& d)
{
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL;
    if (model.vscroll)
        style |= WS_VSCROLL;
    if (model.readOnly)
        style |= ES_READONLY;
    HWND hwnd = CreateWindowExW(0, MSFTEDIT_CLASS, L"", style, 0, 0, 0, 0, parent, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
    if (hwnd == nullptr)
        return nullptr;
    const std::optional<SkinColour> background = AppearanceOf(d).background;
    const COLORREF bk
        = background ? RGB(background->red, background->green, background->blue) : GetSysColor(COLOR_WINDOW);
    SendMessageW(hwnd, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(bk));
    SendMessageW(hwnd, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
    SendMessageW(hwnd, EM_SETUNDOLIMIT, 0, 0);
    // What the user types or pastes: the control binds a face to characters the run's face
    // lacks (Wine's rich edit ignores this; the toolkit's own appends pick faces themselves).
    const LRESULT languageOptions = SendMessageW(hwnd, EM_GETLANGOPTIONS, 0, 0);
    SendMessageW(hwnd, EM_SETLANGOPTIONS, 0, languageOptions | IMF_AUTOFONT | IMF_DUALFONT);
    CHARFORMAT2W cf = NativeFormat(RichFormat(), d);
    SendMessageW(hwnd, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
    SendMessageW(hwnd, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    return hwnd;
}

// The text already in the control, and what the user types, take the size of the window's DPI
// (the runs keep their colours and faces).
void FollowDpi(HWND hwnd, ControlPrivate& d)
{
    const int dpi = DpiOfState(d).GetDPI();
    if (d.nativeDpi == dpi)
        return;
    if (d.nativeDpi != 0) {
        CHARFORMAT2W cf {};
        cf.cbSize = sizeof(cf);
        cf.dwMask = CFM_SIZE;
        cf.yHeight = TextTwips(d);
        SendMessageW(hwnd, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
        SendMessageW(hwnd, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    }
    d.nativeDpi = dpi;
}

// Puts a new, empty native rich edit in the place of d's (position, z-order, shown, enabled, focus).
// Emptying a long control costs much more than building one: Wine's rich edit takes the text out
// paragraph by paragraph, each step moving every later paragraph (seconds for a few thousand
// lines), and keeps about 370 bytes of each paragraph taken out.
void ReplaceNative(CRichEditUI& edit, const RichEditModel& model, ControlPrivate& d)
{
    HWND old = d.native;
    HWND parent = GetParent(old);
    HWND fresh = CreateNative(parent, model, d);
    if (fresh == nullptr)
        return; // the old one is emptied instead
    RECT r;
    GetWindowRect(old, &r);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    const bool focused = GetFocus() == old;
    SetWindowPos(fresh, old, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE | (IsWindowVisible(old) ? SWP_SHOWWINDOW : 0));
    EnableWindow(fresh, IsWindowEnabled(old));
    d.native = fresh;
    AttachNativeChild(edit);
    DestroyWindow(old);
    if (focused)
        SetFocus(fresh);
}

} // namespace

void RichEditUserEdit(CRichEditUI& edit)
{
    // The user edited the text: it becomes plain text without runs.
    HWND hwnd = edit.GetPrivate()->native;
    if (hwnd == nullptr || edit.Model().rendering)
        return;
    GETTEXTLENGTHEX length {GTL_NUMCHARS | GTL_PRECISE, 1200};
    const LRESULT n = SendMessageW(hwnd, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    std::wstring text(static_cast<size_t>(std::max<LRESULT>(0, n)) + 1, L'\0');
    GETTEXTEX get {};
    get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    get.flags = GT_DEFAULT;
    get.codepage = 1200;
    SendMessageW(hwnd, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcslen(text.c_str()));
    edit.Model().TakeUserText(text);
}

// Any thread: asks the UI thread to render what is pending (one update for many changes).
void CRichEditUI::ScheduleRender()
{
    // Without a manager nothing is posted; the change waits in the model until a later
    // FlushToWidget. No new layout is asked for, since only the content changes.
    const ControlPrivate& d = *GetPrivate();
    if (d.manager != nullptr && d.manager->GetPrivate() != nullptr)
        d.manager->GetPrivate()->RequestUpdate(false);
}

void CRichEditUI::SetReadOnly(bool bReadOnly)
{
    model_->readOnly = bReadOnly;
    ScheduleRender();
}

void CRichEditUI::FlushToWidget()
{
    ControlPrivate& d = *GetPrivate();
    if (d.native == nullptr) {
        HWND parent = d.manager != nullptr ? d.manager->GetPaintWindow() : nullptr;
        if (parent == nullptr)
            return;
        d.native = CreateNative(parent, *model_, d);
        if (d.native == nullptr)
            return;
        std::lock_guard lock(model_->mutex);
        model_->resetWidget = true;
    }
    FollowDpi(d.native, d);
    const RenderBatch batch = model_->TakePending();
    if (!batch.reset && batch.ops.empty() && !batch.scrollToEnd && batch.showPos < 0)
        return;
    if (batch.reset && GetWindowTextLengthW(d.native) > 0)
        ReplaceNative(*this, *model_, d);
    HWND hwnd = d.native;
    model_->rendering = true;
    // The rich edit reports no change while the toolkit renders; only the user's edits count. It
    // draws nothing either until the whole batch is in: with redraw on, every change paints the
    // control at once (Wine's rich edit does, inside the message), so that a batch cost one paint
    // per operation; now it costs one WM_PAINT, which comes after any waiting input.
    const bool shown = IsWindowVisible(hwnd) != FALSE;
    if (shown)
        SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
    SendMessageW(hwnd, EM_SETEVENTMASK, 0, 0);
    SendMessageW(hwnd, EM_SETREADONLY, model_->readOnly ? TRUE : FALSE, 0);
    if (batch.reset) {
        SetWindowTextW(hwnd, L""); // empty already, unless a fresh control could not be made
        for (const RichRun& r : batch.runs)
            AppendNative(hwnd, batch.text.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.length)),
                         NativeFormat(r.format, d));
    }
    for (const RenderOp& op : batch.ops) {
        if (op.kind == OpKind::kAppend) {
            AppendNative(hwnd, op.text, NativeFormat(op.format, d));
        } else if (op.kind == OpKind::kPara) {
            SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(op.start), static_cast<LPARAM>(op.end));
            PARAFORMAT2 pf {};
            pf.cbSize = sizeof(pf);
            pf.dwMask = PFM_STARTINDENT;
            pf.dxStartIndent = DeviceTwips(DpiOfState(d).Scale(static_cast<int>(op.indent)));
            SendMessageW(hwnd, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
        }
    }
    SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    if (batch.scrollToEnd)
        SendMessageW(hwnd, WM_VSCROLL, SB_BOTTOM, 0);
    if (batch.showPos >= 0) {
        // The caret there, scrolled into view, then no selection again.
        SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(batch.showPos), static_cast<LPARAM>(batch.showPos));
        SendMessageW(hwnd, EM_SCROLLCARET, 0, 0);
    }
    SendMessageW(hwnd, EM_SETEVENTMASK, 0, model_->readOnly ? 0 : ENM_CHANGE);
    if (shown) {
        SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    model_->rendering = false;
}
