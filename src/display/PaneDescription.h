#pragma once

#include <QString>

#include "display/ErrorPlots.h"

// The texts around one plot pane, as the window shows them.
struct PaneLabels
{
    QString quantity;           // the caption beside the pane: "|f'-g1|"
    QString axis;               // the caption under it: "X"
    QString xMin, xMax;         // the x range under its edges: "0", "10"
    QString valueMin, valueMax; // the extremes beside its bottom and top edges
};

// The pane's accessible name: "|f'-g1|" and "X" give "|f'-g1| against X".
QString paneName(const QString &quantity, const QString &axis);

// What the pane shows, in words a screen reader can say, built from the
// label texts without their blanks:
//   "X from 0 to 10; |f'-g1| from 1.0E-009 to 1.7E-007, linear scale, lines"
// Under the log scale the values are -log10 of the quantity, and the plot
// may be single pixels:
//   "X from 1 to 2; -log10 |f'-g1| from 7.0E+000 to 8.3E+000, log scale, pixels"
// While any of the four range labels is blank (after a reset) there is no
// plot: "The pane is empty".
QString paneDescription(const PaneLabels &labels, const PlotOptions &style);
