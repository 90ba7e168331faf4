// CTextUI in the Win32 backend: a label whose text wraps (drawn by the paint manager).
#include "toolkit/controls/text_ui.h"

LPCTSTR CTextUI::GetClass() const
{
    return L"Text";
}
