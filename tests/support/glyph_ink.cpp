#include "tests/support/glyph_ink.h"

#include <algorithm>
#include <cstdlib>

namespace glyph_ink {

namespace {

    constexpr int kInk = 64; // a pixel this dark or darker holds ink
    constexpr int kDifference = 48; // two pixels this far apart differ

    bool Inked(const InkImage& image, int x, int y)
    {
        return image.At(x, y) >= kInk;
    }

} // namespace

InkImage FromPixels(int width, int height, const uint32_t* pixels, int stride)
{
    InkImage image;
    image.width = width;
    image.height = height;
    image.ink.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)];
            const int darkest = std::min(
                {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>((p >> 16) & 0xFF)});
            image.ink[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]
                = static_cast<uint8_t>(255 - darkest);
        }
    return image;
}

std::optional<Columns> InkColumns(const InkImage& image)
{
    std::optional<Columns> found;
    for (int x = 0; x < image.width; ++x)
        for (int y = 0; y < image.height; ++y)
            if (Inked(image, x, y)) {
                if (!found)
                    found = Columns {x, x};
                found->last = x;
                break;
            }
    return found;
}

std::optional<Columns> DifferingColumns(const InkImage& a, const InkImage& b)
{
    std::optional<Columns> found;
    if (a.width != b.width || a.height != b.height)
        return Columns {0, std::max(a.width, b.width) - 1};
    for (int x = 0; x < a.width; ++x)
        for (int y = 0; y < a.height; ++y)
            if (std::abs(a.At(x, y) - b.At(x, y)) >= kDifference) {
                if (!found)
                    found = Columns {x, x};
                found->last = x;
                break;
            }
    return found;
}

InkImage Cut(const InkImage& image, Columns columns)
{
    int top = image.height;
    int bottom = -1;
    int left = columns.last + 1;
    int right = columns.first - 1;
    for (int x = columns.first; x <= columns.last; ++x)
        for (int y = 0; y < image.height; ++y)
            if (Inked(image, x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    InkImage cut;
    if (bottom < 0)
        return cut;
    cut.width = right - left + 1;
    cut.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            cut.ink.push_back(image.At(x, y));
    return cut;
}

bool LookAlike(const InkImage& a, const InkImage& b)
{
    if (a.width == 0 || b.width == 0)
        return a.width == b.width;
    if (std::abs(a.width - b.width) > 1 || std::abs(a.height - b.height) > 1)
        return false;
    const int w = std::min(a.width, b.width);
    const int h = std::min(a.height, b.height);
    int same = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            same += Inked(a, x, y) == Inked(b, x, y) ? 1 : 0;
    return same * 10 >= w * h * 9;
}

ProbeVerdict JudgeProbe(const InkImage& blank, const InkImage& before, const InkImage& withProbe,
                        const InkImage& withBoxes)
{
    ProbeVerdict verdict;
    const std::optional<Columns> probe = DifferingColumns(before, withProbe);
    const std::optional<Columns> beforeInk = DifferingColumns(blank, before);
    if (!probe)
        return verdict;
    const InkImage glyph = Cut(withProbe, *probe);
    verdict.drewInk = glyph.width > 0;
    verdict.rightOfBefore = !beforeInk || probe->first > beforeInk->last;
    const std::optional<Columns> boxes = DifferingColumns(before, withBoxes);
    verdict.differsFromBox = !boxes || !LookAlike(glyph, Cut(withBoxes, *boxes));
    return verdict;
}

std::string ProbeVerdict::Describe() const
{
    return std::string(drewInk ? "drew ink" : "drew nothing") + (rightOfBefore ? ", right of" : ", over")
        + " the glyph before" + (differsFromBox ? ", not a box" : ", the missing-glyph box");
}

} // namespace glyph_ink
