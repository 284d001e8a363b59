#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "display/SelectorPlot.h"
#include "display/StudyPlots.h"
#include "views/StudyWindow.h"

// The error study's "Chosen h along x": the figure over the selectors'
// study and the window's plot and table.
namespace {

// sin x, central, binary64 over [0.1, 6.2] at 11 points, every selector.
SelectorCurves sinCentral()
{
    const Experiment e{*TestFunction::parse("sin"), formulaByName("central", 1),
                       Precision::Binary64, false};
    std::vector<const StepSelector *> all;
    for (const StepSelector &selector : stepSelectors())
        all.push_back(&selector);
    return computeSelectorCurves(e, "sin x", "f\u2032 central, binary64", 0.1, 6.2, 10, all);
}

// Whether a pixel within one of `at` has about this colour (the lines are
// drawn antialiased).
bool colourNear(const QImage &image, QPointF at, const QColor &colour)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor seen = image.pixelColor(qRound(at.x()) + dx, qRound(at.y()) + dy);
            if (std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green()) +
                    std::abs(seen.blue() - colour.blue()) <
                60)
                return true;
        }
    return false;
}

std::vector<std::string> legendOf(const Figure &figure)
{
    std::vector<std::string> names;
    for (const FigureCurve &curve : figure.curves)
        names.push_back(curve.name);
    return names;
}

struct Window
{
    StudyWindow window{1, 1E-3, 0, 10, '.'};

    Window()
    {
        window.selectorIntervalsField->setText(QStringLiteral("10"));
        window.recompute();
    }

    void tick(const QString &caption, bool on)
    {
        for (int row = 0; row < window.selectorList->count(); ++row)
            if (window.selectorList->item(row)->text() == caption)
                window.selectorList->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    std::vector<std::string> tableColumn(int column) const
    {
        std::vector<std::string> cells;
        for (int row = 0; row < window.selectorTable->rowCount(); ++row)
            cells.push_back(window.selectorTable->item(row, column)->text().toStdString());
        return cells;
    }
};
} // namespace

// The band holds the best h at every x and reaches to both sides of it (on
// sin the central difference's valley is half a decade wide or more within four times
// the best error); it is drawn in a light tint between its edges, and each
// selector's line passes through the h it picked in its own colour, none of
// them black or dark grey (the best h's colour).
TEST(SelectorPlot, BandAndSeriesWhereTheStudyPutsThem)
{
    const SelectorCurves curves = sinCentral();
    ASSERT_EQ(curves.points.size(), 11u);
    std::vector<double> widths;
    for (const SelectorPoint &point : curves.points) {
        SCOPED_TRACE(point.x);
        ASSERT_FALSE(point.bestFailed);
        EXPECT_LE(point.bandLow, point.bestH);
        EXPECT_GE(point.bandHigh, point.bestH);
        widths.push_back(std::log10(point.bandHigh / point.bandLow));
    }
    // A band, not a line: typically half a decade wide or more.
    std::sort(widths.begin(), widths.end());
    EXPECT_GT(widths[widths.size() / 2], 0.4);

    const Figure figure = selectorFigure(curves, '.');
    EXPECT_EQ(figure.title, "sin x, chosen h along x: f\u2032 central, binary64");
    ASSERT_EQ(figure.bands.size(), 1u);
    const QSize size(900, 420);

    // The band alone: tinted between the edges, not above them.
    const QColor tint(192, 208, 228);
    Figure bandOnly = figure;
    bandOnly.curves.clear();
    const QImage band = figureImage(bandOnly, size);
    // Inside points only: the ends lie on the plot area's border.
    for (std::size_t k = 1; k + 1 < curves.points.size(); ++k) {
        const SelectorPoint &point = curves.points[k];
        SCOPED_TRACE(point.x);
        if (std::log10(point.bandHigh / point.bestH) < 0.2)
            continue; // too near the centre line
        const double inside = std::sqrt(point.bestH * point.bandHigh);
        EXPECT_EQ(band.pixelColor(figurePlace(bandOnly, size, point.x, inside).toPoint()), tint);
        EXPECT_NE(
            band.pixelColor(figurePlace(bandOnly, size, point.x, point.bandHigh * 10).toPoint()),
            tint);
    }

    // Each selector alone: its colour at each h it picked.
    for (std::size_t s = 0; s < curves.selectors.size(); ++s) {
        Figure one = figure;
        one.curves = {figure.curves[s]};
        const QImage image = figureImage(one, size);
        const QColor colour = selectorColour(curves.selectors[s]->id);
        EXPECT_GT(colour.hsvSaturation(), 90) << curves.selectors[s]->name;
        // Not the last point of a line (the last of all, or one before a
        // failure): a flat line end may stop short of its pixel.
        for (std::size_t k = 0; k + 1 < curves.points.size(); ++k) {
            const SelectorPoint &point = curves.points[k];
            const SelectorOutcome &outcome = point.outcomes[s];
            if (outcome.failed || curves.points[k + 1].outcomes[s].failed)
                continue;
            // The best h's thin line is drawn over the selectors': an h
            // within two pixels of it shows the best h's colour there.
            const QPointF at = figurePlace(one, size, point.x, outcome.choice.h);
            if (std::fabs(at.y() - figurePlace(one, size, point.x, point.bestH).y()) < 2)
                continue;
            SCOPED_TRACE(std::string(curves.selectors[s]->name) + " at " + std::to_string(point.x));
            EXPECT_TRUE(colourNear(image, at, colour));
        }
    }
}

// Unticking a selector takes its line out of the plot and its row out of
// the table; ticking it again brings both back in the table's order.
TEST(SelectorPlot, UntickingASelectorRemovesItsSeriesAndRow)
{
    Window study;
    // The table's names are the captions (the one failing everywhere says
    // why after them); the legend's are short, the fixed rule's "fixed".
    const auto startsEach = [](const std::vector<std::string> &texts,
                               const std::vector<std::string> &starts) {
        ASSERT_EQ(texts.size(), starts.size());
        for (std::size_t k = 0; k < texts.size(); ++k)
            EXPECT_EQ(texts[k].rfind(starts[k], 0), 0u) << texts[k];
    };
    std::vector<std::string> all, shortNames;
    for (const StepSelector &selector : stepSelectors()) {
        all.push_back(std::string(selector.caption));
        shortNames.push_back(selector.id == SelectorId::Fixed ? "fixed" : all.back());
    }
    startsEach(study.tableColumn(0), all);
    EXPECT_EQ(legendOf(study.window.selectorPlot->figure()).front(), "fixed");
    ASSERT_EQ(study.window.selectorPlot->figure().curves.size(), all.size());
    EXPECT_EQ(study.window.selectorPlot->figure().bands.size(), 1u);
    EXPECT_EQ(study.window.selectorCurves().points.size(), 11u);

    study.tick(QStringLiteral("Curtis-Reid"), false);
    study.tick(QStringLiteral("Mathur"), false);
    std::vector<std::string> fewer = all, fewerShort = shortNames;
    for (std::vector<std::string> *names : {&fewer, &fewerShort}) {
        std::erase(*names, "Curtis-Reid");
        std::erase(*names, "Mathur");
    }
    startsEach(study.tableColumn(0), fewer);
    startsEach(legendOf(study.window.selectorPlot->figure()), fewerShort);

    study.tick(QStringLiteral("Curtis-Reid"), true);
    study.tick(QStringLiteral("Mathur"), true);
    startsEach(study.tableColumn(0), all);
}

// The selectors' plot and the plot along x, both over [x0, x1], share their
// plot area's left and right edge at any size of the window.
TEST(SelectorPlot, ItsXAxisLinesUpWithTheErrorAlongX)
{
    Window study;
    for (const QSize size : {QSize(1280, 1060), QSize(1500, 1200)}) {
        study.window.resize(size);
        study.window.show();
        QApplication::processEvents();
        const StudyPlot *x = study.window.xPlot, *chosen = study.window.selectorPlot;
        const QRectF xArea = figurePlotArea(x->figure(), QSizeF(x->size()));
        const QRectF chosenArea = figurePlotArea(chosen->figure(), QSizeF(chosen->size()));
        EXPECT_EQ(xArea.left(), chosenArea.left());
        EXPECT_EQ(xArea.right(), chosenArea.right());
        // The legend in one column, as wide as the x plot's.
        EXPECT_GT(chosenArea.width(), 0.5 * chosen->width());
    }
}

// The window's own case is the central difference: Gill, Murray, Saunders
// and Wright serve only the one-sided ones. The selector fails at every
// point, says why in the legend and the table, draws nothing (no line, no
// row of crosses), counts every point as failed in the table and reads out
// as failed under the pointer. Dumontet and Vignes, failing at some x,
// keep their crosses there.
// Where f fails at every x (exp(1000*x) overflows binary64), the plot
// keeps the study's span of x and says why nothing is drawn.
TEST(SelectorPlot, EveryPointFailedKeepsTheSpanOfX)
{
    const Experiment e{*TestFunction::parse("exp(1000*x)"), formulaByName("central", 1),
                       Precision::Binary64, false};
    const std::vector<const StepSelector *> fixed{&stepSelectors().front()};
    const SelectorCurves curves =
        computeSelectorCurves(e, "exp(1000*x)", "f\u2032 central, binary64", 0.9, 1.1, 4, fixed);
    const Figure figure = selectorFigure(curves, '.');
    EXPECT_EQ(figure.emptyFrom, 0.9);
    EXPECT_EQ(figure.emptyTo, 1.1);
    EXPECT_EQ(figure.emptyText, "nothing to draw: every point failed");
    const QSize size(900, 420);
    // x = 1 lies in the middle of the plot area, not beyond its right end.
    const double left = figurePlace(figure, size, 0.9, 1E-8).x();
    const double right = figurePlace(figure, size, 1.1, 1E-8).x();
    EXPECT_NEAR(figurePlace(figure, size, 1, 1E-8).x(), (left + right) / 2, 1);
    EXPECT_LT(left + 100, right);
}

TEST(SelectorPlot, AFailingSelectorShowsAsFailed)
{
    Window study;
    const Figure &figure = study.window.selectorPlot->figure();
    const std::string name = "Gill-Murray-Saunders-Wright";
    const std::vector<std::string> legend = legendOf(figure);
    const auto at = std::find(legend.begin(), legend.end(), name + ": not for this formula");
    ASSERT_NE(at, legend.end());
    const auto row = std::size_t(at - legend.begin());
    EXPECT_EQ(study.tableColumn(3)[row], "11 of 11: not for this formula");
    EXPECT_EQ(study.tableColumn(1)[row], "\u2013");
    EXPECT_EQ(study.tableColumn(0)[row], name + ": not for this formula");
    const QSize size = study.window.selectorPlot->size();
    const QImage image = figureImage(figure, size);
    const QRectF area = figurePlotArea(figure, QSizeF(size));
    const auto strip = [&](const CurvePoint &point, int stripRow, const QColor &colour) {
        const qreal x = figurePlace(figure, QSizeF(size), point.at, 1).x();
        return colourNear(image, QPointF(x, failureStripY(area, stripRow)), colour);
    };
    // Its colour nowhere in the strip's rows (one per curve with a failure).
    const QColor colour = selectorColour(SelectorId::GillMurraySaundersWright);
    for (const CurvePoint &point : figure.curves[row].points) {
        SCOPED_TRACE(point.at);
        EXPECT_TRUE(point.failed);
        for (int stripRow = 0; stripRow < int(figure.curves.size()); ++stripRow)
            EXPECT_FALSE(strip(point, stripRow, colour)) << stripRow;
    }
    // Dumontet-Vignes' crosses in its row: the model's (if it fails at some
    // x) lies below it.
    const auto failsSomewhere = [](const FigureCurve &curve) {
        return std::any_of(curve.points.begin(), curve.points.end(),
                           [](const CurvePoint &point) { return point.failed; });
    };
    const auto dv = std::size_t(SelectorId::DumontetVignes);
    ASSERT_TRUE(failsSomewhere(figure.curves[dv]));
    int dvRow = 0;
    for (std::size_t r = 0; r < dv; ++r)
        dvRow += failsSomewhere(figure.curves[r]);
    for (const CurvePoint &point : figure.curves[dv].points)
        if (point.failed) {
            EXPECT_TRUE(strip(point, dvRow, selectorColour(SelectorId::DumontetVignes)))
                << point.at;
        }

    study.window.selectorPlot->setReadoutIndex(4);
    const std::string readout = study.window.readout->text().toStdString();
    EXPECT_EQ(readout.rfind("x = 4: best h (measured) ", 0), 0u) << readout;
    EXPECT_NE(readout.find(name + " failed"), std::string::npos) << readout;
    EXPECT_NE(readout.find("; fixed "), std::string::npos) << readout;
}

// Copy (Ctrl+C) in the table copies the selected rows with the header, tab
// separated; with nothing selected every row.
TEST(SelectorPlot, TheTableCopiesAsText)
{
    Window study;
    QTableWidget *table = study.window.selectorTable;
    ASSERT_EQ(table->actions().size(), 1);
    QAction *copy = table->actions().front();
    EXPECT_EQ(copy->shortcut(), QKeySequence(QKeySequence::Copy));
    table->clearSelection();
    copy->trigger();
    const QStringList all = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(all.size(), table->rowCount() + 2); // the header and the last line's end
    EXPECT_EQ(all[0],
              QStringLiteral("Selector\tMedian ratio\t90% ratio\tFailures\tMean evaluations"));
    table->selectRow(2);
    copy->trigger();
    const QStringList one = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(one.size(), 3);
    EXPECT_EQ(one[1], all[3]);
    EXPECT_TRUE(one[1].startsWith(table->item(2, 0)->text() + QLatin1Char('\t')));
}
