// Study > Copy as Command gives one slopewise-batch command line that,
// run by a POSIX shell, writes each plot's SVG and CSV byte for byte as the
// window's Save Image As and Save Data As CSV write them.

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

#include "display/StudyFigures.h"
#include "experiments/StudyFile.h"
#include "platform/TextFile.h"
#include "views/StudyPlot.h"
#include "views/StudyWindow.h"

namespace {
std::string readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
}

// Where two texts part: the first differing byte with some text around it
// in each, for a failure's message.
std::string whereTheyPart(const std::string &a, const std::string &b)
{
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const std::size_t from = at < 80 ? 0 : at - 80;
    return "at byte " + std::to_string(at) + ":\n" + a.substr(from, 200) + "\n---\n" +
           b.substr(from, 200);
}

// Runs `command` with sh -c in `folder`, the batch program first on the
// path; its exit status and standard error.
std::pair<int, std::string> runInShell(const QString &command, const QString &folder)
{
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", QFileInfo(QStringLiteral(SLOPEWISE_BATCH_PROGRAM)).absolutePath() +
                                   ':' + environment.value("PATH"));
    // The locale's separator must not matter: the command names its own.
    environment.insert("LC_ALL", "C");
    environment.insert("HOME", folder);
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(folder);
    shell.start("/bin/sh", {"-c", command});
    if (!shell.waitForFinished(300000))
        return {-1, "timed out"};
    return {shell.exitCode(), shell.readAllStandardError().toStdString()};
}

struct Row
{
    const char *name;
    char separator;
    const char *fileName; // the study file the window saved last, or none
    StudyFile study;
};

std::vector<Row> rows()
{
    // Both derivatives in two precisions, a kept set, selectors on a chosen
    // curve, a presentation size; saved under a name a shell must quote.
    StudyFile every;
    StudyChoice &c = every.choice;
    c.function = "exp(x)*x^2";
    c.formulas = {FormulaId::Central, FormulaId::Forward, FormulaId::ThreePoint2};
    c.precisions = {Precision::Binary32, Precision::Binary64};
    c.x = 0.75;
    c.alongH = 1E-4;
    c.hPoints = 50;
    c.x0 = -1;
    c.x1 = 2;
    every.selectors = {SelectorId::Fixed, SelectorId::CurtisReid};
    every.selectorIntervals = 12;
    every.judged = "forward/binary32";
    every.presentationScale = 1.5;
    StudyChoice kept = c;
    kept.function = "sin";
    kept.precisions = {Precision::Binary64};
    every.kept = {kept};
    every.caption = "A caption the figures do not show.";

    // f'' alone, relative errors, no selector, comma separator.
    StudyFile second;
    second.choice.derivatives.set(1, false);
    second.choice.formulas = {FormulaId::ThreePoint2};
    second.choice.precisions = {Precision::X87, Precision::Binary128};
    second.choice.relative = true;
    second.choice.x = 2.5;
    second.choice.hPoints = 40;
    second.selectors = {};
    second.selectorIntervals = 8;
    // Noise drawn with a seed of its own (and another in a kept set), the
    // selectors judged also by the measured noise.
    StudyFile noisy;
    noisy.choice.function = "sin(x) + noise(1e-8)";
    noisy.choice.derivatives = {1};
    noisy.choice.formulas = {FormulaId::Forward};
    noisy.choice.precisions = {Precision::Binary64};
    noisy.choice.x = 1;
    noisy.choice.hPoints = 60;
    noisy.choice.x0 = 0.1;
    noisy.choice.x1 = 6.2;
    noisy.choice.seed = 4000000000u;
    noisy.selectors = {SelectorId::Fixed, SelectorId::CurtisReid};
    noisy.selectorIntervals = 10;
    noisy.noiseSelectors = true;
    StudyChoice otherSeed = noisy.choice;
    otherSeed.seed = 7;
    noisy.kept = {otherSeed};
    return {{"every part, quoted name", '.', "it's my study.slopewise", every},
            {"f'' alone, comma", ',', nullptr, second},
            {"seed and noise forms", '.', nullptr, noisy}};
}
} // namespace

TEST(CopyCommand, ShellRunWritesTheWindowsFiles)
{
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        StudyWindow window(1, 1E-3, 0, 10, row.separator);
        window.resize(1100, 800);
        window.show();
        if (row.fileName) {
            const QString path = folder.filePath(QString::fromUtf8(row.fileName));
            ASSERT_EQ(replaceFileContents(path.toStdString(), studyFileText(row.study)), 0);
            ASSERT_TRUE(window.openStudyFile(path));
        } else {
            ASSERT_TRUE(window.loadStudy(row.study));
        }
        window.copyCommandAction->trigger();
        const QString command = QApplication::clipboard()->text();
        ASSERT_EQ(command, window.command());
        ASSERT_TRUE(command.startsWith("slopewise-batch ")) << command.toStdString();

        const QString prefix =
            row.fileName ? QFileInfo(row.fileName).completeBaseName() : QStringLiteral("study");
        const auto [status, errors] = runInShell(command, folder.path());
        ASSERT_EQ(status, 0) << errors << "\n" << command.toStdString();
        const StudyPlot *plots[] = {window.hPlot, window.xPlot, window.selectorPlot};
        for (std::size_t k = 0; k < std::size(plots); ++k) {
            const QString base = folder.filePath(prefix + kStudyFigureNames[k]);
            SCOPED_TRACE(base.toStdString());
            for (const char *ending : {".svg", ".csv"}) {
                const QString windowFile = base + ".window" + ending;
                ASSERT_TRUE(plots[k]->save(windowFile));
                const std::string batch = readFile(base + ending), shown = readFile(windowFile);
                EXPECT_TRUE(batch == shown) << ending << ' ' << whereTheyPart(batch, shown);
            }
        }
    }
}

// The shell reads each word back as it was, whatever it holds.
TEST(CopyCommand, ShellWordsReadBack)
{
    QTemporaryDir folder;
    for (const std::string text : {"plain-name_1.5", "it's", "a b", "$(rm -rf x)", "`x`", "'",
                                   "\"q\"", "back\\slash", "f\u2032", "", "line\nfeed", "*"}) {
        SCOPED_TRACE(text);
        QProcess shell;
        shell.start("/bin/sh", {"-c", QString::fromStdString("printf %s " + shellWord(text))});
        ASSERT_TRUE(shell.waitForFinished(60000));
        EXPECT_EQ(shell.readAllStandardOutput().toStdString(), text);
    }
}
