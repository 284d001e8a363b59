#include "batch/StudyRun.h"

#include <QSize>
#include <QSizeF>
#include <QString>
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "batch/BatchRun.h"
#include "batch/LongRun.h"
#include "batch/NoiseBatch.h"
#include "batch/NumberColumns.h"
#include "batch/OptionNumbers.h"
#include "batch/SelectorBatch.h"
#include "batch/TableNames.h"
#include "compute/DifferenceRun.h"
#include "compute/Sweep.h"
#include "display/MeshText.h"
#include "display/PaneFiles.h"
#include "display/PdfDocument.h"
#include "display/SelectorPlot.h"
#include "display/StudyFigure.h"
#include "display/StudyFigurePdf.h"
#include "display/StudyFigureSvg.h"
#include "display/StudyPlots.h"
#include "experiments/Study.h"
#include "experiments/StudyFile.h"
#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"
#include "platform/FloatChecks.h"
#include "platform/NumberText.h"
#include "platform/TextFile.h"
#include "platform/WriteError.h"

namespace {
// The figure's size unless --size gives one: room for a legend of many
// curves beside the plot.
constexpr int kFigureWidth = 960, kFigureHeight = 600;
// A PDF's page is the picture's pixels at a screen's resolution, so that
// its texts are the points they are on the screen (12 pixels, 9 points).
constexpr int kPictureDpi = 96;

std::vector<std::string> splitList(const std::string &list)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        names.push_back(list.substr(start, comma - start));
        if (comma == std::string::npos)
            return names;
        start = comma + 1;
    }
}

// The study the options choose, assembled as the error study window
// assembles its own: experiments, legend names, styles and the columns'
// names (FORMULA/PRECISION).
struct Study
{
    StudyChoice choice;
    StudyExperiments chosen;
    std::vector<Experiment> experiments;
    std::vector<std::string> names; // the columns': FORMULA/PRECISION
    int derivative = 1;
    std::string caption; // the function's
};

// The expression as a message quotes it: whole when it is short printable
// ASCII, else by its length alone, so that a pasted megabyte or an
// invisible or invalid byte never reaches the terminal (the parser's message
// names the position and the character).
std::string quotedExpression(const std::string &text)
{
    constexpr std::size_t kLongest = 80;
    const bool printable =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    if (printable && text.size() <= kLongest)
        return "'" + text + "'";
    return "of " + std::to_string(text.size()) + " bytes";
}

Study chooseExperiments(const StudyOptions &options)
{
    const ChosenNames names = chosenNames(options);
    Study study;
    study.derivative = names.derivative;
    study.caption = names.function.caption();
    StudyChoice &choice = study.choice;
    choice.function = options.function.value_or(std::string(kDefaultFunction));
    choice.derivatives = {names.derivative};
    choice.relative = options.relative;
    choice.seed = studySeed(options);
    choice.precisions = names.precisions;
    choice.formulas.clear();
    for (const Formula *formula : names.formulas)
        choice.formulas.push_back(formula->id);
    // Typed stencils (--stencil) add their curves after the rows', each in
    // every precision; one that cannot give the derivative is refused.
    for (const std::string &typed : options.stencils)
        if (const auto formula = typedStencil(typed, names.derivative); !formula)
            throw BadOption{"option '--stencil' " + quotedExpression(typed) + ": " +
                            formula.error()};
    choice.stencils = options.stencils;
    study.chosen = studyExperiments(names.function, choice);
    study.experiments = study.chosen.experiments;
    study.names = study.chosen.columns;
    return study;
}

// The significant digits of each curve's errors: its precision's.
std::vector<int> errorDigits(const std::vector<Experiment> &experiments)
{
    std::vector<int> digits;
    for (const Experiment &experiment : experiments)
        digits.push_back(precisionInfo(experiment.precision).valueDigits);
    return digits;
}

void appendValue(std::string &out, const CurvePoint &point, int digits)
{
    char text[kWideTextSize];
    out += '\t';
    if (point.failed)
        out += "fail";
    else
        out.append(text, writeWide(text, point.error, digits));
}

void appendOptional(std::string &out, std::optional<double> value)
{
    char text[32];
    out += '\t';
    if (value)
        out.append(text, writeNumber(text, *value));
    else
        out += "none";
}

// One line per h or x: its value, then each curve's error with its
// precision's digits.
template <typename Curve>
void writeRows(OutputFile &out, const std::vector<Curve> &curves, const std::vector<int> &digits)
{
    std::string &text = out.buffer();
    const std::size_t rows = curves.empty() ? 0 : curves.front().points.size();
    for (std::size_t k = 0; k < rows; ++k) {
        char value[32];
        text.append(value, writeNumber(value, curves.front().points[k].at));
        for (std::size_t c = 0; c < curves.size(); ++c)
            appendValue(text, curves[c].points[k], digits[c]);
        text += '\n';
        out.written();
    }
}

void writeHeader(OutputFile &out, const Study &study, const char *across)
{
    std::string &text = out.buffer();
    text += across;
    for (const std::string &name : study.names)
        text += '\t' + name;
    text += '\n';
}

// The failures of each curve by reason, as the points come.
class FailureLines
{
  public:
    explicit FailureLines(std::size_t curves) : m_tallies(curves) {}

    void add(std::size_t curve, bool failed, FailureReason reason)
    {
        if (failed)
            m_tallies[curve].add(reason);
    }
    void add(const std::vector<StudyCurve> &curves)
    {
        for (std::size_t c = 0; c < curves.size(); ++c)
            for (const CurvePoint &point : curves[c].points)
                add(c, point.failed, point.reason);
    }

    // One line per curve with failures on `err`, "central/binary64: 12 of
    // 400 widths failed: x + h rounds to x" (`across` "widths" or "points").
    // Where no curve computed a value, a last line says so and the run
    // ends with kExitError; else kExitDone.
    int report(int err, const Study &study, std::int64_t points, const char *across) const
    {
        bool anyValue = false;
        for (std::size_t c = 0; c < m_tallies.size(); ++c) {
            const FailureTally &tally = m_tallies[c];
            anyValue = anyValue || tally.failures < points;
            if (tally.failures == 0)
                continue;
            writeQuietly(err, study.names[c] + ": " + std::to_string(tally.failures) + " of " +
                                  std::to_string(points) + ' ' + across + " failed: " +
                                  std::string(failureReasonText(tally.mostCommon())) + '\n');
        }
        if (anyValue || m_tallies.empty())
            return kExitDone;
        writeQuietly(err, "slopewise-batch: no curve computed any value\n");
        return kExitError;
    }

  private:
    std::vector<FailureTally> m_tallies;
};

void writeSummary(OutputFile &out, const Study &study, double x,
                  const std::vector<StudyCurve> &curves)
{
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const CurveFigures figures = curveFigures(study.experiments[c], x, curves[c]);
        std::string line = study.names[c];
        const bool best = figures.best.index >= 0;
        appendOptional(line, best ? std::optional(figures.best.h) : std::nullopt);
        // The best error: 17 digits of the wide median, which may lie
        // beyond the Double range.
        line += '\t' + (best ? wideText(figures.best.median, 17) : std::string("none"));
        appendOptional(line, figures.modelH);
        // The model error: 17 digits, beyond the Double range too.
        line +=
            '\t' + (figures.modelError ? wideText(*figures.modelError, 17) : std::string("none"));
        appendOptional(line, figures.slope ? std::optional(figures.slope->slope) : std::nullopt);
        // best_at_edge: the best h lies within 0.1 decade of the range's end.
        line += best ? (figures.best.atRangeEnd ? "\tyes" : "\tno") : "\tnone";
        // failures: the widths where the curve failed.
        line += '\t' + std::to_string(curves[c].failures);
        out.write(line + '\n');
    }
}

void writeFigure(const BatchOptions &options, Figure figure);

// Where a figure looks: x over h; [x0, x1] at h along x.
struct PlotPlace
{
    double x = NAN, x0 = 0, x1 = 0, h = 0;
};

// The window's figures of the study: over h its h plot (the curves with
// the grey models, the best h and model optimum marked, slopes in the
// legend and the Mesh line where --mesh gives one), along x its x plot
// (without the window's line at its present x, which the batch has not).
void savePlot(const BatchOptions &options, const Study &study,
              const std::vector<StudyCurve> &curves, bool overH, const PlotPlace &place)
{
    StudyCurves drawn;
    drawn.choice = study.choice;
    drawn.caption = study.caption;
    drawn.chosen = study.chosen;
    Figure figure;
    const char separator = DecimalSeparator();
    if (overH) {
        drawn.choice.x = place.x;
        drawn.overH = curves;
        for (std::size_t c = 0; c < curves.size(); ++c) {
            drawn.noise.push_back(estimateNoise(study.experiments[c], place.x));
            drawn.figures.push_back(
                curveFigures(study.experiments[c], place.x, curves[c], drawn.noise.back()));
            drawn.models.push_back(models(study.experiments[c], place.x));
        }
        std::optional<double> meshH;
        if (options.mesh)
            meshH = meshLineWidth(*options.mesh, separator);
        figure = studyHFigure(drawn, {}, meshH, separator);
    } else {
        drawn.choice.x = NAN;
        drawn.choice.x0 = place.x0;
        drawn.choice.x1 = place.x1;
        drawn.choice.alongH = place.h;
        drawn.along = curves;
        figure = studyXFigure(drawn, {}, separator);
    }
    writeFigure(options, std::move(figure));
}

// The figure as --plot asks for it: its font size and title, PNG, SVG or
// PDF by the file's ending.
void writeFigure(const BatchOptions &options, Figure figure)
{
    if (options.fontSize)
        figure.textScale = figureTextScale(*options.fontSize, kPictureDpi);
    if (options.title)
        figure.title = *options.title;
    const QSize size = options.sizeGiven ? QSize(options.width, options.height)
                                         : QSize(kFigureWidth, kFigureHeight);
    const std::string &name = *options.plot;
    const std::string bytes =
        isPdfName(name) ? figurePdf(figure, pageMillimetres(QSizeF(size), kPictureDpi), kPictureDpi)
        : isSvgName(name) ? figureSvg(figure, size)
                          : pngBytes(figureImage(figure, size));
    checkWrite(replaceFileContents(name, bytes), name);
}

// Each grid point's errors in every experiment, in the order of x, handed
// to `take(i, x, errors)` for the point i.
template <typename Take>
void eachPointAlongX(const std::vector<Experiment> &experiments, const AlongX &grid, Take take)
{
    const double dx = gridStep(grid.x0, grid.x1, grid.n);
    std::vector<PointError> errors(experiments.size());
    for (std::int64_t i = 0; i <= grid.n; ++i) {
        const double x = gridPointX(grid.x0, dx, std::int32_t(i));
        for (std::size_t e = 0; e < experiments.size(); ++e)
            errors[e] = pointError(experiments[e], x, grid.h);
        take(i, x, errors);
    }
}

int study(const BatchOptions &options, OutputFile &out, int err)
{
    const StudyOptions &s = options.study;
    const Study chosen = chooseExperiments(s);
    if (!s.alongX) {
        const SweepPlace place = sweepPlace(options);
        const double x = place.x;
        if (s.noiseEstimate) {
            writeNoiseAt(out, chosen.experiments, x);
            out.flush();
            return kExitDone;
        }
        // The curves, and the figure's copy of them.
        checkMemoryRoom(std::uint64_t(place.widths.size()) * chosen.experiments.size() * 2 *
                        sizeof(CurvePoint));
        const std::vector<StudyCurve> curves = sweepOverH(chosen.experiments, x, place.widths);
        if (s.summary)
            writeSummary(out, chosen, x, curves);
        else {
            writeHeader(out, chosen, "h");
            writeRows(out, curves, errorDigits(chosen.experiments));
        }
        out.flush();
        if (options.plot)
            savePlot(options, chosen, curves, true, {x, 0, 0, 0});
        FailureLines failures(curves.size());
        failures.add(curves);
        return failures.report(err, chosen, std::int64_t(place.widths.size()), "widths");
    }
    const AlongX grid = alongXOptions(s);
    if (s.selectors) {
        // With --plot the window's "Chosen h along x" figure.
        const auto plot = [&](std::vector<SelectorPoint> points, std::vector<SelectorSummary> table,
                              std::vector<const StepSelector *> selectors) {
            const SelectorCurves curves{chosen.caption, chosen.chosen.names.front(),
                                        std::move(selectors), std::move(points), std::move(table)};
            writeFigure(options, selectorFigure(curves, DecimalSeparator()));
        };
        const auto status =
            writeSelectorStudy(chosen.experiments, grid.x0, grid.x1, grid.n, *s.selectors,
                               s.summary, out, err, options.plot ? std::function(plot) : nullptr);
        if (!status)
            throw BadOption{status.error()};
        return *status;
    }
    if (!options.plot) {
        // Row by row: the memory does not grow with N.
        std::optional<NoiseColumns> noise;
        if (s.noiseEstimate)
            noise.emplace(chosen.experiments);
        FailureLines failures(chosen.experiments.size());
        writeHeader(out, chosen, "x");
        if (noise) {
            std::string &header = out.buffer();
            header.pop_back();
            noise->appendHeader(header);
            header += '\n';
        }
        const std::vector<int> digits = errorDigits(chosen.experiments);
        eachPointAlongX(chosen.experiments, grid,
                        [&](std::int64_t, double at, const std::vector<PointError> &errors) {
                            std::string &text = out.buffer();
                            char value[32];
                            text.append(value, writeNumber(value, at));
                            for (std::size_t e = 0; e < errors.size(); ++e) {
                                const PointError &point = errors[e];
                                appendValue(text, {at, point.error, point.failed}, digits[e]);
                                failures.add(e, point.failed, point.reason);
                            }
                            if (noise)
                                noise->appendRow(text, at);
                            text += '\n';
                            out.written();
                        });
        out.flush();
        if (noise)
            noise->reportFailures(err, grid.n + 1);
        return failures.report(err, chosen, std::int64_t(grid.n) + 1, "points");
    }
    // The figure needs every point, and draws a copy of them: their memory
    // is checked first.
    const std::uint64_t count = std::uint64_t(grid.n) + 1;
    checkMemoryRoom(count * chosen.experiments.size() * 2 * sizeof(CurvePoint));
    std::vector<StudyCurve> curves(chosen.experiments.size());
    for (StudyCurve &curve : curves)
        curve.points.reserve(count);
    Progress progress(err, std::int64_t(count));
    eachPointAlongX(chosen.experiments, grid,
                    [&](std::int64_t i, double at, const std::vector<PointError> &errors) {
                        for (std::size_t e = 0; e < errors.size(); ++e) {
                            curves[e].points.push_back(
                                {at, errors[e].error, errors[e].failed, errors[e].reason});
                            curves[e].failures += errors[e].failed;
                        }
                        progress.at(i + 1);
                    });
    writeHeader(out, chosen, "x");
    writeRows(out, curves, errorDigits(chosen.experiments));
    out.flush();
    savePlot(options, chosen, curves, false, {NAN, grid.x0, grid.x1, grid.h});
    FailureLines failures(curves.size());
    failures.add(curves);
    return failures.report(err, chosen, std::int64_t(count), "points");
}

} // namespace

SweepPlace sweepPlace(const BatchOptions &options)
{
    SweepPlace place;
    place.x = optionNumber("--sweep-h", *options.sweepH);
    const std::string fromText = options.hFrom.value_or("1E-16");
    const std::string toText = options.hTo.value_or("1");
    const double from = optionNumber("--h-from", fromText), to = optionNumber("--h-to", toText);
    if (!(from > 0 && from < to))
        throw BadOption{"options '--h-from' and '--h-to' need 0 < A < B, not '" + fromText +
                        "' and '" + toText + "'"};
    place.widths = meshWidths(from, to, options.hPoints.value_or(kSweepPoints));
    return place;
}

std::string studyList()
{
    std::string text = "Functions (or an expression in x):\n";
    for (const FunctionRow &row : functions())
        text += "  " + std::string(row.name) + '\t' + std::string(row.caption) + '\n';
    for (int d = 1; d <= kMaxDerivative; ++d) {
        text += "Formulas for " + std::string(derivativeNames(d).plain) + " (--derivative " +
                std::to_string(d) + "):\n";
        for (const Formula &formula : formulas())
            if (formula.derivative == d)
                text += "  " + std::string(formula.name) + "\torder " +
                        std::to_string(formula.order) + '\t' + std::string(formula.caption) + '\n';
    }
    text += "Precisions:\n";
    for (const PrecisionInfo &row : precisions())
        text += "  " + std::string(row.name) + '\t' + std::string(row.caption) + '\n';
    text += "Step selectors (--selectors, with the paper each follows):\n";
    for (const StepSelector &row : stepSelectors()) {
        text += "  " + std::string(row.name) + '\t' + std::string(row.caption);
        if (!row.paper.empty())
            text += '\t' + std::string(row.paper);
        text += '\n';
    }
    return text;
}

void writeMainWindowSweep(const BatchOptions &options, OutputFile &out, double x,
                          const std::vector<double> &widths, std::optional<double> meshH)
{
    const ModelledSweep sweep = mainWindowSweep(x, widths);
    writeRows(out, sweep.curves, errorDigits(mainWindowExperiments()));
    out.flush();
    if (!options.plot)
        return;
    // The picture is the error study's h plot of the main window's own
    // experiment (sin, central f' and three-point f'' in x87) over the same
    // widths, as the window's pane menu opens it.
    StudyChoice choice;
    choice.x = x;
    choice.hFrom = widths.front();
    choice.hTo = widths.back();
    choice.hPoints = int(widths.size());
    const StudyCurves curves = computeStudy(*TestFunction::parse("sin"), choice);
    writeFigure(options, studyHFigure(curves, {}, meshH, DecimalSeparator()));
}

int runStudy(const BatchOptions &options, OutputFile &out, int err)
{
    if (options.study.list) {
        out.write(studyList());
        out.flush();
        return kExitDone;
    }
    return study(options, out, err);
}

ChosenNames chosenNames(const StudyOptions &options)
{
    const int derivative = studyDerivative(options);
    const std::string functionText = options.function.value_or(std::string(kDefaultFunction));
    const auto function = TestFunction::parse(functionText);
    if (!function)
        throw BadOption{"bad expression " + quotedExpression(functionText) + ": " +
                        function.error().message};
    ChosenNames names{function->withSeed(studySeed(options)), derivative, {}, {}};
    for (const std::string &name :
         splitList(options.precisions.value_or(std::string(kDefaultPrecision)))) {
        const auto precision = precisionByName(name);
        if (!precision)
            throw BadOption{"unknown precision '" + name + "' (known: " + ::precisionNames() + ")"};
        names.precisions.push_back(*precision);
    }
    for (const std::string &name :
         splitList(options.formulas.value_or(std::string(defaultFormula(derivative))))) {
        const Formula *formula = formulaByName(name, derivative);
        if (!formula)
            throw BadOption{"unknown formula '" + name + "' for derivative " +
                            std::to_string(derivative) + " (known: " + ::formulaNames(derivative) +
                            ")"};
        names.formulas.push_back(formula);
    }
    return names;
}

AlongX alongXOptions(const StudyOptions &s)
{
    const std::vector<std::string> &a = *s.alongX;
    AlongX grid;
    grid.x0 = optionNumber("--along-x", a[0], "first value, the starting point");
    grid.x1 = optionNumber("--along-x", a[1], "second value, the final point");
    grid.n = optionCount("--along-x", a[2], "third value, the number of intervals", "N");
    if (!(grid.x0 < grid.x1))
        throw BadOption{"option '--along-x' needs X0 < X1, not '" + a[0] + "' and '" + a[1] + "'"};
    if (s.h) {
        grid.h = optionNumber("--h", *s.h);
        if (!(grid.h > 0))
            throw BadOption{"option '--h' needs H > 0, not '" + *s.h + "'"};
    }
    return grid;
}

void writeStudyFigure(const BatchOptions &options, Figure figure)
{
    writeFigure(options, std::move(figure));
}
