#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

#include "StudyChoices.h"
#include "views/StudyWindow.h"

namespace {
// A window whose studies are computed on a worker thread, as the program
// computes them; the other tests compute at once.
struct InBackground
{
    InBackground() { StudyWindow::setComputingInBackground(true); }
    ~InBackground() { StudyWindow::setComputingInBackground(false); }
};

struct BackgroundStudy
{
    InBackground background; // before the window, which computes when made
    StudyWindow window{1, 1E-3, 0, 10, '.'};
    int shown = 0;

    // The first study, then every f′ formula in every precision ticked at
    // once: 42 curves, asked for as one change.
    bool start42Curves()
    {
        QObject::connect(&window, &StudyWindow::studyShown, [this] { ++shown; });
        if (!waitShown(1))
            return false;
        tickAllFirstDerivativeCurves(window);
        return window.computing();
    }

    bool waitShown(int count)
    {
        return QTest::qWaitFor([&] { return shown >= count; }, 120000);
    }
};
} // namespace

// The window answers while 42 curves are computed: a timer that fires every
// 10 ms is never late by more than a redraw, and the plots show a mark
// while the work takes longer than its delay; then the 42 curves show.
TEST(StudyWindowComputing, AnswersInputDuring42Curves)
{
    BackgroundStudy study;
    study.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&study.window));
    ASSERT_TRUE(study.start42Curves()) << "the study was not computed in the background";
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    bool marked = false;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last - 10);
        last = now;
        marked = marked || study.window.hPlot->busy();
    });
    probe.start();
    ASSERT_TRUE(study.waitShown(2));
    probe.stop();
    EXPECT_EQ(study.window.curves().overH.size(), 42u);
    EXPECT_FALSE(study.window.computing());
    EXPECT_FALSE(study.window.hPlot->busy());
    // Generous for a loaded two-core machine, where drawing the 42 arrived
    // curves alone takes some 140 ms; the benchmarks give the real figures.
    EXPECT_LT(worst, 400) << "the event loop was held for " << worst << " ms";
    if (clock.elapsed() > 2 * StudyWindow::kProgressDelay) {
        EXPECT_TRUE(marked) << "no progress mark during " << clock.elapsed() << " ms";
    }
}

// A second request cancels the first, whose result never shows; Esc
// cancels a computation and keeps the window open, saying that the plots
// show the last study.
TEST(StudyWindowComputing, TheNewestRequestWins)
{
    BackgroundStudy study;
    ASSERT_TRUE(study.start42Curves());
    study.window.functionBox->setEditText(QStringLiteral("exp(x)"));
    study.window.recompute();
    ASSERT_TRUE(study.waitShown(2));
    // Time for a late first result to arrive, were it sent.
    QTest::qWait(300);
    EXPECT_EQ(study.shown, 2);
    EXPECT_EQ(study.window.curves().caption, "exp(x)");
    EXPECT_EQ(study.window.curves().overH.size(), 42u);
    EXPECT_TRUE(study.window.hPlot->notice().isEmpty());

    study.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&study.window));
    study.window.functionBox->setEditText(QStringLiteral("sin(x)*x"));
    study.window.recompute();
    ASSERT_TRUE(study.window.computing());
    QTest::keyClick(&study.window, Qt::Key_Escape);
    EXPECT_FALSE(study.window.computing());
    EXPECT_TRUE(study.window.isVisible()) << "Esc closed the window during a computation";
    EXPECT_EQ(study.window.hPlot->notice().toStdString(),
              "showing the last study: the computation was cancelled");
    QTest::qWait(300);
    EXPECT_EQ(study.shown, 2);
    EXPECT_EQ(study.window.curves().caption, "exp(x)");
    // Idle, Esc closes it.
    QTest::keyClick(&study.window, Qt::Key_Escape);
    EXPECT_FALSE(study.window.isVisible());
}
