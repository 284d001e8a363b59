#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <numeric>
#include <set>
#include <string>

#include "app/MainWindow.h"
#include "display/StudyPlots.h"
#include "experiments/Lessons.h"
#include "experiments/StudyFile.h"
#include "experiments/TestFunction.h"
#include "views/StudyWindow.h"
#include "widgets/ErrorBox.h"

namespace {
StudyFile lessonStudy(std::string_view name)
{
    const auto lesson = lessonByName(name);
    EXPECT_TRUE(lesson) << lesson.error();
    const auto study = loadStudyFile(lessonPath(**lesson));
    EXPECT_TRUE(study) << study.error();
    return study ? *study : StudyFile{};
}

// The lesson's study over h, computed as the window computes it.
StudyCurves lessonCurves(std::string_view name)
{
    const StudyChoice choice = lessonStudy(name).choice;
    return computeStudy(*TestFunction::parse(choice.function), choice);
}

// The curve's figures by its column's name, "central/binary64".
const CurveFigures &figuresOf(const StudyCurves &curves, const std::string &column)
{
    const auto &columns = curves.chosen.columns;
    const auto found = std::find(columns.begin(), columns.end(), column);
    EXPECT_NE(found, columns.end()) << column;
    return curves.figures.at(std::size_t(found - columns.begin()));
}

double slopeOf(const StudyCurves &curves, const std::string &column)
{
    const auto &slope = figuresOf(curves, column).slope;
    EXPECT_TRUE(slope) << column;
    return slope ? slope->slope : NAN;
}

// Runs `command`, answering an error box by OK; the box's text, "" when
// none showed.
std::string boxShownBy(const std::function<void()> &command)
{
    std::string shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            box && box->isVisible()) {
            shown = box->text().toStdString();
            box->accept();
        }
    });
    poll.start(5);
    command();
    return shown;
}

std::string knownNames()
{
    return "first-picture, orders, precisions, complex-step, second-derivative, along-x, "
           "noise, step-selectors";
}

struct BatchOutcome
{
    int status = -1;
    std::string out, err;
};

BatchOutcome runBatch(const QStringList &args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(SLOPEWISE_BATCH_PROGRAM), args);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}
} // namespace

// The folder holds exactly the table's lessons; each reads without a
// problem, has a caption of one paragraph, and is the text this program
// writes for its study (so it was written by the program, caption added).
TEST(Lessons, EveryFileReadsAndHasACaption)
{
    const QDir folder(QString::fromStdString(lessonsFolder()));
    ASSERT_TRUE(folder.exists()) << lessonsFolder();
    std::set<std::string> files, names;
    for (const QString &file : folder.entryList({QStringLiteral("*")}, QDir::Files))
        files.insert(file.toStdString());
    for (const Lesson &lesson : kLessons) {
        SCOPED_TRACE(std::string(lesson.name));
        names.insert(std::string(lesson.name) + ".slopewise");
        QFile file(QString::fromStdString(lessonPath(lesson)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::string text = file.readAll().toStdString();
        const auto study = readStudyFile(text);
        ASSERT_TRUE(study) << study.error();
        EXPECT_EQ(studyFileText(*study), text);
        EXPECT_FALSE(study->caption.empty());
        EXPECT_EQ(study->caption.find('\n'), std::string::npos);
        EXPECT_FALSE(lesson.title.empty());
    }
    EXPECT_EQ(files, names);
}

// Names are looked up in the table only: a near name, an empty one or a
// path is refused with the known names.
TEST(Lessons, NamesAreNotPaths)
{
    const struct
    {
        const char *name;
        std::string message;
    } rows[] = {
        {"order", "unknown lesson \"order\"; the lessons are: " + knownNames()},
        {"", "unknown lesson \"\"; the lessons are: " + knownNames()},
        {"orders.slopewise",
         "unknown lesson \"orders.slopewise\"; the lessons are: " + knownNames()},
        {"../lessons/orders",
         "lesson \"../lessons/orders\" is a name, not a path; the lessons are: " + knownNames()},
        {"/etc/passwd",
         "lesson \"/etc/passwd\" is a name, not a path; the lessons are: " + knownNames()},
        {"..", "lesson \"..\" is a name, not a path; the lessons are: " + knownNames()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto lesson = lessonByName(row.name);
        ASSERT_FALSE(lesson);
        EXPECT_EQ(lesson.error(), row.message);
    }
    for (const Lesson &lesson : kLessons) {
        const auto found = lessonByName(lesson.name);
        ASSERT_TRUE(found) << found.error();
        EXPECT_EQ(*found, &lesson);
    }
}

// What the captions say, computed: the slopes, best h and floors of the
// curves as the window's legend gives them.
TEST(Lessons, FirstPictureSlope1AndBestHNearRootEps)
{
    const StudyCurves curves = lessonCurves("first-picture");
    EXPECT_NEAR(slopeOf(curves, "forward/binary64"), 1, 0.1);
    const double best = figuresOf(curves, "forward/binary64").best.h;
    EXPECT_GT(best, 1.5E-8 / 3);
    EXPECT_LT(best, 1.5E-8 * 3);
}

TEST(Lessons, OrdersShowSlopes1246)
{
    const StudyCurves curves = lessonCurves("orders");
    const struct
    {
        const char *column;
        double slope;
    } rows[] = {{"forward/binary128", 1},
                {"central/binary128", 2},
                {"five-point/binary128", 4},
                {"seven-point/binary128", 6}};
    ASSERT_EQ(curves.figures.size(), std::size(rows));
    double bestH = 0, bestError = INFINITY;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.column);
        EXPECT_NEAR(slopeOf(curves, row.column), row.slope, 0.1);
        // The higher the order, the larger the best h and the lower the floor.
        const RobustBest &best = figuresOf(curves, row.column).best;
        EXPECT_GT(best.h, bestH);
        EXPECT_LT(best.median, bestError);
        bestH = best.h;
        bestError = best.median;
    }
}

// The precisions and the second derivative: from the coarsest format to the
// finest, the best h and the floor fall; where a curve has a slope it is
// the formula's order, 2.
TEST(Lessons, FloorsFallWithEps)
{
    const struct
    {
        const char *lesson;
        std::vector<std::string> columns; // from the largest eps down
    } rows[] = {
        {"precisions",
         {"central/binary16", "central/binary32", "central/binary64", "central/extended",
          "central/binary128"}},
        {"second-derivative",
         {"three-point/binary32", "three-point/binary64", "three-point/extended",
          "three-point/binary128"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.lesson);
        const StudyCurves curves = lessonCurves(row.lesson);
        ASSERT_EQ(curves.figures.size(), row.columns.size());
        double bestH = INFINITY, floor = INFINITY;
        for (const std::string &column : row.columns) {
            SCOPED_TRACE(column);
            const CurveFigures &figures = figuresOf(curves, column);
            EXPECT_LT(figures.best.h, bestH);
            EXPECT_LT(figures.best.median, floor);
            bestH = figures.best.h;
            floor = figures.best.median;
            if (column != "central/binary16") {
                EXPECT_NEAR(slopeOf(curves, column), 2, 0.1);
            }
        }
    }
}

// The complex step has no round-off floor: from h = 1E-100 to 1E-20 its
// error stays at the rounding level of exp(1), while the central
// difference's error grows as h shrinks.
TEST(Lessons, ComplexStepHasNoFloor)
{
    const StudyCurves curves = lessonCurves("complex-step");
    const auto &columns = curves.chosen.columns;
    const auto complexStep = std::size_t(
        std::find(columns.begin(), columns.end(), "complex-step/binary64") - columns.begin());
    ASSERT_LT(complexStep, columns.size());
    const double roundingLevel = 2 * 0x1p-53 * std::numbers::e;
    int checked = 0;
    for (const CurvePoint &point : curves.overH[complexStep].points)
        if (point.at >= 1E-100 && point.at <= 1E-20) {
            SCOPED_TRACE(point.at);
            EXPECT_FALSE(point.failed);
            EXPECT_LE(point.error, roundingLevel);
            ++checked;
        }
    EXPECT_GT(checked, 300);
    EXPECT_NEAR(slopeOf(curves, "central/binary64"), 2, 0.1);
    EXPECT_GT(figuresOf(curves, "central/binary64").best.median, 1000 * roundingLevel);
}

// Along x the central difference's error dips where cos x vanishes, by more
// than a hundredfold below its largest value.
TEST(Lessons, AlongXDipsWhereTheThirdDerivativeVanishes)
{
    const StudyCurves curves = lessonCurves("along-x");
    ASSERT_EQ(curves.along.size(), 1u);
    const auto &points = curves.along.front().points;
    double largest = 0;
    for (const CurvePoint &point : points)
        largest = std::max(largest, static_cast<double>(point.error));
    EXPECT_NEAR(largest, 1E-6 / 6, 0.1E-6 / 6);
    for (const double zero :
         {std::numbers::pi / 2, 3 * std::numbers::pi / 2, 5 * std::numbers::pi / 2}) {
        SCOPED_TRACE(zero);
        double least = INFINITY;
        for (const CurvePoint &point : points)
            if (std::abs(point.at - zero) < 0.05)
                least = std::min(least, static_cast<double>(point.error));
        EXPECT_LT(least, largest / 100);
    }
}

// Each lesson opens in the window from the Lessons menu, replacing the
// present study, its caption shown; the main window opens one by name as
// the command line's --lesson does, and an unknown name is named in the
// error box with the known ones.
// Noise of deviation s in f: the best h of the forward difference grows as
// s^(1/2) over the present curve and the kept ones (s = 1E-13 ... 1E-4),
// each noisy curve's slope is still the order, and the noise measured at x
// is within a factor 2 of s.
TEST(Lessons, NoiseMovesTheBestHAsRootS)
{
    const StudyFile study = lessonStudy("noise");
    ASSERT_EQ(study.kept.size(), 4u);
    std::vector<double> logS, logH;
    const double deviations[] = {1E-13, 1E-10, 1E-7, 1E-4};
    std::vector<StudyChoice> noisy(study.kept.begin() + 1, study.kept.end());
    noisy.push_back(study.choice);
    for (std::size_t k = 0; k < noisy.size(); ++k) {
        SCOPED_TRACE(noisy[k].function);
        const StudyCurves curves = computeStudy(*TestFunction::parse(noisy[k].function), noisy[k]);
        const CurveFigures &figures = figuresOf(curves, "forward/binary64");
        ASSERT_TRUE(figures.slope);
        EXPECT_NEAR(figures.slope->slope, 1, 0.1);
        ASSERT_TRUE(curves.noise.front().noise);
        EXPECT_GT(*curves.noise.front().noise, deviations[k] / 2);
        EXPECT_LT(*curves.noise.front().noise, deviations[k] * 2);
        logS.push_back(std::log10(deviations[k]));
        logH.push_back(std::log10(figures.best.h));
    }
    // The least-squares slope of log best h against log s.
    const double meanS = std::accumulate(logS.begin(), logS.end(), 0.0) / double(logS.size());
    const double meanH = std::accumulate(logH.begin(), logH.end(), 0.0) / double(logH.size());
    double sxy = 0, sxx = 0;
    for (std::size_t k = 0; k < logS.size(); ++k) {
        sxy += (logS[k] - meanS) * (logH[k] - meanH);
        sxx += (logS[k] - meanS) * (logS[k] - meanS);
    }
    EXPECT_NEAR(sxy / sxx, 0.5, 0.1);
    // Without noise the best h is near sqrt(eps), below every noisy one.
    const StudyCurves smooth = computeStudy(*TestFunction::parse("sin"), study.kept.front());
    EXPECT_LT(figuresOf(smooth, "forward/binary64").best.h, std::pow(10.0, logH.front()));
}

TEST(Lessons, OpenInTheWindow)
{
    StudyWindow window(1, 1E-3, 0, 10, '.');
    const QList<QAction *> items = window.lessonsMenu->actions();
    ASSERT_EQ(items.size(), qsizetype(kLessons.size()));
    EXPECT_EQ(window.lessonsMenu->title(), QStringLiteral("&Lessons"));
    EXPECT_EQ(window.menuBar->actions().indexOf(window.lessonsMenu->menuAction()),
              window.menuBar->actions().indexOf(window.viewMenu->menuAction()) + 1);
    for (std::size_t k = 0; k < kLessons.size(); ++k) {
        SCOPED_TRACE(std::string(kLessons[k].name));
        EXPECT_TRUE(items[qsizetype(k)]->text().endsWith(
            QString::fromStdString(std::string(kLessons[k].title))));
        EXPECT_EQ(boxShownBy([&] { items[qsizetype(k)]->trigger(); }), "");
        const StudyFile study = lessonStudy(kLessons[k].name);
        EXPECT_TRUE(window.study() == study);
        EXPECT_EQ(window.captionLabel->text().toStdString(), study.caption);
        EXPECT_FALSE(window.captionLabel->isHidden());
    }
    // The step selectors' lesson judges every selector on its one curve.
    EXPECT_EQ(window.selectorCurves().selectors.size(), stepSelectors().size());
    EXPECT_EQ(window.selectorCurves().points.size(), 201u);

    // An unknown name opens no study window.
    TForm1 fresh;
    EXPECT_EQ(boxShownBy([&] { fresh.openLesson(QStringLiteral("nothing")); }),
              errorBoxText(QString::fromStdString(lessonByName("nothing").error())).toStdString());
    EXPECT_EQ(fresh.ErrorStudy1, nullptr);

    TForm1 form;
    EXPECT_EQ(boxShownBy([&] { form.openLesson(QStringLiteral("orders")); }), "");
    ASSERT_NE(form.ErrorStudy1, nullptr);
    EXPECT_TRUE(form.ErrorStudy1->isVisible());
    EXPECT_TRUE(form.ErrorStudy1->study() == lessonStudy("orders"));
    for (const char *name : {"nothing", "../lessons/orders"}) {
        SCOPED_TRACE(name);
        const std::string message = lessonByName(name).error();
        EXPECT_EQ(boxShownBy([&] { form.openLesson(QString::fromUtf8(name)); }),
                  errorBoxText(QString::fromStdString(message)).toStdString());
        EXPECT_TRUE(form.ErrorStudy1->study() == lessonStudy("orders"));
    }
}

// slopewise-batch --lesson NAME is --study of the lesson's file, options
// after it overriding; an unknown or path-like name exits with 64 and the
// known names.
TEST(Lessons, BatchOption)
{
    const QString file = QString::fromStdString(lessonPath(**lessonByName("orders")));
    const struct
    {
        const char *name;
        QStringList lesson, study;
    } same[] = {
        {"the lesson", {"--lesson", "orders", "--summary"}, {"--study", file, "--summary"}},
        {"an option after it",
         {"--lesson=orders", "--formula", "central", "--summary"},
         {"--study", file, "--formula", "central", "--summary"}},
    };
    for (const auto &row : same) {
        SCOPED_TRACE(row.name);
        const BatchOutcome lesson = runBatch(row.lesson), study = runBatch(row.study);
        EXPECT_EQ(lesson.status, 0) << lesson.err;
        EXPECT_EQ(lesson.out, study.out);
        EXPECT_NE(lesson.out, "");
    }
    const struct
    {
        const char *name;
        QStringList args;
        std::string message;
    } refused[] = {
        {"unknown",
         {"--lesson", "order", "--summary"},
         "unknown lesson \"order\"; the lessons are: " + knownNames()},
        {"a path",
         {"--lesson", file, "--summary"},
         "lesson \"" + file.left(64).toStdString() + "\"" + (file.size() > 64 ? "..." : "") +
             " is a name, not a path; the lessons are: " + knownNames()},
        {"no name", {"--lesson"}, "unknown lesson \"\"; the lessons are: " + knownNames()},
    };
    for (const auto &row : refused) {
        SCOPED_TRACE(row.name);
        const BatchOutcome outcome = runBatch(row.args);
        EXPECT_EQ(outcome.status, 64);
        EXPECT_EQ(outcome.err, "slopewise-batch: option '--lesson': " + row.message +
                                   "\nTry 'slopewise-batch --help'.\n");
        EXPECT_EQ(outcome.out, "");
    }
}

// Every lesson is named in the README (with its menu title) and in both
// manual pages, so a row added to the table without a word there fails.
TEST(Lessons, DocumentsNameEveryLesson)
{
    const QDir source(QString::fromStdString(lessonsFolder()) + QStringLiteral("/../.."));
    const auto text = [&](const char *relative) {
        QFile file(source.filePath(QString::fromUtf8(relative)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
        // roff's escaped hyphens as plain ones.
        return QString::fromUtf8(file.readAll())
            .replace(QStringLiteral("\\-"), QStringLiteral("-"));
    };
    const QString readme = text("README.md");
    const QString pages[] = {text("docs/man/slopewise.1"), text("docs/man/slopewise-batch.1")};
    for (const Lesson &lesson : kLessons) {
        const QString name = QString::fromUtf8(lesson.name.data(), qsizetype(lesson.name.size()));
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(readme.contains(QLatin1Char('`') + name + QLatin1Char('`')));
        EXPECT_TRUE(readme.contains(
            QString::fromUtf8(lesson.title.data(), qsizetype(lesson.title.size()))));
        for (const QString &page : pages)
            EXPECT_TRUE(page.contains(name));
    }
}
