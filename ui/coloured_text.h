#pragma once
// Coloured text in a rich edit, as the session log and the chat list write it: plain text (no
// underline, no link) in one colour, without paragraph indent, the view kept at the end.
// Thread: the UI thread, as every call on a control.

#include <string>

#include "toolkit/controls/rich_edit_ui.h"

// Appends text at the end of box in colour, scrolls to the end and leaves the selection at the
// start.
void AppendColouredText(CRichEditUI& box, const std::wstring& text, COLORREF colour);

// Gives the current selection of box the plain character format in colour.
void SetSelectionColour(CRichEditUI& box, COLORREF colour);
