#include "toolkit/core/dpi.h"

#include <algorithm>

namespace {
constexpr int kValueLimit = 65536;

int Rounded(long long numerator, long long denominator)
{
    const long long half = denominator / 2;
    return static_cast<int>(numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator));
}
} // namespace

int CDPI::GetScale() const
{
    return Rounded(static_cast<long long>(dpi_) * 100, kDefaultDpi);
}

void CDPI::SetDPI(int dpi)
{
    dpi_ = dpi <= 0 ? kDefaultDpi : std::clamp(dpi, kMinDpi, kMaxDpi);
}

int CDPI::Scale(int value) const
{
    if (dpi_ == kDefaultDpi)
        return value;
    const long long v = std::clamp(value, -kValueLimit, kValueLimit);
    return Rounded(v * dpi_, kDefaultDpi);
}

int CDPI::ScaleBack(int value) const
{
    if (dpi_ == kDefaultDpi)
        return value;
    const long long v = std::clamp(value, -kValueLimit * 10, kValueLimit * 10);
    return Rounded(v * kDefaultDpi, dpi_);
}

toolkit::LayoutMargins CDPI::Scale(const toolkit::LayoutMargins& m) const
{
    return {Scale(m.left), Scale(m.top), Scale(m.right), Scale(m.bottom)};
}

toolkit::LayoutRect CDPI::Scale(const toolkit::LayoutRect& r) const
{
    return {Scale(r.left), Scale(r.top), Scale(r.right), Scale(r.bottom)};
}

namespace toolkit {

void ScaleLayoutTree(LayoutNode& node, const CDPI& dpi)
{
    if (dpi.GetDPI() == CDPI::kDefaultDpi)
        return;
    node.fixedWidth = dpi.ScaleSize(node.fixedWidth);
    node.fixedHeight = dpi.ScaleSize(node.fixedHeight);
    node.minWidth = dpi.ScaleSize(node.minWidth);
    node.minHeight = dpi.ScaleSize(node.minHeight);
    node.maxWidth = dpi.ScaleSize(node.maxWidth);
    node.maxHeight = dpi.ScaleSize(node.maxHeight);
    node.padding = dpi.Scale(node.padding);
    node.inset = dpi.Scale(node.inset);
    node.childPadding = dpi.Scale(node.childPadding);
    node.floatPos = dpi.Scale(node.floatPos);
    for (LayoutNode& child : node.children)
        ScaleLayoutTree(child, dpi);
}

} // namespace toolkit
