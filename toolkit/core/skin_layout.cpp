/*
 * Lays out a tree of nodes by writing pos rectangles into them. PlaceWindowLayout starts at the
 * root; PlaceLayout deals with a node's hidden and floating children, then passes the others to
 * PlaceStackItem or PlaceBox, which call PlaceLayout again for the level below. Numbers from the
 * skin are clamped in the nodes themselves before they are added up. A negative size means not
 * set, and sizes along a box's direction include the item's padding until its rectangle is made.
 */
#include "toolkit/core/skin_layout.h"

#include <algorithm>
#include <cstdint>

namespace toolkit {

namespace {

    // One item's claim along the layout's direction.
    struct Claim
    {
        LayoutNode* node = nullptr;
        int outerMin = 0; // padding included
        int outerMax = 0;
        int padding = 0; // both sides along the direction
        bool fixed = false;
        // Settled, so ShareSpace leaves it alone. Fixed claims start this way; flexible ones get
        // here when they are held at a limit.
        bool done = false;
        int size = 0; // outer size
    };

    // Stands for no maximum. It lies far above kMaxExtent, so no clamped size reaches it.
    constexpr int kNoLimit = 1 << 28;
    // No skin measure is larger (or a negative margin deeper) than this; larger numbers are held
    // to it, so that sums of them stay well inside int.
    constexpr int kMaxExtent = 1 << 16;
    constexpr int64_t kMaxCoordinate = int64_t {1} << 29;

    // Every negative size becomes -1, while 0 stays a real size. 70000 is held to 65536.
    int HeldSize(int v)
    {
        return v < 0 ? -1 : std::min(v, kMaxExtent);
    }
    int Held(int v)
    {
        return std::clamp(v, -kMaxExtent, kMaxExtent);
    }
    // Clamps in 64 bits before narrowing; two such coordinates can still be added within int.
    int Coordinate(int64_t v)
    {
        return static_cast<int>(std::clamp(v, -kMaxCoordinate, kMaxCoordinate));
    }
    void HoldMargins(LayoutMargins& m)
    {
        m = {Held(m.left), Held(m.top), Held(m.right), Held(m.bottom)};
    }

    // The node's numbers held to what a skin can mean, before anything is added up.
    void HoldNumbers(LayoutNode& n)
    {
        n.fixedWidth = HeldSize(n.fixedWidth);
        n.fixedHeight = HeldSize(n.fixedHeight);
        n.minWidth = HeldSize(n.minWidth);
        n.minHeight = HeldSize(n.minHeight);
        n.maxWidth = HeldSize(n.maxWidth);
        n.maxHeight = HeldSize(n.maxHeight);
        HoldMargins(n.padding);
        HoldMargins(n.inset);
        n.childPadding = Held(n.childPadding);
        n.floatPos = {Held(n.floatPos.left), Held(n.floatPos.top), Held(n.floatPos.right), Held(n.floatPos.bottom)};
    }

    int Along(bool vertical, int forWidth, int forHeight)
    {
        return vertical ? forHeight : forWidth;
    }

    // Shares space among the flexible claims in equal parts, each kept within its limits: a trial
    // split; claims below their minimum or above their maximum are settled at that limit and the rest
    // is split again. The parts carry their rounding on to the next part (fixed point, 1/256 pixel),
    // so that they add up to the space exactly.
    void ShareSpace(std::vector<Claim>& claims, int64_t space)
    {
        int open = 0;
        for (const Claim& c : claims)
            if (!c.done)
                ++open;
        // A round that does not return settles at least one claim, so as many rounds as there are
        // claims are enough. The test of open also guards the division below.
        for (size_t round = 0; open > 0 && round <= claims.size(); ++round) {
            int surplus = 0;
            int deficit = 0;
            const int64_t share = (std::max<int64_t>(space, 0) * 256) / open;
            int64_t carried = 0;
            for (Claim& c : claims) {
                if (c.done)
                    continue;
                // With space 100 and three claims, share is 8533. The first gets 33 and carries
                // 85, the second gets 34 and carries -86, the third gets 33: together 100.
                carried += share;
                const int w = static_cast<int>((carried % 256 < 128) ? carried / 256 : carried / 256 + 1);
                carried -= static_cast<int64_t>(w) * 256;
                c.size = w;
                if (w < c.outerMin)
                    deficit += c.outerMin - w;
                else if (w > c.outerMax)
                    surplus += w - c.outerMax;
            }
            if (surplus == deficit)
                return;
            // Only the side that is further off is settled in a round, because that changes the
            // share of the others. With space 300, A at least 200, B at most 80 and C free, the
            // trial gives 100 each: deficit 100, surplus 20. A is settled at 200, and the next
            // round gives B and C 50 each, so B never needs its maximum.
            if (deficit > 0 && surplus <= deficit) {
                for (Claim& c : claims) {
                    if (!c.done && c.size < c.outerMin) {
                        c.size = c.outerMin;
                        c.done = true;
                        space -= c.size;
                        --open;
                    }
                }
            }
            if (surplus > 0 && surplus >= deficit) {
                for (Claim& c : claims) {
                    if (!c.done && c.size > c.outerMax) {
                        c.size = c.outerMax;
                        c.done = true;
                        space -= c.size;
                        --open;
                    }
                }
            }
        }
    }

    // Collapses a hidden node and everything below it to an empty rectangle at one point, so that
    // no position from an earlier layout remains.
    void HideTree(LayoutNode& node, const LayoutRect& at)
    {
        node.pos = {at.left, at.top, at.left, at.top};
        for (LayoutNode& child : node.children)
            HideTree(child, at);
    }

    int Limit(int value, int fallback)
    {
        return value >= 0 ? value : fallback;
    }

    // The rectangle of an item across the direction (or both ways in a stack): the area minus the
    // item's padding, or its fixed size from the start edge.
    void PlaceAcross(const LayoutNode& item, const LayoutRect& area, bool vertical, LayoutRect& out)
    {
        // Sets only the two edges across the direction: left and right for a vertical layout, top
        // and bottom for a horizontal one. The caller fills in the others.
        if (vertical) {
            out.left = area.left + item.padding.left;
            const int avail = std::max(0, area.Width() - item.padding.left - item.padding.right);
            // A fixed size ignores the limits and the room available, so it may reach past the
            // area. For a flexible one the minimum beats a smaller maximum: minimum 50 with
            // maximum 30 gives 50. Raising the upper bound this way also keeps std::clamp valid,
            // which needs its bounds in order.
            int w = item.fixedWidth >= 0 ? item.fixedWidth : avail;
            if (item.fixedWidth < 0)
                w = std::clamp(w, Limit(item.minWidth, 0),
                               std::max(Limit(item.minWidth, 0), Limit(item.maxWidth, kNoLimit)));
            out.right = out.left + w;
        } else {
            out.top = area.top + item.padding.top;
            const int avail = std::max(0, area.Height() - item.padding.top - item.padding.bottom);
            int h = item.fixedHeight >= 0 ? item.fixedHeight : avail;
            if (item.fixedHeight < 0)
                h = std::clamp(h, Limit(item.minHeight, 0),
                               std::max(Limit(item.minHeight, 0), Limit(item.maxHeight, kNoLimit)));
            out.bottom = out.top + h;
        }
    }

    void PlaceStackItem(LayoutNode& item, const LayoutRect& area)
    {
        LayoutRect r;
        // One call per direction, so that all four edges are set before the item lays out its own
        // children.
        PlaceAcross(item, area, true, r);
        PlaceAcross(item, area, false, r);
        PlaceLayout(item, r);
    }

    void PlaceBox(LayoutNode& node, const LayoutRect& area, bool vertical)
    {
        std::vector<Claim> claims;
        for (LayoutNode& child : node.children) {
            // Hidden and floating children take neither space nor a gap here; PlaceLayout has
            // dealt with them before calling.
            if (!child.visible || child.floating)
                continue;
            Claim c;
            c.node = &child;
            c.padding = vertical ? child.padding.top + child.padding.bottom : child.padding.left + child.padding.right;
            const int fixed = Along(vertical, child.fixedWidth, child.fixedHeight);
            if (fixed >= 0) {
                c.fixed = true;
                c.done = true;
                c.size = fixed + c.padding;
            } else {
                const int lo = Limit(Along(vertical, child.minWidth, child.minHeight), 0);
                const int hi = std::max(lo, Limit(Along(vertical, child.maxWidth, child.maxHeight), kNoLimit));
                c.outerMin = lo + c.padding;
                // No limit stays exactly kNoLimit, whatever the padding.
                c.outerMax = hi >= kNoLimit ? kNoLimit : hi + c.padding;
            }
            claims.push_back(c);
        }
        const int total = vertical ? area.Height() : area.Width();
        // Gaps lie only between items: a width of 300 with childPadding 10 and three items leaves
        // 280. The inner max keeps an empty box from counting -1 gaps.
        int64_t space
            = total - int64_t {node.childPadding} * std::max<int64_t>(0, static_cast<int64_t>(claims.size()) - 1);
        for (const Claim& c : claims)
            if (c.fixed)
                space -= c.size;
        int64_t flexibleMin = 0;
        for (const Claim& c : claims)
            if (!c.fixed)
                flexibleMin += c.outerMin;
        // Claims given their minimum here are not marked done, so the spreading of leftover space
        // further down does not apply to them.
        if (space <= flexibleMin) {
            // Too small for everything: every item at its smallest; what does not fit overflows.
            for (Claim& c : claims)
                if (!c.fixed)
                    c.size = c.outerMin;
        } else {
            ShareSpace(claims, space);
        }
        // When no item can take more (all fixed, or at their maximum), what is left is spread
        // evenly before, between and after the items.
        int extra = 0;
        const bool anyOpen = std::any_of(claims.begin(), claims.end(), [](const Claim& c) { return !c.done; });
        if (!anyOpen && !claims.empty()) {
            int64_t used = 0;
            for (const Claim& c : claims)
                if (!c.fixed)
                    used += c.size;
            // The fixed sizes and gaps are already taken off space, so used counts flexible items
            // alone. Two fixed items of 100 in a width of 300 without gaps leave 100; divided by
            // three that makes extra 33, and the items start at 33 and 166.
            const int64_t left = space - used;
            if (left > 0)
                extra
                    = static_cast<int>(std::min<int64_t>(left / (static_cast<int64_t>(claims.size()) + 1), kMaxExtent));
        }
        // Runs in 64 bits, since many overflowing items can add up beyond int; Coordinate narrows
        // the edges.
        int64_t at = int64_t {vertical ? area.top : area.left} + extra;
        for (Claim& c : claims) {
            LayoutNode& item = *c.node;
            LayoutRect r;
            const int before = vertical ? item.padding.top : item.padding.left;
            // Takes the padding off again to get the item's own size, which is never below 0.
            const int inner = std::max(0, c.size - c.padding);
            if (vertical) {
                r.top = Coordinate(at + before);
                r.bottom = Coordinate(int64_t {r.top} + inner);
            } else {
                r.left = Coordinate(at + before);
                r.right = Coordinate(int64_t {r.left} + inner);
            }
            PlaceAcross(item, area, vertical, r);
            PlaceLayout(item, r);
            at += int64_t {c.size} + node.childPadding + extra;
        }
    }

} // namespace

void PlaceLayout(LayoutNode& node, const LayoutRect& rect)
{
    HoldNumbers(node);
    // The children's sizes and padding are read below, before their own PlaceLayout call would
    // clamp them. Clamping twice changes nothing.
    for (LayoutNode& child : node.children)
        HoldNumbers(child);
    node.pos = rect;
    LayoutRect area {rect.left + node.inset.left, rect.top + node.inset.top, rect.right - node.inset.right,
                     rect.bottom - node.inset.bottom};
    // Insets wider than the node give an empty area instead of a negative width: 0 to 10 with 8 on
    // both sides gives left 8 and right 2, which is raised to 8.
    area.right = std::max(area.left, area.right);
    area.bottom = std::max(area.top, area.bottom);
    // Runs for every kind, even a leaf. A floating child is placed from the node's outer corner,
    // not from the inset area, and its size comes from floatPos alone. Being hidden takes
    // precedence over floating.
    for (LayoutNode& child : node.children) {
        if (!child.visible)
            HideTree(child, {rect.left, rect.top, rect.left, rect.top});
        else if (child.floating)
            PlaceLayout(child,
                        {rect.left + child.floatPos.left, rect.top + child.floatPos.top,
                         rect.left + child.floatPos.right, rect.top + child.floatPos.bottom});
    }
    switch (node.kind) {
    case LayoutKind::kLeaf:
        return;
    case LayoutKind::kStack:
        for (LayoutNode& child : node.children)
            if (child.visible && !child.floating)
                PlaceStackItem(child, area);
        return;
    case LayoutKind::kVertical:
        PlaceBox(node, area, true);
        return;
    case LayoutKind::kHorizontal:
        PlaceBox(node, area, false);
        return;
    }
}

void PlaceWindowLayout(LayoutNode& root, int width, int height)
{
    if (!root.visible) {
        HideTree(root, {});
        return;
    }
    // PlaceStackItem reads the root's padding and sizes before PlaceLayout gets to clamp them, so
    // it has to happen here.
    HoldNumbers(root);
    // The root is treated as an item in a stack that fills the window, so its own padding, fixed
    // size and limits apply. A negative window size counts as 0.
    PlaceStackItem(root, {0, 0, std::clamp(width, 0, kMaxExtent), std::clamp(height, 0, kMaxExtent)});
}

} // namespace toolkit
