#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/StudyOptions.h"
#include "display/StudyFigures.h"
#include "experiments/StudyFile.h"

// What the command line of slopewise-batch asks for. The four texts are the
// parameter fields' texts as typed; a missing one keeps the file's value or
// the window's initial text.
struct BatchOptions
{
    std::optional<std::string> file; // a parameter file to read first
    std::optional<std::string> x0, x1, grid, mesh;
    bool logScale = false; // "Log scale" ticked
    bool pixels = false;   // "Lines" unticked
    bool listing = false;
    bool labels = false;
    std::optional<std::string> csv; // "-" for standard output
    std::optional<std::string> plot1, plot2;
    bool bare = false; // --plot1/--plot2 without the panes' texts around them
    int width = 321;   // each pane's size in pixels, or the --plot picture's
    int height = 185;
    bool sizeGiven = false;
    // The sweep over h at one x instead of the run: the x and the range as
    // field texts, the number of mesh widths, and the picture's file.
    std::optional<std::string> sweepH, hFrom, hTo;
    std::optional<int> hPoints;
    std::optional<std::string> plot;
    // A study figure's font size in points (its labels' size at 96 dpi) and
    // its title in place of the study's own; empty keeps the figure as the
    // window draws it.
    std::optional<double> fontSize;
    std::optional<std::string> title;
    // The studies' options: experiments, --along-x, --summary, --list.
    StudyOptions study;
    // --study FILE: the study file read where the option stands
    // (StudyFileOptions.h); --save-study FILE: where the options' study is
    // written, instead of computing it.
    std::optional<StudyFile> studyFile;
    std::optional<std::string> saveStudy;
    // --window-figures PREFIX: the error study window's three figures of
    // the study file (--study, --study-text or --lesson) as SVG and their
    // data as CSV, PREFIX-h.svg ... PREFIX-selectors.csv, at the plots'
    // sizes of --figure-sizes (h, x, selectors).
    std::optional<std::string> windowFigures;
    std::optional<StudyPlotSizes> figureSizes;
    // --best-h-noise S_FROM:S_TO[:K] and --noise-kind KIND, as typed
    // (NoiseSweepBatch.h).
    std::optional<std::string> bestHNoise, noiseKind;
    // --order-sweep (OrderSweepBatch.h).
    bool orderSweep = false;
    // --separator C: the decimal separator of every number written, '.' or
    // ','; the locale's when not given.
    std::optional<char> separator;
    bool help = false;
    bool version = false;
};

// The options, or what is wrong with the first one that is not understood.
struct ParsedOptions
{
    BatchOptions options;
    std::string error; // empty when all were understood
};

// Reads the arguments after the program's name. An option's value is the
// next argument whatever it holds ("--x0 -5"), or follows "=" ("--x0=-5");
// "--" ends the options. parseOptions({"--grid", "50", "run.dat"}) gives
// grid "50" and file "run.dat". The sweep's options go only with --sweep-h,
// and --sweep-h not with the run's outputs.
ParsedOptions parseOptions(const std::vector<std::string> &args);

// The text of --help.
std::string usageText();
