#include "toolkit/core/rich_text_model.h"

namespace toolkit {

std::wstring Normalise(const wchar_t* text)
{
    std::wstring out;
    if (text == nullptr)
        return out;
    for (const wchar_t* p = text; *p != 0; ++p) {
        if (*p == L'\r') {
            out.push_back(L'\n');
            if (p[1] == L'\n')
                ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

RichFormat Apply(RichFormat f, const CHARFORMAT2W& cf)
{
    if ((cf.dwMask & CFM_COLOR) != 0) {
        f.autoColor = (cf.dwEffects & CFE_AUTOCOLOR) != 0;
        f.color = cf.crTextColor;
    }
    if ((cf.dwMask & CFM_UNDERLINE) != 0)
        f.underline = (cf.dwEffects & CFE_UNDERLINE) != 0;
    if ((cf.dwMask & CFM_UNDERLINETYPE) != 0 && cf.bUnderlineType == 0 && (cf.dwMask & CFM_UNDERLINE) == 0)
        f.underline = false;
    if ((cf.dwMask & CFM_LINK) != 0)
        f.link = (cf.dwEffects & CFE_LINK) != 0;
    if ((cf.dwMask & CFM_BOLD) != 0)
        f.bold = (cf.dwEffects & CFE_BOLD) != 0;
    return f;
}

} // namespace toolkit
