// CTextUI: what every backend shares; the backends draw the wrapped text.
#include "toolkit/controls/text_ui.h"

LPCTSTR CTextUI::GetClass() const
{
    return L"Text";
}
