#pragma once
// Reading drawn text back from pixels, for the glyph tests of both builds: whether a character
// drew ink of its own (not the box of a missing glyph) to the right of the glyph before it.
// A drawing is a grey image of one line of text on a plain background.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glyph_ink {

// 0: the background, 255: full ink.
struct InkImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> ink; // row by row
    uint8_t At(int x, int y) const
    {
        return ink[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// From 32-bit pixels (0xAARRGGBB or 0x00BBGGRR alike: the darkest channel counts) of a drawing
// in dark text on a light background.
InkImage FromPixels(int width, int height, const uint32_t* pixels, int stride);

struct Columns
{
    int first = 0;
    int last = 0;
};

// The columns holding ink, or none for a blank drawing.
std::optional<Columns> InkColumns(const InkImage& image);
// The columns where two drawings of the same size differ, or none.
std::optional<Columns> DifferingColumns(const InkImage& a, const InkImage& b);
// The ink of image within columns, cut to its ink's bounding box.
InkImage Cut(const InkImage& image, Columns columns);
// Whether two cut glyph drawings have the same shape (within a pixel in size, most pixels alike).
bool LookAlike(const InkImage& a, const InkImage& b);

// What a drawing of `before` followed by a probe shows about the probe, against the drawings of
// a blank line (a space: what the control draws besides text, such as scroll bars), of `before`
// alone and of `before` followed by as many missing-glyph boxes.
struct ProbeVerdict
{
    bool drewInk = false; // the probe changed the drawing
    bool rightOfBefore = false; // every changed column lies right of the ink of `before`
    bool differsFromBox = false; // its ink is not the missing-glyph boxes' ink
    std::string Describe() const;
};
ProbeVerdict JudgeProbe(const InkImage& blank, const InkImage& before, const InkImage& withProbe,
                        const InkImage& withBoxes);

} // namespace glyph_ink
