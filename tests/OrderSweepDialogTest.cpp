// Study > Best Error Against Points…: the central stencils' best errors
// drawn as the batch command's --order-sweep draws them, the picture
// following the study while it is open, and Show Curves in Study putting
// the stencils into the study.
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "InProcessBatch.h"
#include "display/StudyFigureSvg.h"
#include "views/OrderSweepDialog.h"
#include "views/StudyPlot.h"
#include "views/StudyWindow.h"

namespace {
StudyFile sineStudy()
{
    StudyFile study;
    study.choice.function = "sin";
    study.choice.formulas = {FormulaId::Central};
    study.choice.precisions = {Precision::Binary64, Precision::Binary128};
    study.choice.derivatives = {2};
    study.choice.x = 1;
    study.choice.hPoints = 200;
    return study;
}
} // namespace

// The dialog's figure is the batch command's, byte for byte as SVG, for
// two derivatives; the first study sets the derivative to its own.
TEST(OrderSweepDialog, DrawsTheBatchFigure)
{
    StudyWindow window(1, 1E-3, 0, 10, '.');
    ASSERT_TRUE(window.loadStudy(sineStudy()));
    window.orderSweepAction->trigger();
    OrderSweepDialog *dialog = window.showOrderSweep();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->derivative(), 2);
    QTemporaryDir folder;
    for (const int d : {2, 5}) {
        SCOPED_TRACE(d);
        dialog->derivativeBox->setCurrentIndex(d - 1);
        EXPECT_FALSE(dialog->problemLabel->isVisibleTo(dialog));
        const Figure &figure = dialog->plot->figure();
        ASSERT_EQ(figure.curves.size(), 2u);
        EXPECT_EQ(figure.curves[0].name, "binary64");
        EXPECT_EQ(figure.curves[0].points.size(), d == 2 ? 7u : 5u);
        EXPECT_EQ(figure.curves[0].points.back().at, 15);
        EXPECT_EQ(figure.title.rfind("sin x, best error against points, f", 0), 0u) << figure.title;
        const std::string svg = folder.filePath(QStringLiteral("%1.svg").arg(d)).toStdString();
        const inprocess::Outcome batch = inprocess::runArgs(
            {"--sweep-h", "1", "--function", "sin", "--derivative", std::to_string(d),
             "--precision", "binary64,binary128", "--h-points", "200", "--order-sweep", "--plot",
             svg, "--size", "700x400"});
        ASSERT_EQ(batch.status, 0) << batch.err;
        EXPECT_EQ(batch.out.substr(0, batch.out.find('\n')),
                  "points\tbinary64/best_error\tbinary64/slope\tbinary128/best_error\t"
                  "binary128/slope");
        EXPECT_TRUE(inprocess::contents(svg) == figureSvg(figure, QSize(700, 400)));
    }
}

// The dialog follows the study's x; Show Curves in Study ticks the
// dialog's derivative alone and draws one curve per stencil in the study.
TEST(OrderSweepDialog, FollowsTheStudyAndShowsItsCurves)
{
    StudyWindow window(1, 1E-3, 0, 10, '.');
    ASSERT_TRUE(window.loadStudy(sineStudy()));
    OrderSweepDialog *dialog = window.showOrderSweep();
    dialog->derivativeBox->setCurrentIndex(0);
    window.xField->setText("0.5");
    emit window.xField->editingFinished();
    EXPECT_EQ(window.curves().choice.x, 0.5);
    EXPECT_EQ(dialog->study().choice.x, 0.5);
    EXPECT_EQ(dialog->study().derivative, 1);

    dialog->showCurvesButton->click();
    EXPECT_EQ(window.stencilField->text().toStdString(),
              "-1,0,1; -2,-1,0,1,2; -3,-2,-1,0,1,2,3; -4,-3,-2,-1,0,1,2,3,4; "
              "-5,-4,-3,-2,-1,0,1,2,3,4,5; -6,-5,-4,-3,-2,-1,0,1,2,3,4,5,6; "
              "-7,-6,-5,-4,-3,-2,-1,0,1,2,3,4,5,6,7");
    const StudyChoice &choice = window.curves().choice;
    EXPECT_EQ(choice.derivatives, DerivativeSet{1});
    EXPECT_EQ(choice.stencils.size(), 7u);
    // The central row and the seven stencils, each in both precisions.
    EXPECT_EQ(window.curves().chosen.experiments.size(), 16u);
}

// Away from the window's thread: the picture comes once computed, the plot
// busy meanwhile; a dialog closed mid-computation stops it.
TEST(OrderSweepDialog, ComputesInTheBackground)
{
    StudyChoice choice = sineStudy().choice;
    const TestFunction sine = *TestFunction::parse("sin");
    {
        OrderSweepDialog dialog('.', true);
        dialog.setStudy(sine, choice);
        EXPECT_TRUE(dialog.plot->busy());
        choice.x = 2;
        dialog.setStudy(sine, choice);
        QElapsedTimer waited;
        waited.start();
        while (dialog.plot->busy() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_FALSE(dialog.plot->busy());
        EXPECT_EQ(dialog.study().choice.x, 2);
        EXPECT_EQ(dialog.plot->figure().curves.size(), 2u);
    }
    auto *closing = new OrderSweepDialog('.', true);
    choice.hPoints = 20000;
    closing->setStudy(sine, choice);
    delete closing; // cancels and waits for the computation
}
