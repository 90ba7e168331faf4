#pragma once
// Copying a rich edit's selection to the clipboard, done by the toolkit instead of the control.
// Wine's rich edit (8.0) gives the clipboard a CF_UNICODETEXT block two characters longer than
// its text, a NUL and a stray character after it, which a reader that takes the block's size
// (Wine's X11 clipboard bridge among them) pastes as text. UI thread.

#include <windows.h>

#include <string>

namespace toolkit {

// The selection of the rich edit richEdit as the user sees it, paragraphs ending in "\r\n".
std::wstring RichEditSelectedText(HWND richEdit);

// Puts the selection on the clipboard as CF_UNICODETEXT holding exactly its characters and one
// NUL; with cut the selection is then removed, and a read-only control is left alone. False when
// nothing was put on the clipboard.
bool CopyRichEditSelection(HWND richEdit, bool cut);

} // namespace toolkit
