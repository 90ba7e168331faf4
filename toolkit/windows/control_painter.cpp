#include "toolkit/windows/control_painter.h"

#include <windows.h>

#include <objidl.h>

// GDI+ wants min and max of its own: its headers call them unqualified.
#include <algorithm>
namespace Gdiplus {
using std::max; // NOLINT(misc-unused-using-decls): used by <gdiplus.h>
using std::min; // NOLINT(misc-unused-using-decls): used by <gdiplus.h>
} // namespace Gdiplus
#include <gdiplus.h>
#include <usp10.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "toolkit/controls/container_ui.h"
#include "toolkit/controls/edit_ui.h"
#include "toolkit/controls/option_ui.h"
#include "toolkit/controls/rich_edit_ui.h"
#include "toolkit/core/appearance.h"
#include "toolkit/windows/control_private.h"
#include "toolkit/windows/font_fallback.h"
#include "toolkit/windows/paint_manager_private.h"

namespace toolkit {

namespace {

    std::once_flag g_gdiplusOnce;
    ULONG_PTR g_gdiplusToken = 0;

    struct Colour
    {
        COLORREF rgb = 0;
        BYTE alpha = 0; // 0: none given
    };

    Colour ToColour(const std::optional<SkinColour>& c)
    {
        if (!c)
            return {};
        return {RGB(c->red, c->green, c->blue), c->alpha};
    }

    bool IsButtonLike(CControlUI* control)
    {
        const std::wstring cls = control->GetClass();
        return cls == L"Button" || cls == L"Option" || cls == L"MenuElement";
    }

    bool HasText(CControlUI* control)
    {
        const std::wstring cls = control->GetClass();
        return cls == L"Label" || cls == L"Text" || cls == L"Button" || cls == L"Option" || cls == L"MenuElement";
    }

    Gdiplus::Color ToGdiplus(const Colour& c)
    {
        return Gdiplus::Color(c.alpha, GetRValue(c.rgb), GetGValue(c.rgb), GetBValue(c.rgb));
    }

    void RoundedPath(Gdiplus::GraphicsPath& path, Gdiplus::RectF r, float radius)
    {
        radius = std::min(radius, std::min(r.Width, r.Height) / 2.0f);
        if (radius <= 0.5f) {
            path.AddRectangle(r);
            return;
        }
        const float d = radius * 2.0f;
        path.AddArc(r.X, r.Y, d, d, 180.0f, 90.0f);
        path.AddArc(r.X + r.Width - d, r.Y, d, d, 270.0f, 90.0f);
        path.AddArc(r.X + r.Width - d, r.Y + r.Height - d, d, d, 0.0f, 90.0f);
        path.AddArc(r.X, r.Y + r.Height - d, d, d, 90.0f, 90.0f);
        path.CloseFigure();
    }

    // The background, border and text colours of the control in its present state.
    struct GdiLook
    {
        Colour background;
        Colour border;
        Colour text;
    };

    GdiLook LookOf(CControlUI* control, const ControlPrivate& d, Appearance a, bool enabled)
    {
        // GDI draws nothing of a colour without opacity: such a colour counts as none.
        for (std::optional<SkinColour>* c :
             {&a.background, &a.text, &a.border, &a.focusBorder, &a.hotBackground, &a.hotText, &a.pushedBackground,
              &a.selectedBackground, &a.selectedText, &a.disabledBackground, &a.disabledText})
            if (*c && (*c)->alpha == 0)
                c->reset();
        auto* option = dynamic_cast<COptionUI*>(control);
        LookState state;
        state.button = IsButtonLike(control);
        state.selected = option != nullptr && option->IsSelected();
        state.hot = d.hot;
        state.pushed = d.pushed;
        state.focused = control->IsFocused();
        state.enabled = enabled;
        const Look colours = LookIn(a, state);
        GdiLook look;
        look.background = ToColour(colours.background);
        look.border = ToColour(colours.border);
        if (colours.text)
            look.text = ToColour(colours.text);
        else
            look.text = {enabled ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT), 255};
        return look;
    }

    UINT AlignmentOf(CControlUI* control, const ControlPrivate& d)
    {
        const std::wstring cls = control->GetClass();
        TextAlign fallback;
        if (cls == L"Button" || cls == L"Option")
            fallback.horizontal = HorizontalAlign::kCenter;
        const TextAlign align = ParseAlign(AttributeOf(d, L"align"), fallback);
        UINT h = DT_LEFT;
        if (align.horizontal == HorizontalAlign::kCenter)
            h = DT_CENTER;
        else if (align.horizontal == HorizontalAlign::kRight)
            h = DT_RIGHT;
        UINT v = DT_VCENTER;
        if (align.vertical == VerticalAlign::kTop)
            v = DT_TOP;
        else if (align.vertical == VerticalAlign::kBottom)
            v = DT_BOTTOM;
        return h | v;
    }

    // One run of a line drawn by DrawFaceRuns.
    struct PlacedRun
    {
        HFONT font = nullptr;
        SCRIPT_STRING_ANALYSIS analysis = nullptr;
        int width = 0;
        int ascent = 0;
    };

    // Draws a one-line text whose characters need more than one face: each run in its face, with
    // Uniscribe (GDI's DrawText under Wine draws a box for every character outside the BMP, and
    // links no font for them), aligned as DrawText aligns, on a common baseline. Returns false,
    // drawing nothing, when the line does not fit r (the caller draws it with an ellipsis).
    // underline: the index in text of the mnemonic's character, drawn underlined; -1: none.
    bool DrawFaceRuns(HDC dc, const std::wstring& text, const std::vector<FaceRun>& runs, const RECT& r, UINT format,
                      int pixelSize, bool bold, int underline, COLORREF colour)
    {
        const std::vector<std::wstring>& faces = TextFaces();
        // The line stands where the UI face alone would put it (as GDI's font linking places it);
        // the other faces' runs share its baseline.
        SelectObject(dc, FontFor(pixelSize, bold));
        TEXTMETRICW lineMetrics {};
        GetTextMetricsW(dc, &lineMetrics);
        const int ascent = lineMetrics.tmAscent;
        const int descent = lineMetrics.tmDescent;
        std::vector<PlacedRun> placed;
        int width = 0;
        bool ok = true;
        for (const FaceRun& run : runs) {
            PlacedRun p;
            p.font = FontFor(faces[static_cast<size_t>(run.face)], pixelSize, bold);
            SelectObject(dc, p.font);
            TEXTMETRICW metrics {};
            GetTextMetricsW(dc, &metrics);
            p.ascent = metrics.tmAscent;
            const int length = static_cast<int>(run.length);
            if (ScriptStringAnalyse(dc, text.c_str() + run.start, length, length * 3 / 2 + 16, -1, SSA_GLYPHS, 0,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, &p.analysis)
                != S_OK) {
                ok = false;
                break;
            }
            const SIZE* size = ScriptString_pSize(p.analysis);
            p.width = size != nullptr ? size->cx : 0;
            width += p.width;
            placed.push_back(p);
        }
        ok = ok && width <= r.right - r.left;
        if (ok) {
            int x = r.left;
            if ((format & DT_CENTER) != 0)
                x += (r.right - r.left - width) / 2;
            else if ((format & DT_RIGHT) != 0)
                x = r.right - width;
            int baseline = r.top + ascent;
            if ((format & DT_VCENTER) != 0)
                baseline = r.top + (r.bottom - r.top - ascent - descent) / 2 + ascent;
            else if ((format & DT_BOTTOM) != 0)
                baseline = r.bottom - descent;
            for (size_t i = 0; i < placed.size(); ++i) {
                const PlacedRun& p = placed[i];
                SelectObject(dc, p.font);
                ScriptStringOut(p.analysis, x, baseline - p.ascent, ETO_CLIPPED, &r, 0, 0, FALSE);
                const int start = static_cast<int>(runs[i].start);
                if (underline >= start && underline < start + static_cast<int>(runs[i].length)) {
                    int from = 0;
                    int to = 0;
                    ScriptStringCPtoX(p.analysis, underline - start, FALSE, &from);
                    ScriptStringCPtoX(p.analysis, underline - start, TRUE, &to);
                    const int thickness = std::max(1, pixelSize / 14);
                    const RECT line {x + std::min(from, to), baseline + 1, x + std::max(from, to),
                                     baseline + 1 + thickness};
                    HBRUSH brush = CreateSolidBrush(colour);
                    FillRect(dc, &line, brush);
                    DeleteObject(brush);
                }
                x += p.width;
            }
        }
        for (PlacedRun& p : placed)
            ScriptStringFree(&p.analysis);
        return ok;
    }

    void PaintText(HDC dc, CControlUI* control, const ControlPrivate& d, const RECT& pos, const Appearance& a,
                   const GdiLook& look)
    {
        // A button's mnemonic is drawn underlined: DrawText underlines the one marker left in
        // the text (WithOneMarker), DrawFaceRuns draws the line itself.
        const MnemonicText caption = d.Caption();
        const std::wstring& text = caption.shown;
        if (text.empty())
            return;
        const CDPI& dpi = DpiOf(*control);
        const int pixels = FontPixels(a, dpi);
        const LayoutMargins pad = dpi.Scale(a.textPadding.value_or(LayoutMargins {}));
        RECT r {pos.left + pad.left, pos.top + pad.top, pos.right - pad.right, pos.bottom - pad.bottom};
        HGDIOBJ old = SelectObject(dc, FontFor(pixels, a.bold));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, look.text.rgb);
        UINT format = AlignmentOf(control, d) | DT_NOPREFIX;
        if (std::wstring(control->GetClass()) == L"Text") {
            // Wrapped text is centred vertically by hand: DT_VCENTER works on single lines only.
            RECT measure = r;
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measure,
                      (format & ~(DT_VCENTER | DT_BOTTOM)) | DT_WORDBREAK | DT_CALCRECT);
            const int height = measure.bottom - measure.top;
            if ((format & DT_VCENTER) != 0)
                r.top += std::max(0L, (r.bottom - r.top - height) / 2);
            else if ((format & DT_BOTTOM) != 0)
                r.top = std::max(r.top, r.bottom - height);
            format = (format & ~(DT_VCENTER | DT_BOTTOM)) | DT_WORDBREAK;
        } else {
            format |= DT_SINGLELINE | DT_END_ELLIPSIS;
            const std::vector<FaceRun> runs = TextFaceRuns(text);
            if (runs.size() > 1
                && DrawFaceRuns(dc, text, runs, r, format, pixels, a.bold, caption.underline, look.text.rgb)) {
                SelectObject(dc, old);
                return;
            }
        }
        if (caption.underline >= 0) {
            const std::wstring marked = WithOneMarker(caption);
            DrawTextW(dc, marked.c_str(), static_cast<int>(marked.size()), &r, format & ~DT_NOPREFIX);
        } else {
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
        }
        SelectObject(dc, old);
    }

    void PaintControl(HDC dc, CControlUI* control, const RECT& dirty)
    {
        if (!control->IsVisible())
            return;
        const ControlPrivate& d = *control->GetPrivate();
        const RECT& pos = d.pos;
        if (pos.right <= pos.left || pos.bottom <= pos.top)
            return;
        RECT meet;
        if (!IntersectRect(&meet, &pos, &dirty))
            return;
        const bool enabled = control->IsEnabled();
        const Appearance a = AppearanceOf(d);
        const GdiLook look = LookOf(control, d, a, enabled);
        const CDPI& dpi = DpiOf(*control);
        const int borderSize = dpi.Scale(control->IsFocused() ? FocusBorderWidth(a) : a.borderSize.value_or(0));
        const float round = static_cast<float>(dpi.Scale(a.borderRound.value_or(0)));
        if (look.background.alpha != 0 || (look.border.alpha != 0 && borderSize > 0)) {
            Gdiplus::Graphics g(dc);
            g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
            g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
            const Gdiplus::RectF r(static_cast<float>(pos.left), static_cast<float>(pos.top),
                                   static_cast<float>(pos.right - pos.left), static_cast<float>(pos.bottom - pos.top));
            if (look.background.alpha != 0) {
                Gdiplus::GraphicsPath path;
                RoundedPath(path, r, round);
                Gdiplus::SolidBrush brush(ToGdiplus(look.background));
                g.FillPath(&brush, &path);
            }
            if (look.border.alpha != 0 && borderSize > 0) {
                const float half = static_cast<float>(borderSize) / 2.0f;
                Gdiplus::RectF inner(r.X + half, r.Y + half, r.Width - 2 * half, r.Height - 2 * half);
                Gdiplus::GraphicsPath path;
                RoundedPath(path, inner, std::max(0.0f, round - half));
                Gdiplus::Pen pen(ToGdiplus(look.border), static_cast<float>(borderSize));
                g.DrawPath(&pen, &path);
            }
        }
        if (HasText(control))
            PaintText(dc, control, d, pos, a, look);
        if (auto* container = dynamic_cast<CContainerUI*>(control)) {
            // Items in the layout first, floating ones above them.
            for (int pass = 0; pass < 2; ++pass)
                for (int i = 0; i < container->GetCount(); ++i) {
                    CControlUI* item = container->GetItemAt(i);
                    if (item->GetPrivate()->floating == (pass == 1))
                        PaintControl(dc, item, dirty);
                }
        }
    }

} // namespace

int FontPixels(const Appearance& appearance, const CDPI& dpi)
{
    return dpi.Scale(appearance.fontSize ? std::clamp(*appearance.fontSize, 6, 200) : 13);
}

void StartPainting()
{
    std::call_once(g_gdiplusOnce, [] {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&g_gdiplusToken, &input, nullptr);
    });
}

HFONT FontFor(int pixelSize, bool bold)
{
    return FontFor(UiFontFace(), pixelSize, bold);
}

HFONT FontFor(const std::wstring& face, int pixelSize, bool bold)
{
    static std::mutex mutex;
    static std::map<std::tuple<std::wstring, int, bool>, HFONT> fonts;
    std::lock_guard lock(mutex);
    auto& font = fonts[{face, pixelSize, bold}];
    if (font == nullptr)
        font = CreateFontW(-pixelSize, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           face.c_str());
    return font;
}

void PaintTree(HDC dc, CControlUI* root, const RECT& dirty)
{
    if (root != nullptr)
        PaintControl(dc, root, dirty);
}

HBRUSH BackgroundBrushOf(CControlUI* control, COLORREF& text)
{
    static std::map<COLORREF, HBRUSH> brushes;
    const ControlPrivate& d = *control->GetPrivate();
    const GdiLook look = LookOf(control, d, AppearanceOf(d), control->IsEnabled());
    text = look.text.rgb;
    const COLORREF bk = look.background.alpha != 0 ? look.background.rgb : GetSysColor(COLOR_WINDOW);
    HBRUSH& brush = brushes[bk];
    if (brush == nullptr)
        brush = CreateSolidBrush(bk);
    return brush;
}

} // namespace toolkit
