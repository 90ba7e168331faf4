// Fuzzes the split of a text into face runs with arbitrary UTF-16 (lone and reversed surrogates
// included) and arbitrary glyph coverage: the runs cover the text in order without a gap, none is
// empty, each names a face in range, two neighbours differ in face, and no run ends between the
// two halves of a surrogate pair.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "toolkit/core/face_runs.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte: how many faces (1..4) and which code points each has (a bit of a hash).
    const int faceCount = data[0] % 4 + 1;
    const uint8_t coverage = data[1];
    std::wstring text;
    for (size_t i = 2; i + 1 < size; i += 2)
        text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    const auto hasGlyph = [coverage](int face, char32_t c) {
        return ((coverage >> ((static_cast<uint32_t>(c) * 7 + static_cast<uint32_t>(face) * 3) % 8)) & 1) != 0;
    };
    const std::vector<toolkit::FaceRun> runs = toolkit::SplitIntoFaceRuns(text, faceCount, hasGlyph);
    size_t next = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        const toolkit::FaceRun& run = runs[r];
        Check(run.start == next && run.length > 0 && run.face >= 0 && run.face < faceCount);
        Check(r == 0 || runs[r - 1].face != run.face);
        next = run.start + run.length;
        Check(next <= text.size());
        if (next < text.size()) {
            const wchar_t last = text[next - 1];
            const wchar_t first = text[next];
            Check(!(last >= L'\xD800' && last <= L'\xDBFF' && first >= L'\xDC00' && first <= L'\xDFFF'));
        }
    }
    Check(next == text.size());
    return 0;
}
