/*
 * Works through the selection: the end of the text is selected and replaced with the new text,
 * then the added range is selected again so that the colour reaches only that range.
 */
#include "ui/coloured_text.h"

void SetSelectionColour(CRichEditUI& box, COLORREF colour)
{
    CHARFORMAT2W format {};
    // An effect named in the mask but absent from dwEffects is switched off, which clears link and
    // underline.
    format.dwMask = CFM_COLOR | CFM_UNDERLINETYPE | CFM_LINK | CFM_UNDERLINE;
    format.dwEffects = 0;
    format.bUnderlineType = 0;
    format.crTextColor = colour;
    box.SetSelectionCharFormat(format);
}

void AppendColouredText(CRichEditUI& box, const std::wstring& text, COLORREF colour)
{
    const long start = box.GetTextLength();
    box.SetSel(start, start);
    box.ReplaceSel(text.c_str(), false);
    box.SetSel(start, box.GetTextLength());
    SetSelectionColour(box, colour);

    PARAFORMAT2 paragraph {};
    paragraph.dwMask = PFM_STARTINDENT;
    paragraph.dxStartIndent = 0;
    box.SetParaFormat(paragraph);

    box.EndDown();
    box.SetSel(0, 0);
}
