#pragma once

#include "batch/BatchOptions.h"
#include "batch/OutputFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "experiments/Formula.h"
#include "experiments/Precision.h"
#include "experiments/TestFunction.h"

// The batch command's studies: --list, and --sweep-h or --along-x with the
// options that choose the experiments (--function, --derivative, --formula,
// --precision, --relative). Writes a header line ("h" or "x", then one
// column per experiment named FORMULA/PRECISION, formulas outer, precisions
// inner), then one tab-separated line per h or x, each error with its
// precision's significant digits (17 up to x87, extended 21, binary128 36;
// "fail" where a point fails); with --summary one line per curve instead:
// NAME, best h, its error (the median of the robust window), the models' h*
// and error, the fitted slope ("none" where a figure does not exist). With
// --plot FILE the figure of the curves, PNG or SVG by the file's ending.
// An unknown name, a bad expression or a bad option value raises BadOption
// (OptionNumbers.h), which runBatch reports with kExitBadOption; an error
// of the computation, or of writing, raises what the window would show. Along x without --plot the
// rows are written as they are computed; with --plot or a summary the memory for the points is
// checked first ("Out of memory", kExitError) and the progress shown on `err` when it is a
// terminal.
int runStudy(const BatchOptions &options, OutputFile &out, int err);

// Where a sweep over h looks: x and the mesh widths of --sweep-h X,
// --h-from A, --h-to B and --h-points K. Raises BadOption for a value that
// is no number (optionNumber) and for a range other than 0 < A < B.
struct SweepPlace
{
    double x = 0;
    std::vector<double> widths;
};
SweepPlace sweepPlace(const BatchOptions &options);

// Plain --sweep-h (none of the options that choose experiments): the main
// window's sweep at x over the widths, one line h<TAB>err1<TAB>err2 per
// width ("fail" where the run's grid point fails), then with --plot FILE
// the "Error against h" picture (PNG or SVG by the file's ending) with the
// Mesh line at meshH; throws what writing the file throws.
void writeMainWindowSweep(const BatchOptions &options, OutputFile &out, double x,
                          const std::vector<double> &widths, std::optional<double> meshH);

// The figure as --plot asks for it (its font size, title and size), PNG,
// SVG or PDF by the file's ending; raises what writing raises.
void writeStudyFigure(const BatchOptions &options, Figure figure);

// The text of --list: the functions, the formulas of f' and f'', the
// precisions and the step selectors, one per line with their captions (a
// selector's with the paper it follows).
std::string studyList();

// What --function, --derivative, --formula and --precision name (their
// defaults where not given): the function, the derivative, the formulas and
// the precisions in the order given. Raises BadOption for a bad expression
// ("bad expression 'sin(': ...") and an unknown name ("unknown precision
// 'binary99' (known: ...)").
struct ChosenNames
{
    TestFunction function;
    int derivative = 1;
    std::vector<const Formula *> formulas;
    std::vector<Precision> precisions;
};
ChosenNames chosenNames(const StudyOptions &options);

// The grid of --along-x X0 X1 N and its --h H (none with --selectors).
// Raises BadOption for a value that is no number and for X0 >= X1 or H <= 0.
struct AlongX
{
    double x0 = 0, x1 = 0, h = 0;
    std::int32_t n = 0;
};
AlongX alongXOptions(const StudyOptions &s);
