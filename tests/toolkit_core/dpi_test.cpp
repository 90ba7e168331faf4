// Skin pixels at a window's DPI: the rounding of single values, and a skin's layout tree scaled
// before placement, which must land where the 96-DPI placement lands times the scale.
#include "toolkit/core/dpi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/support/row_name.h"

namespace {

struct ScaleCase
{
    const char* name;
    int dpi;
    int value;
    int scaled;
};

class DpiScaleTest : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P(DpiScaleTest, ScalesAndRoundsHalfAwayFromZero)
{
    const ScaleCase& c = GetParam();
    CDPI dpi;
    dpi.SetDPI(c.dpi);
    EXPECT_EQ(dpi.Scale(c.value), c.scaled);
}

INSTANTIATE_TEST_SUITE_P(
    Values, DpiScaleTest,
    ::testing::Values(ScaleCase {.name = "unscaled", .dpi = 96, .value = 799, .scaled = 799},
                      ScaleCase {.name = "half_up", .dpi = 144, .value = 13, .scaled = 20},
                      ScaleCase {.name = "one_pixel_border", .dpi = 144, .value = 1, .scaled = 2},
                      ScaleCase {.name = "negative_position", .dpi = 144, .value = -3, .scaled = -5},
                      ScaleCase {.name = "main_window", .dpi = 192, .value = 799, .scaled = 1598},
                      ScaleCase {.name = "main_window_144", .dpi = 144, .value = 666, .scaled = 999},
                      ScaleCase {.name = "125_percent", .dpi = 120, .value = 13, .scaled = 16},
                      ScaleCase {.name = "zero", .dpi = 192, .value = 0, .scaled = 0},
                      ScaleCase {
                          .name = "held_before_it_overflows", .dpi = 960, .value = 2147483647, .scaled = 655360}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DpiTest, ADpiOutsideWhatASystemReportsIsHeld)
{
    CDPI dpi;
    dpi.SetDPI(0); // a failed query
    EXPECT_EQ(dpi.GetDPI(), 96);
    dpi.SetDPI(-120);
    EXPECT_EQ(dpi.GetDPI(), 96);
    dpi.SetDPI(100000);
    EXPECT_EQ(dpi.GetDPI(), CDPI::kMaxDpi);
    dpi.SetDPI(1);
    EXPECT_EQ(dpi.GetDPI(), CDPI::kMinDpi);
    dpi.SetDPI(144);
    EXPECT_EQ(dpi.GetScale(), 150);
    EXPECT_EQ(dpi.ScaleBack(dpi.Scale(799)), 799);
}

TEST(DpiTest, ASizeThatMeansNoneStaysNone)
{
    CDPI dpi;
    dpi.SetDPI(192);
    EXPECT_EQ(dpi.ScaleSize(-1), -1);
    EXPECT_EQ(dpi.ScaleSize(40), 80);
}

// A header with fixed items, a row with padding, inset and childpadding, a flexible area with a
// minimum, and a floating item: the shapes of the program's skins.
toolkit::LayoutNode SkinLikeTree()
{
    using toolkit::LayoutKind;
    using toolkit::LayoutNode;
    LayoutNode root;
    root.kind = LayoutKind::kVertical;
    LayoutNode header;
    header.kind = LayoutKind::kHorizontal;
    header.fixedHeight = 56;
    header.inset = {20, 0, 10, 0};
    header.childPadding = 8;
    LayoutNode title;
    title.fixedWidth = 200;
    LayoutNode spacer;
    LayoutNode button;
    button.fixedWidth = 104;
    button.fixedHeight = 32;
    button.padding = {0, 12, 0, 12};
    header.children = {title, spacer, button};
    LayoutNode body;
    body.kind = LayoutKind::kVertical;
    body.inset = {24, 18, 24, 18};
    body.minHeight = 100;
    LayoutNode badge;
    badge.floating = true;
    badge.floatPos = {10, 10, 50, 30};
    body.children = {badge};
    root.children = {header, body};
    return root;
}

void ExpectScaled(const toolkit::LayoutNode& at96, const toolkit::LayoutNode& scaled, double factor)
{
    // Each edge within a pixel of the 96-DPI edge times the factor (each attribute is rounded
    // on its own).
    EXPECT_LE(std::abs(scaled.pos.left - at96.pos.left * factor), 1.0);
    EXPECT_LE(std::abs(scaled.pos.top - at96.pos.top * factor), 1.0);
    EXPECT_LE(std::abs(scaled.pos.right - at96.pos.right * factor), 1.0);
    EXPECT_LE(std::abs(scaled.pos.bottom - at96.pos.bottom * factor), 1.0);
    ASSERT_EQ(at96.children.size(), scaled.children.size());
    for (size_t i = 0; i < at96.children.size(); ++i)
        ExpectScaled(at96.children[i], scaled.children[i], factor);
}

struct TreeScaleCase
{
    const char* name;
    int dpi;
};

class DpiTreeScaleTest : public ::testing::TestWithParam<TreeScaleCase>
{
};

TEST_P(DpiTreeScaleTest, AScaledTreeLandsWhereTheUnscaledOneLandsTimesTheScale)
{
    const int dpiValue = GetParam().dpi;
    CDPI dpi;
    dpi.SetDPI(dpiValue);
    const double factor = dpiValue / 96.0;
    toolkit::LayoutNode at96 = SkinLikeTree();
    toolkit::PlaceWindowLayout(at96, 799, 666);
    toolkit::LayoutNode scaled = SkinLikeTree();
    toolkit::ScaleLayoutTree(scaled, dpi);
    toolkit::PlaceWindowLayout(scaled, dpi.Scale(799), dpi.Scale(666));
    ExpectScaled(at96, scaled, factor);
    EXPECT_EQ(scaled.children[1].minHeight, dpi.Scale(100));
    EXPECT_EQ(scaled.children[1].fixedWidth, -1); // none stays none
}

INSTANTIATE_TEST_SUITE_P(Scales, DpiTreeScaleTest,
                         ::testing::Values(TreeScaleCase {.name = "125 percent", .dpi = 120},
                                           TreeScaleCase {.name = "150 percent", .dpi = 144},
                                           TreeScaleCase {.name = "200 percent", .dpi = 192},
                                           TreeScaleCase {.name = "300 percent", .dpi = 288}),
                         ByRowName());

} // namespace
