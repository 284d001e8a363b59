#include "display/GridColumns.h"

#include "display/ErrorPlots.h"
#include "platform/FloatChecks.h"

int gridColumn(const PlottedGrid &grid, int paneWidth, std::int32_t i)
{
    return plotColumn(horizontalScale(paneWidth, grid.X0, grid.X1), gridOffset(i, grid.Dx));
}

namespace {
// The first grid point whose column is at or right of `column`; NGrid + 1
// when there is none.
std::int32_t firstAtOrRight(const PlottedGrid &grid, int paneWidth, int column)
{
    std::int32_t low = 0, high = grid.NGrid + 1;
    while (low < high) {
        const std::int32_t middle = low + (high - low) / 2;
        if (gridColumn(grid, paneWidth, middle) < column)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}
} // namespace

std::int32_t gridPointNearColumn(const PlottedGrid &grid, int paneWidth, int column)
{
    const std::int32_t right = firstAtOrRight(grid, paneWidth, column);
    if (right == 0)
        return 0;
    // The nearest column on the left, and the first point drawn in it.
    const int leftColumn = gridColumn(grid, paneWidth, right - 1);
    if (right <= grid.NGrid && gridColumn(grid, paneWidth, right) - column < column - leftColumn)
        return right;
    return firstAtOrRight(grid, paneWidth, leftColumn);
}

double gridX(const PlottedGrid &grid, std::int32_t i)
{
    return gridPointX(grid.X0, grid.Dx, i);
}
