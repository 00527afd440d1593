#pragma once

#include <QPointF>
#include <QSizeF>

#include <vector>

namespace quillora {

// Where a flow of items goes: each item's top-left corner, in item order, and the
// size they take together.
struct FlowArrangement {
    QSizeF size;
    std::vector<QPointF> positions;
};

// Sets items of these sizes left to right in rows like words in a paragraph,
// `spacing` apart across and down. A row breaks only before an item that does not
// start the row and would pass `maxWidth` (an item ending exactly on it stays), so
// an item wider than `maxWidth` stands alone and overflows. The width counts the
// spacing after the last item of the widest row; the height has none below the
// last row. Infinity for `maxWidth` never breaks.
FlowArrangement arrangeFlow(const std::vector<QSizeF> &sizes, double maxWidth, double spacing);

} // namespace quillora
