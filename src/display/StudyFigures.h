#pragma once

#include <QSize>
#include <string>
#include <vector>

#include "display/SelectorPlot.h"
#include "display/StudyPlots.h"
#include "experiments/StudyFile.h"

// The error study window's three figures, assembled once for the window
// and the batch command alike: errors against h, errors along x, and the
// step selectors judged along x. A study file gives everything they show,
// so the batch draws from a file what the window draws from the same file.

// The plots' sizes in logical pixels.
struct StudyPlotSizes
{
    QSize h{640, 300};
    QSize x{640, 300};
    QSize selectors{640, 300};

    bool operator==(const StudyPlotSizes &) const = default;
};

// What the window shows once a study is computed: the present curves, the
// kept sets' curves (oldest first) and the selectors judged on one curve.
struct ShownStudy
{
    StudyCurves curves;
    std::vector<KeptCurves> kept;
    SelectorCurves selectors;
};

// Appends to the ticked selectors the measured-noise form of each that has
// one ("Also by noise"), in the same order.
void addNoiseForms(std::vector<const StepSelector *> &selectors);

// The study a file holds, computed as the window computes it when it opens
// the file; raises Exception when the file's function is no expression.
ShownStudy computeShownStudy(const StudyFile &study, unsigned threads);

// The legend's width the plot along x and the selectors' plot share, so
// that their plot areas, stacked over the same [x0, x1], line up.
double alongXLegendWidth(const Figure &x, QSizeF xSize, const Figure &selectors,
                         QSizeF selectorsSize);

struct StudyFigures
{
    Figure h, x, selectors;
};

// The three figures as the window draws them: its decimal separator, its
// text scale (the presentation size), the legends along x aligned at
// these sizes.
StudyFigures studyFigures(const ShownStudy &shown, const StudyPlotSizes &sizes, double textScale,
                          char separator);

// A text as one word of a POSIX shell: in single quotes, each ' written
// as '\''; a text of safe characters only (letters, digits, -_./:=,+@%)
// stays as it is.
std::string shellWord(const std::string &text);

// The one slopewise-batch command that writes the study's three figures as
// SVG and their data as CSV, byte for byte as the window's Save Image As and
// Save Data As CSV write them at these sizes: PREFIX-h.svg, PREFIX-h.csv,
// PREFIX-x.svg, PREFIX-x.csv, PREFIX-selectors.svg, PREFIX-selectors.csv.
// The study is part of the command as JSON (its caption left out: no
// figure shows it).
std::string studyCommand(StudyFile study, const StudyPlotSizes &sizes, char separator,
                         const std::string &prefix);

// The three files' ending after the prefix: "-h", "-x", "-selectors".
constexpr const char *kStudyFigureNames[] = {"-h", "-x", "-selectors"};
