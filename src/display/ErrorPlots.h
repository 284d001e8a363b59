#pragma once

#include <string>

#include "compute/DifferenceRun.h"
#include "platform/PlotCanvas.h"

// How the plot step draws: the "Log scale" and "Lines" check boxes.
struct PlotOptions
{
    bool logScale = false;
    bool lines = true;
};

// The eight axis-label texts: each plot's extremes (left of its top and
// bottom edges) and its x range (under its left and right edges).
struct AxisLabels
{
    std::string D1max, D1min, D1xmin, D1xmax;
    std::string D2max, D2min, D2xmin, D2xmax;
};

// The captions of the two plots: the errors of f' and of f''.
inline constexpr const char *kPlot1Caption = "|f'-g1|";
inline constexpr const char *kPlot2Caption = "|f''-g2|";

// The labels as the reset leaves them: ten blanks for the extremes, three for
// the x range.
AxisLabels blankAxisLabels();

// Pixels per unit of x on a pane `width` pixels wide: (width + 1) / |x1 - x0|
// in extended precision, rounded to Double. Equal ends are a division by
// zero, a scale beyond the Double range an overflow.
double horizontalScale(int width, double x0, double x1);

// The column at which the plot draws a point `offset` right of X0 (the
// offset i * Dx as the plot step stores it): the product rounded from
// extended precision to the nearest integer, a tie to the even one.
int plotColumn(double scaleX, double offset);

// The reset of a pane: both pens black, the pane framed in black on white.
void resetPane(PlotCanvas &pane);

// The plot step of a run: Diff1 in red on pane1 and Diff2 in blue on pane2
// against the offset from X0, as lines or single pixels, on a linear or
// negative log10 scale (the arrays are replaced by their -log10 then);
// returns the eight label texts. run.X ends as the offset of the last point.
// Every failure (EZeroDivide, EOverflow, EInvalidOp) arises before anything
// is drawn.
AxisLabels plotErrors(RunVariables &run, PlotCanvas &pane1, PlotCanvas &pane2,
                      const PlotOptions &options, char separator);
