// Study > Best h Against Noise…: the study's curves with noise of each
// level added, drawn as the batch command's --best-h-noise draws them, a
// bad field said, the picture following the study while it is open.

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "InProcessBatch.h"
#include "display/StudyFigureSvg.h"
#include "views/NoiseSweepDialog.h"
#include "views/StudyPlot.h"
#include "views/StudyWindow.h"

namespace {
StudyFile forwardAndCentral()
{
    StudyFile study;
    study.choice.function = "sin";
    study.choice.formulas = {FormulaId::Forward, FormulaId::Central};
    study.choice.precisions = {Precision::Binary64};
    study.choice.derivatives = {1};
    study.choice.x = 1;
    study.choice.seed = 3;
    return study;
}
} // namespace

// The dialog's figure is the batch command's, byte for byte as SVG, for
// both kinds of noise.
TEST(NoiseSweepDialog, DrawsTheBatchFigure)
{
    StudyWindow window(1, 1E-3, 0, 10, '.');
    ASSERT_TRUE(window.loadStudy(forwardAndCentral()));
    window.noiseSweepAction->trigger();
    NoiseSweepDialog *dialog = window.showNoiseSweep();
    ASSERT_TRUE(dialog->isVisible());
    dialog->fromField->setText("1E-12");
    dialog->toField->setText("1E-4");
    dialog->levelsBox->setValue(9);
    QTemporaryDir folder;
    for (const char *kind : {"uniform", "normal"}) {
        SCOPED_TRACE(kind);
        dialog->kindBox->setCurrentText(QString::fromLatin1(kind));
        dialog->recompute();
        EXPECT_TRUE(dialog->problemLabel->text().isEmpty())
            << dialog->problemLabel->text().toStdString();
        const Figure &figure = dialog->plot->figure();
        ASSERT_EQ(figure.curves.size(), 2u);
        EXPECT_EQ(figure.curves[0].name.rfind("forward/binary64: best h ~ s^0", 0), 0u)
            << figure.curves[0].name;
        EXPECT_EQ(figure.curves[0].points.size(), 9u);

        const std::string svg = folder.filePath(QStringLiteral("%1.svg").arg(kind)).toStdString();
        const inprocess::Outcome batch = inprocess::runArgs(
            {"--sweep-h", "1", "--function", "sin", "--formula", "forward,central", "--precision",
             "binary64", "--seed", "3", "--best-h-noise", "1E-12:1E-4:9", "--noise-kind", kind,
             "--plot", svg, "--size", "700x400"});
        ASSERT_EQ(batch.status, 0) << batch.err;
        EXPECT_EQ(batch.out.substr(0, batch.out.find('\n')),
                  "s\tforward/binary64\tcentral/binary64");
        EXPECT_TRUE(inprocess::contents(svg) == figureSvg(figure, QSize(700, 400)));
    }
}

// A bad range says why and keeps the last picture; the dialog follows the
// study's seed.
TEST(NoiseSweepDialog, SaysBadFieldsAndFollowsTheStudy)
{
    StudyWindow window(1, 1E-3, 0, 10, '.');
    StudyFile study = forwardAndCentral();
    study.choice.hPoints = 100;
    ASSERT_TRUE(window.loadStudy(study));
    NoiseSweepDialog *dialog = window.showNoiseSweep();
    dialog->levelsBox->setValue(4);
    ASSERT_EQ(dialog->study().choice.seed, 3u);
    const struct
    {
        const char *from, *to, *problem;
    } rows[] = {{"0", "1E-4", "s from must be a number above 0"},
                {"1E-8", "1E-9", "s to must be a number above s from"},
                {"1E-8", "x", "s to must be a number above s from"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.problem);
        dialog->fromField->setText(row.from);
        dialog->toField->setText(row.to);
        dialog->recompute();
        EXPECT_EQ(dialog->problemLabel->text().toStdString(), row.problem);
        EXPECT_EQ(dialog->plot->figure().curves.size(), 2u);
    }
    dialog->fromField->setText("1E-10");
    dialog->toField->setText("1E-6");
    dialog->recompute();
    EXPECT_TRUE(dialog->problemLabel->text().isEmpty());
    window.seedBox->setValue(11);
    EXPECT_EQ(window.curves().choice.seed, 11u);
    EXPECT_EQ(dialog->study().choice.seed, 11u);
    EXPECT_EQ(dialog->study().chosen.experiments[0].function.seed(), 11u);
}

// Away from the window's thread: the picture comes once computed, the
// plot marked busy meanwhile; only the newest request is shown, and a
// dialog closed mid-computation stops it.
TEST(NoiseSweepDialog, ComputesInTheBackground)
{
    StudyChoice choice = forwardAndCentral().choice;
    choice.hPoints = 200;
    const TestFunction sine = *TestFunction::parse("sin");
    {
        NoiseSweepDialog dialog('.', true);
        dialog.levelsBox->setValue(5);
        dialog.setStudy(sine, choice);
        EXPECT_TRUE(dialog.plot->busy());
        // A newer request: the seed 8 study is the one shown.
        choice.seed = 8;
        dialog.setStudy(sine, choice);
        QElapsedTimer waited;
        waited.start();
        while (dialog.plot->busy() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_FALSE(dialog.plot->busy());
        EXPECT_EQ(dialog.study().choice.seed, 8u);
        EXPECT_EQ(dialog.plot->figure().curves.size(), 2u);
        EXPECT_EQ(dialog.plot->figure().curves[0].points.size(), 5u);
    }
    auto *closing = new NoiseSweepDialog('.', true);
    choice.hPoints = 20000;
    closing->setStudy(sine, choice);
    delete closing; // cancels and waits for the computation
}
