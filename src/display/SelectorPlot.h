#pragma once

#include <QColor>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "display/StudyFigure.h"
#include "experiments/SelectorStudy.h"

// The error study's third plot as data: the step selectors judged along x
// for one experiment (experiments/SelectorStudy.h, the study the batch
// command's --selectors runs), the figure of the h each one picks against
// the band of good h, and the texts of its summary table.

struct SelectorCurves
{
    std::string caption;        // the function's: "sin x"
    std::string experimentName; // "f′ central, x87"
    std::vector<const StepSelector *> selectors;
    std::vector<SelectorPoint> points;
    std::vector<SelectorSummary> summary;
};

// The study at the n + 1 grid points of [x0, x1] and its summary.
SelectorCurves computeSelectorCurves(const Experiment &experiment, std::string caption,
                                     std::string experimentName, double x0, double x1, int n,
                                     std::span<const StepSelector *const> selectors);

// A selector's colour in the plot and the table: its row's.
QColor selectorColour(SelectorId id);

// "Chosen h along x": h on a log axis against x, the sweep's best h as a
// thin dark line over a light band (the good h, within kBandFactor of the
// best error), one line per selector in its colour under a short name
// ("fixed", "Curtis-Reid"), its failures as crosses in the strip at the
// bottom; a selector's measured-noise form ("Curtis-Reid (noise)") in its
// colour, dashed. A selector that fails at every point draws nothing and says why
// in the legend ("Gill-Murray-Saunders-Wright: not for this formula").
Figure selectorFigure(const SelectorCurves &curves, char separator);

// The summary table's columns and one row of texts per selector: its
// caption (with the reason when it failed at every point), the median and 90th-percentile ratio of
// its error to the best
// ("1.02", "3.5E+006" from 1E5 on, "–" without a successful point), its
// failures out of the judged points with their most common reason ("3 of
// 201", "12 of 201: f overflows") and its mean evaluations
// of f ("12.4").
constexpr int kSelectorColumns = 5;
// The column of the failures ("12 of 201: f overflows").
constexpr int kSelectorFailuresColumn = 3;
std::array<std::string, kSelectorColumns> selectorTableHeader();
// What each column's figure is, for the header's tooltips.
std::array<std::string, kSelectorColumns> selectorTableHeaderTips();
std::vector<std::array<std::string, kSelectorColumns>>
selectorTableRows(const SelectorCurves &curves, char separator);
