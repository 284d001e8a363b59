#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "compute/Sweep.h"
#include "display/FigureNumber.h"
#include "display/StudyFigure.h"
#include "display/StudyPlots.h"
#include "experiments/Precision.h"

namespace {
StudyChoice smallChoice(std::vector<FormulaId> formulas, std::vector<Precision> precisions)
{
    StudyChoice choice;
    choice.x = 1;
    choice.formulas = std::move(formulas);
    choice.precisions = std::move(precisions);
    choice.derivatives.set(2, false);
    choice.hPoints = 40;
    choice.alongIntervals = 20;
    return choice;
}

// The grey of the grid lines in a picture.
bool gridGrey(QRgb pixel)
{
    return qRed(pixel) == 228 && qGreen(pixel) == 228 && qBlue(pixel) == 228;
}
} // namespace

// The colour tells the precision when one formula is computed in several,
// the formula otherwise; the dash always tells the precision, and the
// legend's parts name each once.
TEST(StudyPlotsLooks, ColourTellsWhatVaries)
{
    const TestFunction sin = *TestFunction::parse("sin");
    const std::vector<Precision> three{Precision::Binary32, Precision::Binary64,
                                       Precision::Binary128};
    const StudyExperiments onePrecisionEach =
        studyExperiments(sin, smallChoice({FormulaId::Central}, three));
    ASSERT_EQ(onePrecisionEach.styles.size(), 3u);
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_EQ(onePrecisionEach.styles[c].colour, precisionInfo(three[c]).colour);
        EXPECT_EQ(onePrecisionEach.styles[c].dash, precisionInfo(three[c]).dash);
        EXPECT_EQ(onePrecisionEach.parts[c].second, precisionInfo(three[c]).name);
    }
    const StudyExperiments twoFormulas = studyExperiments(
        sin, smallChoice({FormulaId::Central, FormulaId::Forward}, {Precision::Binary64}));
    ASSERT_EQ(twoFormulas.styles.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c)
        EXPECT_EQ(twoFormulas.styles[c].colour, twoFormulas.experiments[c].formula->colour);
    EXPECT_EQ(twoFormulas.names[0], twoFormulas.parts[0].first + ", binary64");
}

// A plot with nothing to draw keeps the axis of its choice (the h range,
// [x0, x1] along x) and says why; a plot whose every point failed says so.
TEST(StudyPlotsLooks, EmptyPlotsSayWhy)
{
    const TestFunction sin = *TestFunction::parse("sin");
    const QSize size(700, 450);
    struct Row
    {
        const char *what;
        StudyChoice choice;
        const char *function;
        const char *text;
    };
    StudyChoice noFormula = smallChoice({}, {Precision::Binary64});
    noFormula.hFrom = 1E-12;
    noFormula.hTo = 1E-2;
    noFormula.x0 = 2;
    noFormula.x1 = 5;
    const Row rows[] = {
        {"no formula", noFormula, "sin", "nothing to draw: no formula ticked"},
        {"no precision", smallChoice({FormulaId::Central}, {}), "sin",
         "nothing to draw: no precision ticked"},
        {"every point failed", smallChoice({FormulaId::Central}, {Precision::Binary64}), "1/0",
         "nothing to draw: every point failed"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const auto function = TestFunction::parse(row.function);
        ASSERT_TRUE(function);
        const StudyCurves curves = computeStudy(*function, row.choice);
        const Figure h = studyHFigure(curves, {}, std::nullopt, '.');
        const Figure x = studyXFigure(curves, {}, '.');
        EXPECT_EQ(h.emptyText, row.text);
        EXPECT_EQ(x.emptyText, row.text);
        const QRectF area = figurePlotArea(h, size);
        EXPECT_NEAR(std::log10(*figureValueAt(h, size, area.left())), std::log10(row.choice.hFrom),
                    1E-9);
        EXPECT_NEAR(std::log10(*figureValueAt(h, size, area.right())), std::log10(row.choice.hTo),
                    1E-9);
        const QRectF xArea = figurePlotArea(x, size);
        EXPECT_NEAR(*figureValueAt(x, size, xArea.left()), row.choice.x0, 1E-9);
        EXPECT_NEAR(*figureValueAt(x, size, xArea.right()), row.choice.x1, 1E-9);
    }
}

// However many decades the errors span, each axis has at most about twelve
// grid lines.
TEST(StudyPlotsLooks, AtMostAboutTwelveGridLines)
{
    const QSize size(800, 600);
    for (const double low : {1E-16, 1E-100, 1E-300}) {
        SCOPED_TRACE(low);
        Figure figure;
        FigureCurve curve;
        for (const double h : meshWidths(low, 1, 200))
            curve.points.push_back({h, h, false});
        figure.curves.push_back(curve);
        const QImage image = figureImage(figure, size);
        const QRectF area = figurePlotArea(figure, size);
        // Grid lines crossed going down a column and along a row inside the
        // plot area, away from the curve's diagonal (a run of grid pixels is
        // one line; a line along the path is one run too).
        // Several columns and rows, so that one lying on a grid line (one
        // long run) does not hide the others.
        int across = 0, down = 0;
        // Runs of grid pixels along `pixels` places of a line.
        const auto lines = [&](int count, const auto &pixel) {
            int runs = 0;
            bool before = false;
            for (int k = 2; k < count - 1; ++k) {
                const bool grid = gridGrey(pixel(k));
                runs += grid && !before;
                before = grid;
            }
            return runs;
        };
        const QPoint corner = area.topLeft().toPoint();
        for (const double at : {0.81, 0.86, 0.91, 0.96}) {
            const int column = int(area.left() + area.width() * at);
            const int row = int(area.top() + area.height() * at);
            down = std::max(down, lines(int(area.height()), [&](int k) {
                                return image.pixel(column, corner.y() + k);
                            }));
            across = std::max(across, lines(int(area.width()), [&](int k) {
                                  return image.pixel(corner.x() + k, row);
                              }));
        }
        EXPECT_GE(down, 4);
        EXPECT_LE(down, 13);
        EXPECT_GE(across, 4);
        EXPECT_LE(across, 13);
    }
}

// The read-out names the kept curves too, with their values at the same h.
TEST(StudyPlotsLooks, ReadoutNamesKeptCurves)
{
    const TestFunction sin = *TestFunction::parse("sin");
    const StudyChoice choice = smallChoice({FormulaId::Central}, {Precision::Binary64});
    StudyChoice other = choice;
    other.x = 2;
    const StudyCurves now = computeStudy(sin, choice);
    const std::vector<KeptCurves> kept{{computeStudy(sin, other)}};
    const Figure figure = studyHFigure(now, kept, std::nullopt, '.');
    const std::string readout = studyReadout(figure, 10, '.');
    const double keptError = kept[0].curves.overH[0].points[10].error;
    EXPECT_NE(readout.find("; [x = 2] f\u2032 central, binary64 " + figureNumber(keptError, '.')),
              std::string::npos)
        << readout;
}
