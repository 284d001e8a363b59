#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <string>

#include "VectorRedraw.h"
#include "compute/DifferenceRun.h"
#include "display/ErrorPlots.h"
#include "display/PlotSvg.h"
#include "platform/VectorCanvas.h"

namespace {
RunVariables gridRun(double x0, double x1, std::int32_t nGrid, double h)
{
    RunVariables run;
    run.X0 = x0;
    run.X1 = x1;
    run.NGrid = nGrid;
    run.H = h;
    prepareResults(run);
    differenceLoop(run, [](std::int32_t, const PointValues &) {});
    return run;
}

// Both panes reset and plotted once on bitmaps and once on vector canvases.
struct BothPlots
{
    TCanvas bitmap1{321, 185}, bitmap2{321, 185};
    VectorCanvas vector1{321, 185}, vector2{321, 185};
    AxisLabels labels;

    BothPlots(const RunVariables &source, const PlotOptions &options)
    {
        for (PlotCanvas *pane :
             std::initializer_list<PlotCanvas *>{&bitmap1, &bitmap2, &vector1, &vector2})
            resetPane(*pane);
        RunVariables forBitmaps = source, forVectors = source;
        labels = plotErrors(forBitmaps, bitmap1, bitmap2, options, '.');
        plotErrors(forVectors, vector1, vector2, options, '.');
    }
};

} // namespace

// The vectors are the plot itself: drawn again they give the bitmap's pixels,
// for lines and single pixels, on linear and log scales; a trace of lines
// stays one connected polyline.
TEST(PlotSvg, VectorsRedrawTheBitmapExactly)
{
    const struct
    {
        double x0, x1;
        std::int32_t n;
        double h;
        PlotOptions options;
    } rows[] = {
        {0, 10, 500, 0.001, {false, true}},
        {0.1, 10, 500, 0.001, {true, true}}, // no zero error on a log scale
        {0, 10, 500, 0.001, {false, false}},
        {-4.63, 2.37, 172, 1e-6, {true, false}},
        {0, 1, 20000, 1e-3, {false, true}}, // many points per column
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.n);
        const BothPlots plots(gridRun(row.x0, row.x1, row.n, row.h), row.options);
        EXPECT_EQ(redrawn(plots.vector1).bitmap(), plots.bitmap1.bitmap());
        EXPECT_EQ(redrawn(plots.vector2).bitmap(), plots.bitmap2.bitmap());
        // A trace drawn as lines is one connected polyline, not pieces.
        if (row.options.lines) {
            EXPECT_EQ(plots.vector1.polylines().size(), 1u);
            EXPECT_EQ(plots.vector2.polylines().size(), 1u);
        }
    }
}

TEST(PlotSvg, DocumentHoldsThePaneAndItsTexts)
{
    const BothPlots plots(gridRun(0, 10, 500, 0.001), {false, true});
    const std::string svg =
        paneSvg(plots.vector1, {"|f'-g1| & <co>", plots.labels.D1max, plots.labels.D1min,
                                plots.labels.D1xmin, plots.labels.D1xmax, 0});

    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    QStringList texts;
    int polylines = 0, clips = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"text")
            texts << xml.readElementText();
        else if (xml.name() == u"polyline") {
            ++polylines;
            EXPECT_EQ(xml.attributes().value(QStringLiteral("stroke")), u"#ff0000");
        } else if (xml.name() == u"clipPath") {
            // The pane is clipped to its own size.
            ++clips;
            xml.readNextStartElement();
            EXPECT_EQ(xml.attributes().value(QStringLiteral("width")), u"321");
            EXPECT_EQ(xml.attributes().value(QStringLiteral("height")), u"185");
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(clips, 1);
    EXPECT_GE(polylines, 1);
    // The labels without their padding blanks, the caption escaped and read back.
    EXPECT_EQ(texts, (QStringList{"1.7E-007", "1.0E-009", "|f'-g1| & <co>", "0", "X", "10"}));
}
