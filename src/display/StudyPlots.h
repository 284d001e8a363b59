#pragma once

#include <QImage>
#include <QSize>
#include <optional>
#include <string>
#include <vector>

#include "display/StudyFigure.h"
#include "experiments/NoiseEstimate.h"
#include "experiments/Study.h"
#include "experiments/StudyChoice.h"

// The error study's two plots as data: what the user chose, the curves it
// gives (over h at x, and along x at h), and the figures drawn from them,
// with their legend names, marks, read-out, description and CSV text. The
// window and the batch command's --plot draw the same figures from here.

// The experiments of a choice with their legend names ("central, x87") and
// styles: the colour follows the formula's row, the dash the precision, so a
// curve keeps its look when others are switched on or off; with one formula
// in several precisions the colour follows the precision's row.
// Every experiment's function draws the choice's seed (withSeed), for the
// window, its kept sets and the batch alike.
struct StudyExperiments
{
    std::vector<Experiment> experiments;
    // The formula's and the precision's part of each name ("f′ central",
    // "binary64").
    std::vector<std::pair<std::string, std::string>> parts;
    std::vector<std::string> names;
    // The names of the data's columns: "central/binary64".
    std::vector<std::string> columns;
    std::vector<CurveStyle> styles;
};

StudyExperiments studyExperiments(const TestFunction &function, const StudyChoice &choice);

// The curve the step selectors are judged on: the one named `judged` (its
// legend name, or its column's name "central/binary64": the first such); else
// (empty or no longer computed) the first in binary64, else the first in
// the highest precision below binary128, else the first; -1 when none.
int judgedCurve(const StudyExperiments &chosen, const std::string &judged);

// The computed study: the curves over h at x, their figures and models, and
// the curves along x at alongH.
struct StudyCurves
{
    StudyChoice choice;
    std::string caption; // the function's
    StudyExperiments chosen;
    std::vector<StudyCurve> overH;
    std::vector<CurveFigures> figures;
    std::vector<ModelTerms> models;
    std::vector<StudyCurve> along;
    // The noise of f at x in each curve's precision (Moré and Wild's
    // estimate).
    std::vector<NoiseEstimate> noise;
};

// The curves are computed on up to `threads` threads, one curve at a time
// each (the same curves as on one). When `cancel` becomes true the work
// stops soon and the curves are incomplete: the caller drops them.
StudyCurves computeStudy(const TestFunction &function, const StudyChoice &choice,
                         const std::atomic<bool> *cancel = nullptr, unsigned threads = 1);

// A kept set of curves, drawn faded behind the present ones.
struct KeptCurves
{
    StudyCurves curves;
};

// What differs between a kept choice and the present one, as the kept
// curves' legend prefix: "exp x", "x = 1", "binary32"; "kept 2" when
// nothing does.
std::string keptName(const StudyChoice &kept, const StudyChoice &now, int number, char separator);

// The figure of errors against h at x: the present curves, the kept ones
// faded, grey models when chosen, each curve's robust best h (dot) and the
// model optimum (diamond), the slope and best h in the legend, and the
// Mesh field's h as a dashed line.
Figure studyHFigure(const StudyCurves &now, const std::vector<KeptCurves> &kept,
                    std::optional<double> meshH, char separator);

// The figure of errors along x at h over [x0, x1], the present x dashed.
Figure studyXFigure(const StudyCurves &now, const std::vector<KeptCurves> &kept, char separator);

// The figure as an image of size * ratio device pixels, shown at `ratio`.
QImage studyImage(const Figure &figure, QSize size, qreal ratio);

// The read-out at point `index` of the figure's first curve: its x or h and
// each curve's error there: "h = 1.2E-5: central, x87 3.4E-11; ...".
// A failed point says why: "central, binary64 failed (f overflows)".
std::string studyReadout(const Figure &figure, int index, char separator);

// Which point of the figure's first curve lies nearest to a value across.
int nearestPointIndex(const Figure &figure, double value);

// What a screen reader hears of a figure: each curve's name (with best h
// and slope where the legend has them) and the ranges of both axes.
std::string studyDescription(const Figure &figure, char separator);

// The curves as CSV: the values across, then one column per measured curve
// (models left out), 17 significant digits, an empty cell where a point
// failed.
std::string studyCsv(const Figure &figure);
