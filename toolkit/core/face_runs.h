#pragma once
// A text split into runs of one face each, so that a character the preferred face lacks is drawn
// from a face that has it. Platform-free: the caller says which face has which glyph.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace toolkit {

struct FaceRun
{
    size_t start = 0; // in wchar_t units of the text
    size_t length = 0; // in wchar_t units; a surrogate pair is never split
    int face = 0; // index into the caller's list of faces
    bool operator==(const FaceRun&) const = default;
};

// The code point of text at index, and how many wchar_t units it takes (a UTF-16 surrogate pair
// gives one code point of two units; a lone surrogate stands for itself).
char32_t CodePointAt(const std::wstring& text, size_t index, size_t& units);

// Splits text into runs of faces 0..faceCount-1: each character goes to the first face for which
// hasGlyph(face, codePoint) holds, face 0 being the preferred one. A character that no face has
// stays in face 0 (its box shows what is missing). Spaces, joiners, variation selectors, skin-tone
// modifiers and combining marks stay in the run before them, so a sequence is drawn by one face.
// Adjacent characters of one face form one run; an empty text gives no run.
std::vector<FaceRun> SplitIntoFaceRuns(const std::wstring& text, int faceCount,
                                       const std::function<bool(int face, char32_t codePoint)>& hasGlyph);

} // namespace toolkit
