#pragma once
// CDPI: the dots per inch a window is drawn at, and the skin's pixels scaled to it. A skin is
// written for 96 DPI; at 144 DPI every size, margin, border, corner and font of it is 1.5 times
// as large. Pure computation: no window system, any thread for a copy of its own.
//
// The Win32 backend keeps one per paint manager (the window's DPI, again on every DPI change);
// the Qt backend keeps it at 96, since Qt scales its device-independent pixels itself.

#include "toolkit/core/skin_layout.h"

class CDPI
{
public:
    static constexpr int kDefaultDpi = 96;
    static constexpr int kMinDpi = 48;
    static constexpr int kMaxDpi = 960;

    int GetDPI() const { return dpi_; }
    // The scale in percent of 96 DPI (100, 150, 200...).
    int GetScale() const;
    // Held to kMinDpi..kMaxDpi; a value of 0 or below (a failed query) is kDefaultDpi.
    void SetDPI(int dpi);

    // value * DPI / 96, rounded half away from zero, so that a negative position keeps its
    // distance. Values are held to +-65,536 first, so that nothing overflows.
    int Scale(int value) const;
    // A size that means "none" (below 0) stays as it is.
    int ScaleSize(int value) const { return value < 0 ? value : Scale(value); }
    toolkit::LayoutMargins Scale(const toolkit::LayoutMargins& m) const;
    toolkit::LayoutRect Scale(const toolkit::LayoutRect& r) const;
    // The inverse: window pixels back to skin pixels, rounded the same way.
    int ScaleBack(int value) const;

    bool operator==(const CDPI&) const = default;

private:
    int dpi_ = kDefaultDpi;
};

namespace toolkit {

// Scales every placing attribute of the tree (fixed sizes, limits, padding, inset, childpadding,
// floating positions) from skin pixels to dpi's; sizes that mean "none" stay so.
void ScaleLayoutTree(LayoutNode& node, const CDPI& dpi);

} // namespace toolkit
