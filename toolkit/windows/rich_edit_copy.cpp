#include "toolkit/windows/rich_edit_copy.h"

#include <richedit.h>

#include <cstring>

namespace toolkit {

std::wstring RichEditSelectedText(HWND richEdit)
{
    CHARRANGE range {};
    SendMessageW(richEdit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    if (range.cpMax <= range.cpMin)
        return {};
    std::wstring text(static_cast<size_t>(range.cpMax - range.cpMin) + 1, L'\0');
    TEXTRANGEW request {range, text.data()};
    const LRESULT got = SendMessageW(richEdit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&request));
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    // The control ends a paragraph with a carriage return alone; text elsewhere ends lines with both.
    std::wstring shown;
    shown.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        shown += text[i];
        if (text[i] == L'\r' && (i + 1 == text.size() || text[i + 1] != L'\n'))
            shown += L'\n';
    }
    return shown;
}

bool CopyRichEditSelection(HWND richEdit, bool cut)
{
    // A read-only control is not cut, nor copied by a cut (as the control's own keys do).
    const bool editable = (GetWindowLongW(richEdit, GWL_STYLE) & ES_READONLY) == 0;
    if (cut && !editable)
        return false;
    const std::wstring text = RichEditSelectedText(richEdit);
    if (text.empty() || !OpenClipboard(richEdit))
        return false;
    EmptyClipboard();
    bool placed = false;
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
        if (void* bytes = GlobalLock(block)) {
            std::memcpy(bytes, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
            GlobalUnlock(block);
            placed = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        }
        // The clipboard owns the block once it took it.
        if (!placed)
            GlobalFree(block);
    }
    CloseClipboard();
    if (placed && cut)
        SendMessageW(richEdit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
    return placed;
}

} // namespace toolkit
