#pragma once
// The faces the Win32 backend draws text with: the UI face of the skins, and the faces for the
// characters it lacks (emoji, symbols, characters outside the Basic Multilingual Plane). GDI
// draws a missing glyph as a box and, under Wine, draws no character outside the BMP from a
// linked font; the rich edit binds no font for them under Wine either. The toolkit therefore
// picks the face per run of characters itself. Any thread (the answers are cached under a lock).

#include <string>
#include <vector>

#include "toolkit/core/face_runs.h"

namespace toolkit {

// The face of the skins' texts: the system UI face with Chinese as well as Latin glyphs
// ("Microsoft YaHei UI", Windows 8 and later) where it is installed, else an installed face with
// Chinese glyphs (a GB2312 face, as enumeration finds it), else the name itself (GDI substitutes).
const wchar_t* UiFontFace();

// UiFontFace first, then the installed faces for characters it lacks: "Segoe UI Emoji",
// "Segoe UI Symbol", then the faces the system links to the UI face (FontLink\SystemLink).
const std::vector<std::wstring>& TextFaces();

// Whether face (a name of TextFaces) has a glyph of its own for codePoint that advances (a
// zero-width glyph of a spacing character would be drawn over the character before it).
bool FaceHasGlyph(const std::wstring& face, char32_t codePoint);

// text split into runs, each with the index in TextFaces of the face that draws it.
std::vector<FaceRun> TextFaceRuns(const std::wstring& text);

// Whether face is installed under that name (a substitute GDI would pick does not count).
bool FaceInstalled(const std::wstring& face);

} // namespace toolkit
