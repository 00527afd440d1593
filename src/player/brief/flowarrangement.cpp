/*
 * Places the items in one pass, keeping a cursor and the tallest height of the current row.
 */
#include "player/brief/flowarrangement.h"

#include <algorithm>

namespace quillora {

FlowArrangement arrangeFlow(const std::vector<QSizeF> &sizes, double maxWidth, double spacing)
{
    FlowArrangement arrangement;
    arrangement.positions.reserve(sizes.size());
    double x = 0;
    double y = 0;
    double rowHeight = 0;
    double maxX = 0;
    for (const QSizeF &size : sizes) {
        // With three items 40 wide, spacing 10 and a limit of 100, the third would run from 100 to
        // 140, so it starts a new row.
        if (x > 0 && x + size.width() > maxWidth) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        arrangement.positions.emplace_back(x, y);
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
        maxX = std::max(maxX, x);
    }
    arrangement.size = QSizeF(maxX, y + rowHeight);
    return arrangement;
}

} // namespace quillora
