#pragma once
// Painting of a control tree with GDI and GDI+ (Win32 backend): backgrounds and borders with
// round corners (anti-aliased), texts in the skin's font size, weight, colour and alignment, and
// the hot, pushed, selected and disabled looks of buttons and options. Every size of the skin
// (font, border, corner radius, text padding) is drawn scaled to the window's DPI. UI thread.

#include <string>

#include "toolkit/core/dpi.h"
#include "toolkit/window_messages.h"

class CControlUI;

namespace toolkit {

struct Appearance;

// Starts GDI+ for the process (once; later calls do nothing).
void StartPainting();

// The font of a skin's text: the UI face (toolkit/windows/font_fallback.h), at pixelSize (the em
// size). Cached for the process.
HFONT FontFor(int pixelSize, bool bold);
// The same in another face (one of TextFaces, for the characters the UI face lacks).
HFONT FontFor(const std::wstring& face, int pixelSize, bool bold);
// The font size of a control's text in window pixels: the skin's, held to 6..200 pixels, else
// 13, scaled to dpi.
int FontPixels(const Appearance& appearance, const CDPI& dpi);

// Paints the visible part of the tree that meets dirty into dc (window client coordinates).
void PaintTree(HDC dc, CControlUI* root, const RECT& dirty);

// A brush of the control's background colour for a native child (cached), and its text colour.
HBRUSH BackgroundBrushOf(CControlUI* control, COLORREF& text);

} // namespace toolkit
