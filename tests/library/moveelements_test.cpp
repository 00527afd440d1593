/*
 * Table-driven checks that moving rows inside a list gives the expected order. Each case pairs
 * source rows with a target row, and one test body runs the move on the same five letters and
 * compares the whole result.
 */
#include "library/moveelements.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quillora {
namespace {

using Letters = std::vector<std::string>;

struct MoveCase {
    const char *name;
    std::vector<int> from;
    int to;
    Letters expected;
};

void PrintTo(const MoveCase &c, std::ostream *out) { *out << c.name; }

// The list is a b c d e; `to` counts rows before the move.
class MoveElementsTest : public testing::TestWithParam<MoveCase> {};

TEST_P(MoveElementsTest, MovedRowsLandBeforeTheTargetInTheirOldOrder)
{
    const Letters list{"a", "b", "c", "d", "e"};
    EXPECT_EQ(moveElements(list, GetParam().from, GetParam().to), GetParam().expected);
}

// SeveralApart moves rows 3 and 0 to 2: both land in front of c, which was row 2 before the move,
// and a stays ahead of d although 3 is listed first, giving b a d c e.
INSTANTIATE_TEST_SUITE_P(
    Moves, MoveElementsTest,
    testing::Values(MoveCase{"Forwards", {1}, 4, {"a", "c", "d", "b", "e"}},
                    MoveCase{"Backwards", {3}, 1, {"a", "d", "b", "c", "e"}},
                    MoveCase{"ToTheEnd", {0}, 5, {"b", "c", "d", "e", "a"}},
                    MoveCase{"ToTheStart", {4}, 0, {"e", "a", "b", "c", "d"}},
                    MoveCase{"SeveralApart", {3, 0}, 2, {"b", "a", "d", "c", "e"}},
                    MoveCase{"SeveralApartToTheEnd", {1, 3}, 5, {"a", "c", "e", "b", "d"}},
                    MoveCase{"OntoItself", {2}, 2, {"a", "b", "c", "d", "e"}},
                    MoveCase{"JustBelowItself", {2}, 3, {"a", "b", "c", "d", "e"}},
                    MoveCase{"OutOfRangeIgnored", {7, -1}, 9, {"a", "b", "c", "d", "e"}}),
    [](const testing::TestParamInfo<MoveCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace quillora
