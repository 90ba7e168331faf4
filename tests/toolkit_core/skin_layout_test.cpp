// The toolkit's own placement of skin controls: one table of small trees and window sizes, each
// with the rectangles that the rules give.
#include "toolkit/core/skin_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/row_name.h"

using toolkit::LayoutKind;
using toolkit::LayoutMargins;
using toolkit::LayoutNode;
using toolkit::LayoutRect;

namespace toolkit {
void PrintTo(const LayoutRect& r, std::ostream* os)
{
    *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}
} // namespace toolkit

namespace {

LayoutNode Box(LayoutKind kind, std::vector<LayoutNode> children)
{
    LayoutNode n;
    n.kind = kind;
    n.children = std::move(children);
    return n;
}

LayoutNode Leaf()
{
    return LayoutNode {};
}

LayoutNode Sized(int width, int height)
{
    LayoutNode n;
    n.fixedWidth = width;
    n.fixedHeight = height;
    return n;
}

LayoutNode With(LayoutNode n, void (*change)(LayoutNode&))
{
    change(n);
    return n;
}

struct Expected
{
    std::vector<int> path; // child indices from the root
    LayoutRect pos;
};

struct LayoutCase
{
    const char* name;
    LayoutNode root;
    int width;
    int height;
    std::vector<Expected> expected;
};

const LayoutNode& At(const LayoutNode& root, const std::vector<int>& path)
{
    const LayoutNode* n = &root;
    for (int i : path)
        n = &n->children.at(static_cast<size_t>(i));
    return *n;
}

std::vector<LayoutCase> Cases()
{
    std::vector<LayoutCase> cases;
    cases.push_back({
        .name = "root fills the window",
        .root = Leaf(),
        .width = 300,
        .height = 200,
        .expected = {{.path = {}, .pos = {0, 0, 300, 200}}},
    });
    cases.push_back({
        .name = "root with a fixed size keeps it from the top-left",
        .root = Sized(120, 80),
        .width = 300,
        .height = 200,
        .expected = {{.path = {}, .pos = {0, 0, 120, 80}}},
    });
    cases.push_back({
        .name = "vertical: flexible items share in equal parts, rounding carried on",
        .root = Box(LayoutKind::kVertical, {Leaf(), Leaf(), Leaf()}),
        .width = 100,
        .height = 100,
        .expected = {{.path = {0}, .pos = {0, 0, 100, 33}},
                     {.path = {1}, .pos = {0, 33, 100, 67}},
                     {.path = {2}, .pos = {0, 67, 100, 100}}},
    });
    cases.push_back({
        .name = "vertical: a fixed height is kept, the rest goes to the flexible item",
        .root = Box(LayoutKind::kVertical, {Sized(-1, 40), Leaf()}),
        .width = 200,
        .height = 150,
        .expected = {{.path = {0}, .pos = {0, 0, 200, 40}}, {.path = {1}, .pos = {0, 40, 200, 150}}},
    });
    cases.push_back({
        .name = "horizontal: spacers around a fixed button centre it",
        .root = Box(LayoutKind::kHorizontal, {Leaf(), Sized(96, 32), Leaf()}),
        .width = 400,
        .height = 56,
        .expected = {{.path = {0}, .pos = {0, 0, 152, 56}},
                     {.path = {1}, .pos = {152, 0, 248, 32}},
                     {.path = {2}, .pos = {248, 0, 400, 56}}},
    });
    cases.push_back({
        .name = "only fixed items: the space left is spread before, between and after them",
        .root = With(Box(LayoutKind::kVertical, {Sized(-1, 28), Sized(-1, 26), Sized(-1, 26), Sized(-1, 26)}),
                     [](LayoutNode& n) { n.childPadding = 6; }),
        .width = 100,
        .height = 140,
        .expected = {{.path = {0}, .pos = {0, 3, 100, 31}},
                     {.path = {1}, .pos = {0, 40, 100, 66}},
                     {.path = {3}, .pos = {0, 110, 100, 136}}},
    });
    cases.push_back({
        .name = "one fixed item alone is centred along the direction",
        .root = Box(LayoutKind::kHorizontal, {Sized(40, -1)}),
        .width = 100,
        .height = 10,
        .expected = {{.path = {0}, .pos = {30, 0, 70, 10}}},
    });
    cases.push_back({
        .name = "items all at their maximum spread the rest as fixed ones do",
        .root = Box(LayoutKind::kHorizontal, {With(Leaf(), [](LayoutNode& n) { n.maxWidth = 20; }), Sized(20, -1)}),
        .width = 90,
        .height = 10,
        .expected = {{.path = {0}, .pos = {16, 0, 36, 10}}, {.path = {1}, .pos = {52, 0, 72, 10}}},
    });
    cases.push_back({
        .name = "inset and childpadding leave their space",
        .root = With(Box(LayoutKind::kVertical, {Leaf(), Sized(-1, 36)}),
                     [](LayoutNode& n) {
                         n.inset = LayoutMargins {24, 18, 24, 18};
                         n.childPadding = 12;
                     }),
        .width = 797,
        .height = 565,
        .expected = {{.path = {0}, .pos = {24, 18, 773, 499}}, {.path = {1}, .pos = {24, 511, 773, 547}}},
    });
    cases.push_back({
        .name = "padding is an outer margin: a flexible item's share includes it",
        .root = Box(LayoutKind::kHorizontal,
                    {With(Leaf(),
                          [](LayoutNode& n) {
                              n.padding = LayoutMargins {10, 5, 20, 5};
                          }),
                     Leaf()}),
        .width = 200,
        .height = 50,
        .expected = {{.path = {0}, .pos = {10, 5, 80, 45}}, {.path = {1}, .pos = {100, 0, 200, 50}}},
    });
    cases.push_back({
        .name = "padding around a fixed item adds to its claim",
        .root = Box(LayoutKind::kVertical,
                    {With(Sized(-1, 30),
                          [](LayoutNode& n) {
                              n.padding = LayoutMargins {14, 4, 0, 6};
                          }),
                     Leaf()}),
        .width = 100,
        .height = 100,
        .expected = {{.path = {0}, .pos = {14, 4, 100, 34}}, {.path = {1}, .pos = {0, 40, 100, 100}}},
    });
    cases.push_back({
        .name = "a maximum caps one item, the others take what it leaves",
        .root = Box(LayoutKind::kHorizontal, {With(Leaf(), [](LayoutNode& n) { n.maxWidth = 50; }), Leaf(), Leaf()}),
        .width = 300,
        .height = 10,
        .expected = {{.path = {0}, .pos = {0, 0, 50, 10}},
                     {.path = {1}, .pos = {50, 0, 175, 10}},
                     {.path = {2}, .pos = {175, 0, 300, 10}}},
    });
    cases.push_back({
        .name = "a minimum holds one item up, the others share the rest",
        .root = Box(LayoutKind::kVertical, {With(Leaf(), [](LayoutNode& n) { n.minHeight = 80; }), Leaf(), Leaf()}),
        .width = 10,
        .height = 120,
        .expected = {{.path = {0}, .pos = {0, 0, 10, 80}},
                     {.path = {1}, .pos = {0, 80, 10, 100}},
                     {.path = {2}, .pos = {0, 100, 10, 120}}},
    });
    cases.push_back({
        .name = "too small: fixed items keep their size and overflow, flexible ones get nothing",
        .root = Box(LayoutKind::kVertical, {Sized(-1, 60), Leaf(), Sized(-1, 60)}),
        .width = 50,
        .height = 100,
        .expected = {{.path = {0}, .pos = {0, 0, 50, 60}},
                     {.path = {1}, .pos = {0, 60, 50, 60}},
                     {.path = {2}, .pos = {0, 60, 50, 120}}},
    });
    cases.push_back({
        .name = "hidden items take no space and no childpadding",
        .root = With(Box(LayoutKind::kHorizontal,
                         {Leaf(), With(Sized(40, -1), [](LayoutNode& n) { n.visible = false; }), Leaf()}),
                     [](LayoutNode& n) { n.childPadding = 10; }),
        .width = 110,
        .height = 20,
        .expected = {{.path = {0}, .pos = {0, 0, 50, 20}},
                     {.path = {1}, .pos = {0, 0, 0, 0}},
                     {.path = {2}, .pos = {60, 0, 110, 20}}},
    });
    cases.push_back({
        .name = "a floating item sits at its pos in the parent and takes no space",
        .root = Box(LayoutKind::kVertical,
                    {Sized(-1, 100),
                     With(Leaf(),
                          [](LayoutNode& n) {
                              n.floating = true;
                              n.floatPos = LayoutRect {700, 10, 790, 40};
                          }),
                     Leaf()}),
        .width = 799,
        .height = 666,
        .expected = {{.path = {1}, .pos = {700, 10, 790, 40}}, {.path = {2}, .pos = {0, 100, 799, 666}}},
    });
    cases.push_back({
        .name = "a stack gives every item the whole area; a fixed item keeps its size",
        .root = With(Box(LayoutKind::kStack, {Leaf(), Sized(30, 20)}),
                     [](LayoutNode& n) {
                         n.inset = LayoutMargins {1, 2, 3, 4};
                     }),
        .width = 100,
        .height = 100,
        .expected = {{.path = {0}, .pos = {1, 2, 97, 96}}, {.path = {1}, .pos = {1, 2, 31, 22}}},
    });
    cases.push_back({
        .name = "nested layouts place in window coordinates",
        .root = Box(LayoutKind::kVertical,
                    {Sized(-1, 100),
                     With(Box(LayoutKind::kHorizontal, {Leaf(), Sized(120, 36)}),
                          [](LayoutNode& n) {
                              n.inset = LayoutMargins {10, 10, 10, 10};
                          })}),
        .width = 400,
        .height = 300,
        .expected = {{.path = {1}, .pos = {0, 100, 400, 300}},
                     {.path = {1, 0}, .pos = {10, 110, 270, 290}},
                     {.path = {1, 1}, .pos = {270, 110, 390, 146}}},
    });
    cases.push_back({
        .name = "an inset larger than the area leaves an empty area, not a negative one",
        .root = With(Box(LayoutKind::kVertical, {Leaf()}),
                     [](LayoutNode& n) {
                         n.inset = LayoutMargins {30, 30, 30, 30};
                     }),
        .width = 40,
        .height = 40,
        .expected = {{.path = {0}, .pos = {30, 30, 30, 30}}},
    });
    cases.push_back({
        .name = "numbers beyond any screen are held to 65,536, so that nothing wraps around",
        .root = Box(LayoutKind::kHorizontal,
                    {With(Sized(2147483647, -1),
                          [](LayoutNode& n) {
                              n.padding = LayoutMargins {2147483647, 0, 2147483647, 0};
                          }),
                     Leaf()}),
        .width = 100,
        .height = 10,
        .expected = {{.path = {0}, .pos = {65536, 0, 131072, 10}}, {.path = {1}, .pos = {196608, 0, 196608, 10}}},
    });
    return cases;
}

class SkinLayoutPlacement : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(SkinLayoutPlacement, PlacesTheCaseAsTheRulesSay)
{
    LayoutCase c = GetParam();
    toolkit::PlaceWindowLayout(c.root, c.width, c.height);
    for (const Expected& e : c.expected) {
        std::string path;
        for (int i : e.path)
            path += "/" + std::to_string(i);
        EXPECT_EQ(At(c.root, e.path).pos, e.pos) << "node " << (path.empty() ? "/" : path);
    }
}

INSTANTIATE_TEST_SUITE_P(SkinLayout, SkinLayoutPlacement, ::testing::ValuesIn(Cases()), ByRowName());

TEST(SkinLayoutTest, FlexibleSharesAddUpToTheSpaceForEveryCount)
{
    // Rounding carried from part to part: no pixel lost or added, parts differ by at most one.
    for (int count = 1; count <= 9; ++count) {
        for (int space = 0; space <= 50; ++space) {
            LayoutNode root;
            root.kind = LayoutKind::kHorizontal;
            root.children.resize(static_cast<size_t>(count));
            toolkit::PlaceWindowLayout(root, space, 10);
            int lo = space;
            int hi = 0;
            for (const LayoutNode& child : root.children) {
                lo = std::min(lo, child.pos.Width());
                hi = std::max(hi, child.pos.Width());
            }
            EXPECT_EQ(root.children.back().pos.right, space) << count << " items in " << space;
            EXPECT_LE(hi - lo, 1) << count << " items in " << space;
        }
    }
}

TEST(SkinLayoutTest, ContradictoryLimitsEndWithTheMinimum)
{
    // A maximum below the minimum: the minimum holds, and the loop over limits ends.
    LayoutNode root;
    root.kind = LayoutKind::kVertical;
    root.children.resize(2);
    root.children[0].minHeight = 70;
    root.children[0].maxHeight = 20;
    toolkit::PlaceWindowLayout(root, 10, 100);
    EXPECT_EQ(root.children[0].pos.Height(), 70);
    EXPECT_EQ(root.children[1].pos, (LayoutRect {0, 70, 10, 100}));
}

} // namespace
