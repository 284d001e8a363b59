#pragma once

#include <cstdint>

// Where the grid points of a plotted run stand on a pane, so that a place
// on the pane can name its grid point.

// What the plot step needs to place the points of a run.
struct PlottedGrid
{
    double X0 = 0;
    double X1 = 0;
    double Dx = 0;
    std::int32_t NGrid = 0;
};

// The column of grid point i on a pane `paneWidth` pixels wide, as the plot
// step draws it: ScaleX * (i * Dx) to the nearest integer, with
// ScaleX = (paneWidth + 1) / (X1 - X0) rounded to Double.
int gridColumn(const PlottedGrid &grid, int paneWidth, std::int32_t i);

// The grid point whose column is nearest to `column`: the first point drawn
// in the nearest column that holds points, the left one of two equally near.
// Columns never decrease with i, so bisections find it.
std::int32_t gridPointNearColumn(const PlottedGrid &grid, int paneWidth, int column);

// X of grid point i as the run computes it: i * Dx + X0 rounded to Double.
double gridX(const PlottedGrid &grid, std::int32_t i);
