#include "player/brief/flowarrangement.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace quillora {
namespace {

constexpr double unbounded = std::numeric_limits<double>::infinity();

TEST(FlowArrangement, RowsBreakOnlyBeforeAnItemThatWouldPassTheWidth)
{
    struct Case {
        const char *name;
        std::vector<QSizeF> sizes;
        double maxWidth;
        double spacing;
        std::vector<QPointF> positions;
        QSizeF size;
    };
    const Case cases[] = {
        {"no items", {}, 100, 6, {}, {0, 0}},
        // The width carries the spacing after the last item.
        {"two items in one row", {{40, 20}, {40, 20}}, 200, 6, {{0, 0}, {46, 0}}, {92, 20}},
        {"no width never breaks", {{50, 10}, {60, 12}, {70, 8}}, unbounded, 6, {{0, 0}, {56, 0}, {122, 0}}, {198, 12}},
        {"width 0 puts every item on its own row",
         {{30, 10}, {50, 20}, {40, 5}},
         0,
         6,
         {{0, 0}, {0, 16}, {0, 42}},
         {56, 47}},
        // 50 + 6 + 44 ends exactly on 100 and stays; the next starts a row.
        {"an item ending on the width stays", {{50, 10}, {44, 10}, {10, 10}}, 100, 6, {{0, 0}, {56, 0}, {0, 16}}, {106, 26}},
        // A too-wide item stands alone and overflows; the one after it breaks again.
        {"a too-wide item stands alone",
         {{30, 10}, {150, 20}, {10, 10}},
         100,
         6,
         {{0, 0}, {0, 16}, {0, 42}},
         {156, 52}},
        // Items share their row's top; a row is as tall as its tallest item.
        {"rows are top-aligned and as tall as their tallest",
         {{20, 30}, {20, 10}, {20, 10}},
         50,
         4,
         {{0, 0}, {24, 0}, {0, 34}},
         {48, 44}},
        {"the spacing before an item counts towards the break", {{47, 10}, {47, 10}}, 99, 6, {{0, 0}, {0, 16}}, {53, 26}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FlowArrangement arranged = arrangeFlow(c.sizes, c.maxWidth, c.spacing);
        EXPECT_EQ(arranged.positions, c.positions);
        EXPECT_EQ(arranged.size, c.size);
    }
}

} // namespace
} // namespace quillora
