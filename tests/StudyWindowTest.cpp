#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "display/StudyFigureSvg.h"
#include "display/StudyPlots.h"
#include "views/StudyWindow.h"

namespace {
// A window at x = 1 over [0, 10] with the Mesh h 1E-3, as the main window
// opens it.
struct Study
{
    StudyWindow window{1, 1E-3, 0, 10, '.'};

    // Ticks or clears the item of a check list whose text starts with `name`.
    void tick(QListWidget *list, const QString &name, bool on)
    {
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text().startsWith(name))
                list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    std::vector<std::string> names() const { return window.curves().chosen.names; }

    std::vector<std::string> legendOf(const StudyPlot *plot) const
    {
        std::vector<std::string> names;
        for (const FigureCurve &curve : plot->figure().curves)
            if (!curve.style.model)
                names.push_back(curve.name);
        return names;
    }
};

QPoint placeOf(const StudyPlot *plot, double across)
{
    const QSizeF size(plot->size());
    return QPoint(qRound(figurePlace(plot->figure(), size, across, 1).x()),
                  qRound(figurePlotArea(plot->figure(), size).center().y()));
}
} // namespace

// Each formula, precision and derivative box chooses curves: the window
// computes the formulas of the ticked derivatives in each ticked precision,
// a curve named by its formula and precision in both plots.
TEST(StudyWindow, FormulasPrecisionsAndDerivativesChooseTheCurves)
{
    Study study;
    EXPECT_EQ(study.names(),
              (std::vector<std::string>{"f\u2032 central, x87", "f\u2033 three-point, x87"}));
    study.tick(study.window.formulaList, "f\u2032 forward", true);
    study.tick(study.window.precisionList, "x87", false);
    study.tick(study.window.precisionList, "binary32", true);
    study.window.secondDerivative->setChecked(false);
    EXPECT_EQ(study.names(),
              (std::vector<std::string>{"f\u2032 forward, binary32", "f\u2032 central, binary32"}));
    ASSERT_EQ(study.window.curves().along.size(), 2u);
    EXPECT_EQ(study.window.curves().along[0].points.size(), 1001u);
    EXPECT_EQ(study.window.xPlot->figure().curves.size(), 2u);
    // The forward difference's truncation branch has slope 1, central's 2.
    const std::vector<std::string> legend = study.legendOf(study.window.hPlot);
    ASSERT_EQ(legend.size(), 2u);
    EXPECT_EQ(legend[0].rfind("f\u2032 forward, binary32: slope 1.0", 0), 0u) << legend[0];
    EXPECT_EQ(legend[1].rfind("f\u2032 central, binary32: slope 2.0", 0), 0u) << legend[1];

    // Relative error: the errors divided by |f'(1)| = cos 1.
    const double absolute = study.window.curves().overH[1].points[300].error;
    study.window.relativeBox->setChecked(true);
    EXPECT_EQ(study.window.hPlot->figure().yTitle, "relative error");
    EXPECT_NEAR(study.window.curves().overH[1].points[300].error, absolute / std::cos(1.0),
                absolute * 1E-6);
    // Models off: no grey lines and no diamonds.
    study.window.modelsBox->setChecked(false);
    for (const FigureCurve &curve : study.window.hPlot->figure().curves)
        EXPECT_FALSE(curve.style.model);
    for (const FigureMark &mark : study.window.hPlot->figure().marks)
        EXPECT_FALSE(mark.hollow);
}

// Keep pins the curves faded and named by what differs from the present
// ones; at most four sets stay; Clear kept removes them.
TEST(StudyWindow, KeepPinsFadedSetsNamedByWhatDiffered)
{
    Study study;
    study.window.keepButton->click();
    study.window.xField->setText("2");
    study.window.recompute();
    std::vector<std::string> legend = study.legendOf(study.window.hPlot);
    ASSERT_EQ(legend.size(), 4u);
    EXPECT_EQ(legend[0], "[x = 1] f\u2032 central, x87");
    EXPECT_EQ(legend[2].rfind("f\u2032 central, x87: slope", 0), 0u);
    for (std::size_t c = 0; c < 2; ++c)
        EXPECT_TRUE(study.window.hPlot->figure().curves[c + 3].style.faded ||
                    study.window.hPlot->figure().curves[c].style.model);
    EXPECT_EQ(study.legendOf(study.window.xPlot)[1], "[x = 1] f\u2033 three-point, x87");

    for (int k = 0; k < 5; ++k)
        study.window.keepButton->click();
    EXPECT_EQ(study.window.keptCount(), StudyWindow::kMaxKept);
    study.window.clearKeptButton->click();
    EXPECT_EQ(study.window.keptCount(), 0);
    EXPECT_EQ(study.legendOf(study.window.hPlot).size(), 2u);
}

// A click in the h plot sets h (two digits) and says so; a click in the
// along-x plot sets x to the grid point under it.
TEST(StudyWindow, ClicksSetHAndX)
{
    Study study;
    study.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&study.window));
    std::vector<double> chosen;
    QObject::connect(&study.window, &StudyWindow::meshChosen,
                     [&](double h) { chosen.push_back(h); });
    QTest::mouseClick(study.window.hPlot, Qt::LeftButton, {}, placeOf(study.window.hPlot, 3E-6));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_GT(chosen[0], 2.7E-6);
    EXPECT_LT(chosen[0], 3.3E-6);
    EXPECT_EQ(study.window.curves().choice.alongH, chosen[0]);
    EXPECT_EQ(study.window.xPlot->figure().title.find("error along x at h = "), 7u);

    QTest::mouseClick(study.window.xPlot, Qt::LeftButton, {}, placeOf(study.window.xPlot, 7.5));
    const double x = study.window.curves().choice.x;
    EXPECT_NEAR(x, 7.5, 0.05);
    // A grid point of [0, 10] with 1000 intervals.
    EXPECT_NEAR(x * 100, std::round(x * 100), 1E-9);
    EXPECT_EQ(study.window.xField->text().toDouble(), x);
}

// A bad expression is marked with its message; the last good curves stay.
// A good one is computed after the typing pause.
TEST(StudyWindow, ABadExpressionKeepsTheLastCurves)
{
    Study study;
    const std::vector<CurvePoint> before = study.window.curves().overH[0].points;
    study.window.functionBox->setEditText("sinn(x)");
    study.window.recompute();
    EXPECT_FALSE(study.window.functionProblem->isHidden());
    EXPECT_EQ(study.window.functionProblem->text(), "Unknown name 'sinn' at position 1");
    EXPECT_EQ(study.window.curves().caption, "sin x");
    EXPECT_EQ(study.window.curves().overH[0].points[200].error, before[200].error);

    study.window.functionBox->setEditText("exp(x)");
    EXPECT_EQ(study.window.curves().caption, "sin x") << "computed while typing";
    EXPECT_TRUE(QTest::qWaitFor([&] { return study.window.curves().caption == "exp(x)"; }, 3000));
    EXPECT_TRUE(study.window.functionProblem->isHidden());
}

// Tab reaches the plots after the panel's last button; in a plot the
// read-out follows the arrow keys along the points.
TEST(StudyWindow, ArrowKeysMoveTheReadout)
{
    Study study;
    study.window.show();
    study.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&study.window));
    study.window.clearKeptButton->setFocus();
    QTest::keyClick(study.window.clearKeptButton, Qt::Key_Tab);
    EXPECT_TRUE(study.window.hPlot->hasFocus());
    QTest::keyClick(study.window.hPlot, Qt::Key_Tab);
    EXPECT_TRUE(study.window.xPlot->hasFocus());
    StudyPlot *plot = study.window.hPlot;
    QTest::keyClick(plot, Qt::Key_End);
    EXPECT_EQ(plot->readoutIndex(), 399);
    QTest::keyClick(plot, Qt::Key_Left);
    EXPECT_EQ(plot->readoutIndex(), 398);
    const CurvePoint &point = study.window.curves().overH[0].points[398];
    EXPECT_EQ(study.window.readout->text().toStdString(), studyReadout(plot->figure(), 398, '.'));
    EXPECT_EQ(study.window.readout->text().left(6), "h = 0.");
    EXPECT_FALSE(point.failed);
}

// PNG and SVG hold the same picture: the SVG rendered at the image's size
// differs from the PNG in few pixels (antialiasing of text and lines), and
// writes the legend's names as text. The CSV reads back to the curves' bits.
TEST(StudyWindow, ExportsHoldTheSameContent)
{
    Study study;
    study.window.keepButton->click();
    study.tick(study.window.precisionList, "binary32", true);
    StudyPlot *plot = study.window.hPlot;
    plot->resize(900, 500);
    const QImage png = plot->image(1).convertToFormat(QImage::Format_RGB32);
    const std::string svg = figureSvg(plot->figure(), plot->size());
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    ASSERT_TRUE(renderer.isValid());
    QImage drawn(png.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        renderer.render(&painter);
    }
    int differ = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const QColor a = png.pixelColor(x, y), b = drawn.pixelColor(x, y);
            differ += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                          std::abs(a.blue() - b.blue()) >
                      120;
        }
    EXPECT_LT(differ, png.width() * png.height() / 25);
    for (const FigureCurve &curve : plot->figure().curves) {
        if (!curve.style.model) {
            EXPECT_NE(svg.find(curve.name), std::string::npos) << curve.name;
        }
    }

    // Comment lines naming the program, the function and the place, then
    // the columns' machine names (a kept set's prefixed), then the rows.
    const std::string csv = studyCsv(plot->figure());
    EXPECT_EQ(csv.rfind("# slopewise ", 0), 0u);
    EXPECT_NE(csv.find("\n# function: sin x\n"), std::string::npos);
    EXPECT_NE(csv.find("\n# h: 400 points from 1e-16 to 1\n"), std::string::npos);
    const std::size_t header = csv.find("\nh,") + 1;
    ASSERT_GT(header, 0u);
    EXPECT_EQ(csv.substr(header, csv.find('\n', header) - header),
              "h,kept1:central/x87,kept1:three-point/x87,central/binary32,central/x87,"
              "three-point/binary32,three-point/x87");
    // Row 300: h, then the curves in the legend's order.
    std::size_t at = header;
    for (int line = 0; line < 301; ++line)
        at = csv.find('\n', at) + 1;
    const std::string row = csv.substr(at, csv.find('\n', at) - at);
    std::vector<double> cells;
    for (std::size_t from = 0; from <= row.size();) {
        const std::size_t comma = std::min(row.find(',', from), row.size());
        cells.push_back(std::strtod(row.substr(from, comma - from).c_str(), nullptr));
        from = comma + 1;
    }
    std::vector<double> expected{plot->figure().curves.back().points[300].at};
    for (const FigureCurve &curve : plot->figure().curves)
        if (!curve.style.model)
            expected.push_back(curve.points[300].error);
    EXPECT_EQ(cells, expected);
}
