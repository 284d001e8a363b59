// The error study's presentation size: View's Zoom In, Zoom Out and Actual
// Size scale the controls' font and every text of the three plots, from any
// focused control, and the size is kept for the next window.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "views/StudyWindow.h"

namespace {
// The settings' key removed before and after each test, so that no test
// sees another's size (the run's settings are in a temporary folder).
class StudyZoom : public ::testing::Test
{
  protected:
    void SetUp() override { QSettings().remove(QLatin1String(StudyWindow::kScaleKey)); }
    void TearDown() override { QSettings().remove(QLatin1String(StudyWindow::kScaleKey)); }

    std::unique_ptr<StudyWindow> open()
    {
        auto window = std::make_unique<StudyWindow>(1, 1E-3, 0, 10, '.');
        window->resize(StudyWindow::kFitSize);
        return window;
    }

    // Each plot's texts and the controls' font at `scale`.
    static void expectScale(const StudyWindow &window, double scale, qreal basePoints)
    {
        EXPECT_EQ(window.presentationScale(), scale);
        for (const StudyPlot *plot : {window.hPlot, window.xPlot, window.selectorPlot})
            EXPECT_EQ(plot->figure().textScale, scale) << plot->accessibleName().toStdString();
        EXPECT_DOUBLE_EQ(window.formulaList->font().pointSizeF(), basePoints * scale);
        EXPECT_DOUBLE_EQ(window.xField->font().pointSizeF(), basePoints * scale);
    }
};

struct Press
{
    Qt::Key key;
    double scale; // the presentation size after it
};
} // namespace

TEST_F(StudyZoom, KeysStepThroughTheSizesWhereverTheFocusIs)
{
    const auto window = open();
    const qreal base = window->font().pointSizeF();
    ASSERT_GT(base, 0);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const Press presses[] = {
        {Qt::Key_Plus, 1.1},   {Qt::Key_Equal, 1.25}, {Qt::Key_Plus, 1.5},
        {Qt::Key_Plus, 1.75},  {Qt::Key_Plus, 2},     {Qt::Key_Plus, 2},  // the largest stays
        {Qt::Key_Minus, 1.75}, {Qt::Key_0, 1},        {Qt::Key_Minus, 1}, // the smallest stays
    };
    for (QWidget *focus :
         {static_cast<QWidget *>(window->hPlot), static_cast<QWidget *>(window->selectorPlot),
          static_cast<QWidget *>(window->formulaList), static_cast<QWidget *>(window->xField),
          static_cast<QWidget *>(window->selectorTable)}) {
        SCOPED_TRACE(focus->accessibleName().toStdString());
        focus->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return focus->hasFocus(); }));
        for (const Press &press : presses) {
            SCOPED_TRACE(QKeySequence(Qt::CTRL | press.key).toString().toStdString());
            QTest::keyClick(focus, press.key, Qt::ControlModifier);
            expectScale(*window, press.scale, base);
            EXPECT_TRUE(focus->hasFocus());
        }
    }
    // Ctrl+W closes the window from a plot as well.
    window->hPlot->setFocus();
    QTest::keyClick(window->hPlot, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }));
}

TEST_F(StudyZoom, TheSizeIsKeptForTheNextWindow)
{
    qreal base = 0;
    {
        const auto window = open();
        base = window->font().pointSizeF();
        EXPECT_EQ(window->presentationScale(), 1);
        window->zoomIn();
        window->zoomIn();
        window->zoomIn();
        expectScale(*window, 1.5, base);
    }
    const auto next = open();
    expectScale(*next, 1.5, base);
    EXPECT_EQ(QSettings().value(QLatin1String(StudyWindow::kScaleKey)).toDouble(), 1.5);
    // A computed study keeps the size: new figures take it too.
    next->xField->setText(QStringLiteral("2"));
    next->recompute();
    expectScale(*next, 1.5, base);
    next->setPresentationScale(1);
    EXPECT_EQ(open()->presentationScale(), 1);
}

// A size set from outside (a study file) is taken between the steps and
// brought within them; the keys step on from it.
TEST_F(StudyZoom, ASizeBetweenTheStepsIsTakenAndOneOutsideThemBounded)
{
    const struct
    {
        double set, taken, in, out;
    } rows[] = {
        {1.3, 1.3, 1.5, 1.25},  {1.1, 1.1, 1.25, 1}, {0.5, 1, 1.1, 1}, // below the smallest
        {7, 2, 2, 1.75},                                               // above the largest
        {NAN, 1, 1.1, 1},                                              // no number
        {INFINITY, 2, 2, 1.75},
    };
    const auto window = open();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.set);
        window->setPresentationScale(row.set);
        EXPECT_EQ(window->presentationScale(), row.taken);
        window->zoomIn();
        EXPECT_EQ(window->presentationScale(), row.in);
        window->setPresentationScale(row.set);
        window->zoomOut();
        EXPECT_EQ(window->presentationScale(), row.out);
    }
}

// At every size the window still fits the room of a 1024 x 768 projector,
// its controls scrolling.
TEST_F(StudyZoom, TheWindowFitsItsRoomAtEverySize)
{
    const auto window = open();
    for (const double scale : StudyWindow::kScaleSteps) {
        SCOPED_TRACE(scale);
        window->setPresentationScale(scale);
        const QSize least = window->minimumSizeHint();
        EXPECT_LE(least.width(), StudyWindow::kFitSize.width());
        EXPECT_LE(least.height(), StudyWindow::kFitSize.height());
    }
}

// Each access key of the window (Alt and a letter) names one control or
// menu: the menus' keys do not take the panel's.
TEST(StudyMenus, AccessKeysAreUnique)
{
    StudyWindow window(1, 1E-3, 0, 10, '.');
    std::map<QChar, QString> owners;
    const auto take = [&](const QString &text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        if (at < 0 || at + 1 >= text.size())
            return;
        const QChar key = text[at + 1].toLower();
        const auto [place, fresh] = owners.emplace(key, text);
        EXPECT_TRUE(fresh) << "Alt+" << QString(key).toStdString() << ": " << text.toStdString()
                           << " and " << place->second.toStdString();
    };
    for (const QLabel *label : window.findChildren<QLabel *>())
        take(label->text());
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>())
        take(button->text());
    for (const QAction *menu : window.menuBar->actions())
        take(menu->text());
    EXPECT_EQ(owners.count(QLatin1Char('u')), 1u);
}
