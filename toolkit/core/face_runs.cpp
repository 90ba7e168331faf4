#include "toolkit/core/face_runs.h"

namespace toolkit {

namespace {

    bool IsHighSurrogate(char32_t c)
    {
        return c >= 0xD800 && c <= 0xDBFF;
    }
    bool IsLowSurrogate(char32_t c)
    {
        return c >= 0xDC00 && c <= 0xDFFF;
    }

    // Characters that belong to the character before them (or are blank): drawn by its face.
    bool FollowsThePrevious(char32_t c)
    {
        return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == 0x200D /* zero-width joiner */
            || (c >= 0x0300 && c <= 0x036F) // combining diacritical marks
            || (c >= 0x20D0 && c <= 0x20FF) // combining marks for symbols
            || (c >= 0xFE00 && c <= 0xFE0F) // variation selectors
            || (c >= 0x1F3FB && c <= 0x1F3FF) // skin-tone modifiers
            || (c >= 0xE0020 && c <= 0xE007F) // tag characters (flags)
            || (c >= 0xE0100 && c <= 0xE01EF); // variation selectors supplement
    }

} // namespace

char32_t CodePointAt(const std::wstring& text, size_t index, size_t& units)
{
    const auto c = static_cast<char32_t>(text[index]);
    if (IsHighSurrogate(c) && index + 1 < text.size()) {
        const auto low = static_cast<char32_t>(text[index + 1]);
        if (IsLowSurrogate(low)) {
            units = 2;
            return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    units = 1;
    return c;
}

std::vector<FaceRun> SplitIntoFaceRuns(const std::wstring& text, int faceCount,
                                       const std::function<bool(int face, char32_t codePoint)>& hasGlyph)
{
    std::vector<FaceRun> runs;
    size_t units = 0;
    for (size_t i = 0; i < text.size(); i += units) {
        const char32_t c = CodePointAt(text, i, units);
        int face = 0;
        if (!runs.empty() && FollowsThePrevious(c)) {
            face = runs.back().face;
        } else if (!hasGlyph(0, c)) {
            for (int f = 1; f < faceCount; ++f)
                if (hasGlyph(f, c)) {
                    face = f;
                    break;
                }
        }
        if (!runs.empty() && runs.back().face == face)
            runs.back().length += units;
        else
            runs.push_back({i, units, face});
    }
    return runs;
}

} // namespace toolkit
