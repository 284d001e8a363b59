// The batch command against the window: for the same parameters the built
// slopewise-batch prints the memo's lines and the labels' texts, saves the
// panes' pixels, and ends with the status line's or the error box's message.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Sanitizers.h"
#include "app/MainWindow.h"
#include "batch/BatchOptions.h"
#include "batch/BatchRun.h"
#include "batch/SelectorBatch.h"
#include "compute/DifferenceRun.h"
#include "compute/Sweep.h"
#include "display/MeshText.h"
#include "display/PaneFigure.h"
#include "display/SelectorPlot.h"
#include "display/StudyFigureSvg.h"
#include "display/StudyPlots.h"
#include "experiments/Study.h"
#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "widgets/ErrorBox.h"

namespace {
// One run's parameters: the four field texts and the two plot boxes.
struct Case
{
    std::string x0, x1, n, h;
    bool logScale = false;
    bool lines = true;
};

std::string describe(const Case &c)
{
    return c.x0 + " " + c.x1 + " " + c.n + " " + c.h + (c.logScale ? " log" : "") +
           (c.lines ? "" : " pixels");
}

// What a run leaves for the user to see.
struct Outcome
{
    int status = 0;          // exit status; for the window what it would be
    std::string out;         // the listing's lines, then the labels
    std::string err;         // the status line's or the error box's message
    QImage pane1, pane2;     // the panes' bitmaps (--bare)
    QImage figure1, figure2; // the panes with their texts
};

std::uint64_t bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

// The lines of a text, each ended by LF.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        EXPECT_NE(end, std::string::npos) << "the last line is ended";
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

QImage rgb32(const QImage &image)
{
    QImage converted = image.convertToFormat(QImage::Format_RGB32);
    converted.setDevicePixelRatio(1);
    return converted;
}

std::string labelLines(const TForm1 &form)
{
    std::string out;
    const std::pair<const char *, TLabel *> labels[] = {
        {"L_D1max", form.L_D1max},   {"L_D1min", form.L_D1min},  {"L_D1xmin", form.L_D1xmin},
        {"L_D1xmax", form.L_D1xmax}, {"L_D2max", form.L_D2max},  {"L_D2min", form.L_D2min},
        {"L_D2xmin", form.L_D2xmin}, {"L_D2xmax", form.L_D2xmax}};
    for (const auto &[name, label] : labels)
        out += std::string(name) + '\t' + label->text().toStdString() + '\n';
    return out;
}

// Start in the window, the results shown; the outcome as the batch command
// would report it with --listing --labels.
Outcome windowRun(const Case &c)
{
    TForm1 form;
    form.BegX->setText(QString::fromStdString(c.x0));
    form.EndX->setText(QString::fromStdString(c.x1));
    form.GridN->setText(QString::fromStdString(c.n));
    form.Mesh->setText(QString::fromStdString(c.h));
    form.CheckBox1->setChecked(false);
    form.CheckBox2->setChecked(c.logScale);
    form.CheckBox3->setChecked(c.lines);
    Outcome outcome;
    bool completed = false;
    try {
        form.Start1Click(nullptr);
        completed =
            form.StatusBar1->SimpleText() == QStringLiteral("Now you could change the parameters");
        if (!completed) {
            outcome.status = kExitCheckFailed;
            outcome.err = form.StatusBar1->SimpleText().toStdString() + '\n';
        }
    } catch (const std::exception &error) {
        outcome.status = kExitError;
        outcome.err = errorBoxText(exceptionMessage(error)).toStdString() + '\n';
    }
    if (!form.Memo1->document()->isEmpty())
        outcome.out = form.Memo1->toPlainText().toStdString() + '\n';
    if (completed)
        outcome.out += labelLines(form);
    outcome.pane1 = rgb32(form.Difference1->Canvas().bitmap());
    outcome.pane2 = rgb32(form.Difference2->Canvas().bitmap());
    outcome.figure1 =
        rgb32(paneFigureImage(form.Difference1->Canvas().bitmap(), form.Difference1->texts()));
    outcome.figure2 =
        rgb32(paneFigureImage(form.Difference2->Canvas().bitmap(), form.Difference2->texts()));
    return outcome;
}

QStringList parameterOptions(const Case &c)
{
    QStringList args{"--x0",   QString::fromStdString(c.x0), "--x1",   QString::fromStdString(c.x1),
                     "--grid", QString::fromStdString(c.n),  "--mesh", QString::fromStdString(c.h)};
    if (c.logScale)
        args << "--log";
    if (!c.lines)
        args << "--pixels";
    return args;
}

// Runs the built program in a fresh folder; gives what it printed and its
// exit status.
class BatchProgram
{
  public:
    BatchProgram() { EXPECT_TRUE(m_dir.isValid()); }

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Runs the program in another locale than C: LC_ALL `name`, its files
    // (if not the system's) in the folder `folder`.
    void setLocale(const QString &name, const QString &folder)
    {
        m_locale = name;
        m_localeFolder = folder;
    }

    // `redirect` is a shell redirection of the program's standard streams
    // ("2>/dev/full", ">&-"); with an address-space limit, the program runs
    // under prlimit.
    Outcome run(const QStringList &args, const QString &redirect = {},
                std::optional<quint64> addressSpace = std::nullopt)
    {
        QProcess process;
        // The test's environment (sanitizer options included), with a
        // home of its own and the C locale.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir.path());
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("LC_ALL", m_locale);
        if (!m_localeFolder.isEmpty())
            env.insert("LOCPATH", m_localeFolder);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        QStringList command{QStringLiteral(SLOPEWISE_BATCH_PROGRAM)};
        if (addressSpace)
            command = QStringList{QStringLiteral("prlimit"),
                                  QStringLiteral("--as=%1").arg(*addressSpace)} +
                      command;
        if (redirect.isEmpty())
            process.start(command.first(), command.mid(1) + args);
        else
            process.start(QStringLiteral("/bin/sh"),
                          QStringList{"-c", "exec \"$0\" \"$@\" " + redirect} + command + args);
        EXPECT_TRUE(process.waitForFinished(60000));
        Outcome outcome;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        outcome.status = process.exitCode();
        outcome.out = process.readAllStandardOutput().toStdString();
        outcome.err = process.readAllStandardError().toStdString();
        return outcome;
    }

    // A run with --listing --labels and both plots as PNG figures and,
    // when it succeeds, the same run again with --bare for the panes alone.
    Outcome runWithPlots(const QStringList &parameters)
    {
        const QStringList plots{"--plot1", path("p1.png"), "--plot2", path("p2.png")};
        const auto images = [&](QImage &first, QImage &second) {
            first = rgb32(QImage(path("p1.png")));
            second = rgb32(QImage(path("p2.png")));
        };
        QFile::remove(path("p1.png"));
        QFile::remove(path("p2.png"));
        Outcome outcome = run(parameters + QStringList{"--listing", "--labels"} + plots);
        if (outcome.status == kExitDone) {
            images(outcome.figure1, outcome.figure2);
            EXPECT_EQ(run(parameters + QStringList{"--bare"} + plots).status, kExitDone);
            images(outcome.pane1, outcome.pane2);
        }
        return outcome;
    }

    // The names in the folder, hidden ones included (a file left over
    // while writing starts with ".").
    QStringList names() const
    {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

  private:
    QTemporaryDir m_dir;
    QString m_locale = QStringLiteral("C");
    QString m_localeFolder;
};

// The options are refused before anything is printed: exit 64 with a
// message that holds `says`.
void expectRefused(BatchProgram &program, const QStringList &args, const char *says)
{
    SCOPED_TRACE(args.join(' ').toStdString());
    const Outcome outcome = program.run(args);
    EXPECT_EQ(outcome.status, kExitBadOption);
    EXPECT_NE(outcome.err.find(says), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
}

void expectSameOutcome(const Outcome &batch, const Outcome &window)
{
    EXPECT_EQ(batch.status, window.status);
    EXPECT_EQ(batch.out, window.out);
    EXPECT_EQ(batch.err, window.err);
    if (batch.status == kExitDone) {
        EXPECT_EQ(batch.pane1.size(), window.pane1.size());
        EXPECT_TRUE(batch.pane1 == window.pane1);
        EXPECT_TRUE(batch.pane2 == window.pane2);
        EXPECT_EQ(batch.figure1.size(), window.figure1.size());
        EXPECT_TRUE(batch.figure1 == window.figure1);
        EXPECT_TRUE(batch.figure2 == window.figure2);
    }
}

class Batch : public ::testing::Test
{
  protected:
    void SetUp() override { setDecimalSeparator('.'); }
    void TearDown() override { setDecimalSeparator('.'); }
    BatchProgram program;
};

TEST_F(Batch, SameResultsAsTheWindowForTheWorkedExamples)
{
    const Case cases[] = {
        {"0.", "10.", "500", "0.001"},                  // the initial fields
        {"0.", "10.", "500", "0.001", false, false},    // single pixels
        {"1", "2", "10", "0.001", true},                // log scale, no zero entry
        {"1", "2", "10", "0.001", true, false},         // log scale, single pixels
        {"0.", "10.", "500", "0.001", true},            // log of Diff2[0] = 0: division by zero
        {"-1", "1", "1", "0.001"},                      // mirrored points: a range of 0
        {"-4.63", "2.37", "172", "0.01"},               //
        {"0", "1", "10", "5"},                          // h wider than the interval
        {"0", "1", "10", "1e200"},                      // huge h
        {"0", "1", "10", "1e-20"},                      // X +- h round to X
        {"1e20", "2e20", "10", "0.001"},                // far from 0
        {"1", "1", "500", "0.001"},                     // interval check
        {"2", "1", "0", "0"},                           // only the first failing check speaks
        {"0", "10", "-5", "0"},                         // grid check
        {"0", "10", "500", "1e-400"},                   // mesh check: stored as 0
        {"abc", "10", "500", "0.001"},                  // conversion errors
        {"5", "1", "2.5", "0.001"},                     //
        {"0", "10", "500", "0,001"},                    //
        {"1e400", "10", "500", "0.001"},                // overflow when stored
        {"-1e308", "1e308", "1", "0.001"},              // overflow of the step
        {"0", "1.7e308", "4", "1e308"},                 // overflow in the loop: lines so far
        {"9.332636185032189e-302", "1", "1", "1e-315"}, // D2 overflow next to 0
        {"0", "10", "268435455", "0.001"},              // arrays too large
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(describe(c));
        expectSameOutcome(program.runWithPlots(parameterOptions(c)), windowRun(c));
    }
}

TEST_F(Batch, SameResultsAsTheWindowForRandomParameters)
{
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> start(-50, 50), width(1e-3, 40), exponent(-12, 1);
    std::uniform_int_distribution<int> grid(1, 3000), box(0, 1);
    int completed = 0;
    for (int k = 0; k < 12; ++k) {
        const double x0 = start(random);
        const double x1 = x0 + width(random);
        Case c{FloatToStr(x0, '.'),
               FloatToStr(x1, '.'),
               std::to_string(grid(random)),
               FloatToStr(std::pow(10.0, exponent(random)), '.'),
               box(random) == 1,
               box(random) == 1};
        SCOPED_TRACE(describe(c));
        const Outcome window = windowRun(c);
        completed += window.status == kExitDone;
        expectSameOutcome(program.runWithPlots(parameterOptions(c)), window);
    }
    // Most sets plot, so the pixels are compared, not only the messages.
    EXPECT_GE(completed, 8);
}

// In pixel mode the plot is nothing but the frame and single points: the
// image's red (pane 1) or blue (pane 2) pixels are exactly the pane's.
TEST_F(Batch, PixelModeImagesHoldThePanesPoints)
{
    const Case c{"-3", "7", "200", "0.01", false, false};
    const Outcome batch = program.runWithPlots(parameterOptions(c));
    const Outcome window = windowRun(c);
    ASSERT_EQ(batch.status, kExitDone);
    const auto points = [](const QImage &image, QRgb colour) {
        std::vector<int> at;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == colour)
                    at.push_back(y * image.width() + x);
        return at;
    };
    const std::vector<int> red = points(window.pane1, qRgb(255, 0, 0));
    const std::vector<int> blue = points(window.pane2, qRgb(0, 0, 255));
    EXPECT_GT(red.size(), 100u);
    EXPECT_GT(blue.size(), 100u);
    EXPECT_EQ(points(batch.pane1, qRgb(255, 0, 0)), red);
    EXPECT_EQ(points(batch.pane2, qRgb(0, 0, 255)), blue);
    EXPECT_TRUE(points(batch.pane1, qRgb(0, 0, 255)).empty());
}

// Every CSV value reads back (strtod) to the bits the run computed, the
// differences before the plot step's -log10.
TEST_F(Batch, CsvRowsReadBackToTheRunsBits)
{
    const struct
    {
        Case c;
        int status;
    } rows[] = {
        {{"0.", "10.", "500", "0.001", true}, kExitError}, // log of 0: the rows stand
        {{"1", "2", "10", "0.001", true}, kExitDone},
        {{"-4.63", "2.37", "172", "1e-7"}, kExitDone},
        {{"1e20", "2e20", "7", "3"}, kExitError}, // all differences equal: a range of 0
    };
    for (const auto &[c, status] : rows) {
        SCOPED_TRACE(describe(c));
        RunVariables run;
        convertParameters(run, {c.x0, c.x1, c.n, c.h}, '.');
        prepareResults(run);
        std::vector<PointValues> expected;
        differenceLoop(run,
                       [&](std::int32_t, const PointValues &point) { expected.push_back(point); });

        const Outcome batch = program.run(parameterOptions(c) << "--csv"
                                                              << "-");
        EXPECT_EQ(batch.status, status);
        ASSERT_TRUE(batch.out.empty() || batch.out.back() == '\n');
        const std::vector<std::string> lines = linesOf(batch.out);
        ASSERT_EQ(lines.size(), expected.size() + 1);
        EXPECT_EQ(lines[0], "x,f,d1,g1,diff1,d2,g2,diff2");
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const PointValues &p = expected[i];
            const double want[] = {p.x, p.f, p.d1, p.g1, p.diff1, p.d2, p.g2, p.diff2};
            const char *at = lines[i + 1].c_str();
            for (std::size_t k = 0; k < 8; ++k) {
                char *end = nullptr;
                const double value = std::strtod(at, &end);
                ASSERT_NE(end, at) << lines[i + 1];
                EXPECT_EQ(bits(value), bits(want[k])) << "row " << i << " column " << k;
                at = *end == ',' ? end + 1 : end;
            }
            EXPECT_EQ(*at, '\0');
        }
    }
}

// A parameter file as File > Open reads it; options given as well win.
TEST_F(Batch, ParameterFileAndOptions)
{
    QFile file(program.path("run.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1 2  10  0.001\r\n");
    file.close();
    QFile bad(program.path("bad.dat"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("1 2 10.5 0.001\r\n");
    bad.close();

    expectSameOutcome(program.runWithPlots({program.path("run.dat"), "--log"}),
                      windowRun({"1", "2", "10", "0.001", true}));
    expectSameOutcome(program.runWithPlots({program.path("run.dat"), "--grid", "25", "--x1", "3"}),
                      windowRun({"1", "3", "25", "0.001"}));

    const Outcome invalid = program.run({program.path("bad.dat"), "--listing"});
    EXPECT_EQ(invalid.status, kExitError);
    EXPECT_EQ(invalid.err, "Invalid numeric input.\n");
    EXPECT_EQ(invalid.out, "");
    const Outcome missing = program.run({program.path("missing.dat")});
    EXPECT_EQ(missing.status, kExitError);
    EXPECT_EQ(missing.err, "File not found.\n");
}

TEST_F(Batch, OptionsItDoesNotKnow)
{
    struct Row
    {
        QStringList args;
        const char *says;
    } rows[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--grid"}, "option '--grid' needs a value"},
        {{"--size", "300"}, "option '--size' needs WxH"},
        {{"--size", "0x10"}, "option '--size' needs WxH"},
        {{"--log=1"}, "option '--log' takes no value"},
        {{"a.dat", "b.dat"}, "more than one parameter file"},
        {{"--sweep-h", "1", "--h-points", "1"}, "option '--h-points' needs a whole number"},
        {{"--sweep-h", "1", "--h-points", "4.5"}, "option '--h-points' needs a whole number"},
        {{"--sweep-h", "1", "--h-points", "1000001"}, "option '--h-points' needs a whole number"},
        {{"--h-from", "1E-3"}, "option '--h-from' needs '--sweep-h'"},
        {{"--plot", "a.png"}, "option '--plot' needs '--sweep-h'"},
        {{"--sweep-h", "1", "--csv", "-"}, "option '--csv' does not go with '--sweep-h'"},
        // A picture's name ends in its type; no PNG data under another ending.
        {{"--plot1", program.path("x.jpg")}, "option '--plot1' needs a file name ending in .png"},
        {{"--plot2", program.path("plot")}, "option '--plot2' needs a file name ending in .png"},
        {{"--sweep-h", "1", "--plot", program.path("e.gif")}, "option '--plot' needs a file name"},
        // Found once the texts are converted, before anything is printed.
        {{"--sweep-h", "1", "--h-from", "1", "--h-to", "1E-3"}, "need 0 < A < B"},
        {{"--sweep-h", "1", "--h-from", "0"}, "need 0 < A < B"},
    };
    for (const Row &row : rows)
        expectRefused(program, row.args, row.says);
    for (const char *name : {"x.jpg", "plot", "e.gif"})
        EXPECT_FALSE(QFile::exists(program.path(name))) << name;
    const Outcome help = program.run({"--help"});
    EXPECT_EQ(help.status, kExitDone);
    for (const char *option :
         {"--x0",       "--x1",         "--grid",    "--mesh",      "--log",      "--pixels",
          "--listing",  "--labels",     "--csv",     "--plot1",     "--plot2",    "--size",
          "--version",  "--sweep-h",    "--h-from",  "--h-to",      "--h-points", "--plot",
          "--function", "--derivative", "--formula", "--precision", "--relative", "--along-x",
          "--h ",       "--summary",    "--list"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const Outcome version = program.run({"--version"});
    EXPECT_EQ(version.status, kExitDone);
    EXPECT_EQ(version.out, "slopewise-batch " SLOPEWISE_VERSION "\n"
                           "Copyright (C) 2026 The Slopewise developers\n"
                           "License GPL-3.0-or-later: GNU GPL version 3 or later "
                           "<https://gnu.org/licenses/gpl.html>.\n"
                           "This is free software: you are free to change and redistribute it.\n"
                           "There is NO WARRANTY, to the extent permitted by law.\n");
}

// An SVG pane holds the pane's texts as the window's labels show them, and
// drawing the vectors as well leaves the other pane's pixels the window's.
TEST_F(Batch, SvgPlotsWithTheWindowsTexts)
{
    const Case c{"1", "2", "10", "0.001", true};
    const Outcome window = windowRun(c);
    const Outcome batch = program.run(parameterOptions(c) << "--plot1" << program.path("p1.SVG")
                                                          << "--plot2" << program.path("p2.png"));
    ASSERT_EQ(batch.status, kExitDone);
    EXPECT_TRUE(rgb32(QImage(program.path("p2.png"))) == window.figure2);

    QFile svg(program.path("p1.SVG"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    QStringList texts;
    int polylines = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"text")
            texts << xml.readElementText();
        else if (xml.name() == u"polyline")
            ++polylines;
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GE(polylines, 1);
    const auto shown = [](const std::string &out, const char *name) {
        const std::string key = std::string(name) + '\t';
        const std::size_t at = out.find(key);
        return at == std::string::npos
                   ? QString()
                   : QString::fromStdString(
                         out.substr(at + key.size(), out.find('\n', at) - at - key.size()))
                         .trimmed();
    };
    for (const char *name : {"L_D1max", "L_D1min", "L_D1xmin", "L_D1xmax"})
        EXPECT_TRUE(texts.contains(shown(window.out, name))) << name;
    EXPECT_TRUE(texts.contains(QStringLiteral("|f'-g1|")));
}

// Files are written as the window writes its files: the same rows in a CSV
// file as on standard output, and a name in a missing folder fails with the
// window's I/O reason after the file's name.
TEST_F(Batch, OutputFiles)
{
    const QStringList parameters{"--grid", "50", "--mesh", "1e-4"};
    const Outcome piped = program.run(parameters + QStringList{"--csv", "-"});
    ASSERT_EQ(piped.status, kExitDone);
    ASSERT_EQ(program.run(parameters + QStringList{"--csv", program.path("run.csv")}).status,
              kExitDone);
    QFile csv(program.path("run.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().toStdString(), piped.out);

    for (const char *option : {"--csv", "--plot1", "--plot2"}) {
        SCOPED_TRACE(option);
        const Outcome outcome =
            program.run(parameters + QStringList{option, program.path("missing/out.png")});
        EXPECT_EQ(outcome.status, kExitError);
        EXPECT_EQ(outcome.err, "Cannot write '" + program.path("missing/out.png").toStdString() +
                                   "': invalid filename.\n");
    }
}

// Short of memory, a run ends with "Out of memory." and exit status 1, with
// or without a listing, never by a signal: from limits that leave no room
// for the arrays to limits where they fit with little to spare.
TEST_F(Batch, ShortOfMemoryEndsWithTheMessage)
{
#if SLOPEWISE_ASAN()
    GTEST_SKIP() << "AddressSanitizer reserves address space beyond any limit";
#endif
    for (const quint64 limit : {120000000ull, 164000000ull, 200000000ull}) {
        for (const bool listing : {false, true}) {
            SCOPED_TRACE(testing::Message() << limit << (listing ? ", listing" : ", no listing"));
            QStringList args{"--grid", "5000000"};
            if (listing)
                args << "--listing";
            const Outcome outcome = program.run(args, {}, limit);
            EXPECT_EQ(outcome.status, kExitError);
            EXPECT_EQ(outcome.err, "Out of memory.\n");
        }
    }
}

// A larger pane: the scales follow its size, as a larger window pane's would.
TEST_F(Batch, PaneSizeFollowsTheOption)
{
    const Outcome outcome = program.run(
        {"--size", "640x400", "--plot1", program.path("big.png"), "--pixels", "--bare"});
    ASSERT_EQ(outcome.status, kExitDone);
    const QImage image(program.path("big.png"));
    EXPECT_EQ(image.size(), QSize(640, 400));
    // The frame's right and bottom edges are drawn at the pane's last column and row.
    EXPECT_EQ(image.pixel(639, 200), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(320, 399), qRgb(0, 0, 0));
}

// Each line of --sweep-h reads back (strtod) to the bits of the mesh width
// and of both errors the sweep computes in-process, "fail" where it fails.
TEST_F(Batch, SweepLinesReadBackToTheSweepsBits)
{
    const struct
    {
        const char *x;
        QStringList range;
        double from, to;
        int count;
        bool failures;
    } rows[] = {
        {"1", {}, 1E-16, 1, 400, false},
        {"0", {"--h-points", "17"}, 1E-16, 1, 17, false},
        {"-2", {"--h-from", "3E-9", "--h-to", "0.5", "--h-points", "50"}, 3E-9, 0.5, 50, false},
        {"1E5", {"--h-to", "1E3", "--h-points", "40"}, 1E-16, 1E3, 40, false},
        // x = 2^-1000: X + h and X - h of a subnormal h are exact, and
        // D2 = (f(X+h) - 2 f(X) + f(X-h)) / h^2 overflows for the smallest.
        {"9.3326361850321888E-302",
         {"--h-from", "1E-320", "--h-to", "1E-300", "--h-points", "21"},
         1E-320,
         1E-300,
         21,
         true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.x) + " " + row.range.join(' ').toStdString());
        const double x = storeDouble(StrToFloat(row.x, '.'));
        const std::vector<double> widths = meshWidths(row.from, row.to, row.count);
        const ModelledSweep sweep = mainWindowSweep(x, widths);

        const Outcome batch = program.run(QStringList{"--sweep-h", row.x} + row.range);
        EXPECT_EQ(batch.status, kExitDone);
        EXPECT_EQ(batch.err, "");
        const std::vector<std::string> lines = linesOf(batch.out);
        ASSERT_EQ(lines.size(), widths.size());
        int failed = 0;
        for (std::size_t k = 0; k < widths.size(); ++k) {
            SCOPED_TRACE(lines[k]);
            const CurvePoint &first = sweep.curves.at(0).points[k];
            const CurvePoint &second = sweep.curves.at(1).points[k];
            ASSERT_EQ(first.failed, second.failed);
            const struct
            {
                double err1, err2;
                bool failed;
            } point{static_cast<double>(first.error), static_cast<double>(second.error),
                    first.failed};
            failed += point.failed;
            const char *at = lines[k].c_str();
            char *end = nullptr;
            EXPECT_EQ(bits(std::strtod(at, &end)), bits(widths[k]));
            for (const double error : {point.err1, point.err2}) {
                ASSERT_EQ(*end, '\t');
                at = end + 1;
                if (point.failed) {
                    EXPECT_EQ(std::string(at, 4), "fail");
                    end = const_cast<char *>(at) + 4;
                    continue;
                }
                EXPECT_EQ(bits(std::strtod(at, &end)), bits(error));
                EXPECT_NE(end, at);
            }
            EXPECT_EQ(*end, '\0');
        }
        EXPECT_EQ(failed > 0, row.failures) << failed << " failed";
    }
    EXPECT_EQ(std::ldexp(1.0, -1000), storeDouble(StrToFloat(rows[4].x, '.')));

    // A text that is no number: refused, naming the option and the text.
    const struct
    {
        QStringList args;
        const char *err;
    } bad[] = {
        {{"--sweep-h", "1,5"}, "slopewise-batch: --sweep-h: '1,5' is not a number\n"},
        {{"--sweep-h", "1", "--h-to", "1,5"}, "slopewise-batch: --h-to: '1,5' is not a number\n"},
    };
    for (const auto &row : bad) {
        const Outcome outcome = program.run(row.args);
        EXPECT_EQ(outcome.status, kExitBadOption);
        EXPECT_EQ(outcome.err, row.err);
        EXPECT_EQ(outcome.out, "");
    }
}

// Plain --sweep-h X --plot draws the error study's h plot of the main
// window's own experiment (sin, central f' and three-point f'' in x87) over
// the same widths, byte for byte, with the Mesh line of --mesh; the table
// stays the run's errors.
TEST_F(Batch, SweepPlotIsTheStudysFigure)
{
    const struct
    {
        QStringList options;
        QSize pixels;
        double mesh;
    } rows[] = {{{"--mesh", "1E-6"}, QSize(960, 600), 1E-6},
                // Without --mesh, the Mesh field's default 0.001.
                {{"--size", "600x400", "--h-points", "50"}, QSize(600, 400), 1E-3}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.options.join(' ').toStdString());
        const Outcome batch = program.run(
            QStringList{"--sweep-h", "1", "--plot", program.path("h.svg")} + row.options);
        ASSERT_EQ(batch.status, kExitDone);
        EXPECT_EQ(batch.err, "");
        QFile svg(program.path("h.svg"));
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
        StudyChoice choice;
        choice.x = 1;
        choice.hPoints = row.options.contains("--h-points") ? 50 : 400;
        const StudyCurves curves = computeStudy(*TestFunction::parse("sin"), choice);
        EXPECT_TRUE(svg.readAll().toStdString() ==
                    figureSvg(studyHFigure(curves, {}, row.mesh, '.'), row.pixels));
        const std::vector<std::string> lines = linesOf(batch.out);
        ASSERT_EQ(lines.size(), std::size_t(choice.hPoints));
        const ModelledSweep sweep = mainWindowSweep(1, meshWidths(1E-16, 1, choice.hPoints));
        const QStringList cells = QString::fromStdString(lines[7]).split('\t');
        ASSERT_EQ(cells.size(), 3);
        EXPECT_EQ(bits(cells[1].toDouble()), bits(sweep.curves[0].points[7].error));
    }

    // A picture that cannot be written fails as the panes' files do.
    const Outcome unwritable =
        program.run({"--sweep-h", "1", "--plot", program.path("missing/h.png")});
    EXPECT_EQ(unwritable.status, kExitError);
    EXPECT_EQ(unwritable.err, "Cannot write '" + program.path("missing/h.png").toStdString() +
                                  "': invalid filename.\n");
}

// Read from a pipe: what runBatch writes to a descriptor.
std::string drain(int fd)
{
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(fd);
    return text;
}

// The user's decimal separator reaches the listing and the labels as it
// reaches the window's.
TEST_F(Batch, CommaSeparatorAsInTheWindow)
{
    setDecimalSeparator(',');
    const Case c{"0,5", "3,5", "20", "0,01", true};
    const Outcome window = windowRun(c);
    ASSERT_EQ(window.status, kExitDone);

    BatchOptions options;
    options.x0 = c.x0;
    options.x1 = c.x1;
    options.grid = c.n;
    options.mesh = c.h;
    options.logScale = true;
    options.listing = true;
    options.labels = true;
    int out[2], err[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    std::string printed;
    // The listing is larger than a pipe holds: read it while the run writes.
    std::thread reader([&] { printed = drain(out[0]); });
    const int status = runBatch(options, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    reader.join();
    EXPECT_EQ(status, kExitDone);
    EXPECT_EQ(drain(err[0]), "");
    EXPECT_EQ(printed, window.out);
    EXPECT_NE(printed.find("0,0"), std::string::npos);
}

// A German locale, with its decimal comma, compiled from the system's
// locale sources into a folder of the tests' own (for LOCPATH); empty when
// it cannot be made.
QString germanLocaleFolder()
{
    static QTemporaryDir folder;
    static const bool made =
        folder.isValid() && QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8",
                                                            folder.filePath("de_DE.UTF-8")}) == 0;
    return made ? folder.path() : QString();
}

// With LC_ALL=de_DE.UTF-8 the numbers of the command line are read with ".",
// or with the locale's ","; the listing and the labels are the window's in
// that locale, and so are its messages for a text neither reads.
TEST_F(Batch, CommandLineNumbersInACommaLocale)
{
    const QString locales = germanLocaleFolder();
    ASSERT_FALSE(locales.isEmpty()) << "localedef could not make de_DE.UTF-8";
    program.setLocale("de_DE.UTF-8", locales);
    QFile file(program.path("run.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1.5 2.5 10 0.001\r\n");
    file.close();

    const struct
    {
        QStringList args;
        Case window; // the same run typed into the window, with ","
    } rows[] = {
        {{}, {"0", "10", "500", "0,001"}}, // no options: the initial fields
        {{"--x0", "0.5", "--x1", "3.5", "--grid", "20", "--mesh", "0.01", "--log"},
         {"0,5", "3,5", "20", "0,01", true}},
        {{"--x0", "0,5", "--x1", "3,5", "--grid", "20", "--mesh", "1e-2", "--pixels"},
         {"0,5", "3,5", "20", "0,01", false, false}},
        {{program.path("run.dat"), "--x1", "4.25"}, {"1,5", "4,25", "10", "0,001"}},
        {{"--x0", "1,5.0"}, {"1,5.0", "10", "500", "0,001"}}, // neither reads it
        {{"--x1", "0.5"}, {"0", "0,5", "500", "0,001"}},
        {{"--mesh", "1.5e400"}, {"0", "10", "500", "1,5e400"}}, // overflow
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        setDecimalSeparator(',');
        const Outcome window = windowRun(row.window);
        expectSameOutcome(program.runWithPlots(row.args), window);
    }

    // The lines of a sweep hold "." in every locale.
    BatchProgram inC;
    const Outcome c = inC.run({"--sweep-h", "0.5", "--h-points", "20", "--h-from", "1e-9"});
    ASSERT_EQ(c.status, kExitDone);
    for (const char *x : {"0.5", "0,5"}) {
        SCOPED_TRACE(x);
        const Outcome german =
            program.run({"--sweep-h", x, "--h-points", "20", "--h-from", "1e-9"});
        EXPECT_EQ(german.status, kExitDone);
        EXPECT_EQ(german.out, c.out);
        EXPECT_EQ(german.err, "");
    }
}

// Standard error unwritable or closed, standard output full or closed: the
// exit status of what happened, no abort, no text on the wrong stream and no
// output file on a standard descriptor.
TEST_F(Batch, StandardStreamsFullOrClosed)
{
    const QStringList csvRun{"--grid", "40", "--csv", "out.csv"};
    const Outcome piped = program.run({"--grid", "40", "--csv", "-"});
    ASSERT_EQ(piped.status, kExitDone);
    const QStringList overflow{"--x0", "0", "--x1", "1.7e308", "--grid", "4", "--mesh", "1e308"};

    const struct
    {
        const char *redirect;
        QStringList args;
        int status;
        const char *err; // standard error where it is a pipe, nullptr not checked
        const char *csv; // "" no out.csv, "rows" the rows of `piped`
    } rows[] = {
        {"2>/dev/full", {"--x0", "abc"}, kExitError, nullptr, ""},
        {"2>&-", {"--x0", "abc"}, kExitError, nullptr, ""},
        {"2>&-", {"--frobnicate"}, kExitBadOption, nullptr, ""},
        {"2>/dev/full", {"--x0", "2", "--x1", "1"}, kExitCheckFailed, nullptr, ""},
        {"2>&-", overflow + QStringList{"--csv", "out.csv"}, kExitError, nullptr, ""},
        {"2>&-", csvRun, kExitDone, nullptr, "rows"},
        {">/dev/full", {"--help"}, kExitError, "", ""},
        {">/dev/full", {"--version"}, kExitError, "", ""},
        {">&-", {"--version"}, kExitError, "", ""},
        {">/dev/full", {"--listing"}, kExitError, "I/O error 28.\n", ""},
        // The listing has nowhere to go; out.csv never takes its place.
        {">&-", csvRun + QStringList{"--listing"}, kExitError, "I/O error 9.\n", ""},
        {">&-", csvRun, kExitDone, "", "rows"},
        {"<&- >&- 2>&-", csvRun, kExitDone, nullptr, "rows"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE((QString::fromLatin1(row.redirect) + ' ' + row.args.join(' ')).toStdString());
        QFile::remove(program.path("out.csv"));
        const Outcome outcome = program.run(row.args, QString::fromLatin1(row.redirect));
        EXPECT_EQ(outcome.status, row.status);
        EXPECT_EQ(outcome.out, "");
        if (row.err) {
            EXPECT_EQ(outcome.err, row.err);
        }
        QFile csv(program.path("out.csv"));
        if (*row.csv) {
            ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
            EXPECT_EQ(csv.readAll().toStdString(), piped.out);
        } else {
            EXPECT_FALSE(csv.exists());
        }
    }
}

// A named output file is replaced only by a run that succeeded: after a
// failure the old file is as it was (or, where there was none, there is
// none) and nothing half-written is left beside it.
TEST_F(Batch, NamedFilesReplacedOnlyWhenTheRunSucceeds)
{
    const QByteArray old = "the old contents\n";
    const auto prepare = [&](const char *name) {
        QFile file(program.path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    };
    const auto contents = [&](const char *name) {
        QFile file(program.path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };
    // Overflow near the end of a grid of 20000 points: more than a megabyte
    // of rows is written before the failure.
    const QStringList overflow{"--x0",   "0",     "--x1",   "1.7e308",
                               "--grid", "20000", "--mesh", "1e308"};
    const QStringList fine{"--grid", "50"};
    const QStringList missing{"--plot2", program.path("missing/b.png")};
    const QStringList outputs{"--csv", "out.csv", "--plot1", "a.png", "--bare"};

    const struct
    {
        QStringList args;
        bool oldFiles; // out.csv and a.png exist before the run
        int status;
    } rows[] = {
        {overflow + outputs, true, kExitError},
        {overflow + outputs, false, kExitError},
        {fine + outputs + missing, true, kExitError},
        {fine + outputs + missing, false, kExitError},
        {fine + outputs + QStringList{"--plot2", "b.svg"}, true, kExitDone},
        {fine + outputs, false, kExitDone},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString() + (row.oldFiles ? " (old files)" : ""));
        for (const QString &name : program.names())
            QFile::remove(program.path(name.toUtf8().constData()));
        if (row.oldFiles) {
            prepare("out.csv");
            prepare("a.png");
        }
        const QStringList before = program.names();
        const Outcome outcome = program.run(row.args);
        EXPECT_EQ(outcome.status, row.status);
        if (row.status != kExitDone) {
            EXPECT_EQ(program.names(), before);
            if (row.oldFiles) {
                EXPECT_EQ(contents("out.csv"), old);
                EXPECT_EQ(contents("a.png"), old);
            }
            continue;
        }
        const Outcome piped = program.run(fine + QStringList{"--csv", "-"});
        EXPECT_EQ(contents("out.csv").toStdString(), piped.out);
        EXPECT_EQ(QImage(program.path("a.png")).size(), QSize(321, 185));
        QStringList expected{"a.png", "out.csv"};
        if (row.args.contains("b.svg"))
            expected.insert(1, "b.svg");
        EXPECT_EQ(program.names(), expected);
    }

    // Standard output streams as before: the rows up to the failure stand.
    const Outcome streamed = program.run(overflow + QStringList{"--csv", "-"});
    EXPECT_EQ(streamed.status, kExitError);
    EXPECT_GT(linesOf(streamed.out).size(), 5000u);
}
} // namespace

// The studies' options: unknown names and bad expressions give their
// message and exit 64, and so do options that do not go together.
TEST_F(Batch, StudyNamesItDoesNotKnow)
{
    struct Row
    {
        QStringList args;
        const char *says;
    } rows[] = {
        {{"--sweep-h", "1", "--formula", "central,centrl"}, "unknown formula 'centrl'"},
        {{"--sweep-h", "1", "--derivative", "2", "--formula", "central"},
         "unknown formula 'central' for derivative 2"},
        {{"--sweep-h", "1", "--precision", "binary80"}, "unknown precision 'binary80'"},
        {{"--sweep-h", "1", "--function", "exp(x"}, "bad expression 'exp(x': Missing ')'"},
        {{"--sweep-h", "1", "--function", "sinn(x)"}, "Unknown name 'sinn' at position 1"},
        {{"--sweep-h", "1", "--derivative", "7"}, "option '--derivative' needs 1 to 6"},
        {{"--along-x", "0", "1"}, "option '--along-x' needs 3 values"},
        {{"--along-x", "0", "1", "4"}, "option '--along-x' needs '--h'"},
        {{"--along-x", "0", "1", "4", "--h", "0.1", "--summary"}, "'--summary' needs '--sweep-h'"},
        {{"--function", "cos"}, "need '--sweep-h' or '--along-x'"},
    };
    for (const Row &row : rows)
        expectRefused(program, row.args, row.says);
}

// The columns: a header of FORMULA/PRECISION names, formulas outer,
// precisions inner; values with 17 significant digits that read back to
// the study's Doubles; "fail" where a point fails (ln x along x across 0).
TEST_F(Batch, StudyColumnsReadBackToTheStudysBits)
{
    const Outcome sweep = program.run({"--sweep-h", "1", "--formula", "central,five-point",
                                       "--precision", "binary32,binary64", "--h-points", "30"});
    ASSERT_EQ(sweep.status, kExitDone) << sweep.err;
    std::vector<std::string> lines = linesOf(sweep.out);
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[0], "h\tcentral/binary32\tcentral/binary64\tfive-point/binary32\tfive-point/"
                        "binary64");
    const auto sin = TestFunction::parse("sin");
    std::vector<Experiment> experiments;
    for (const char *formula : {"central", "five-point"})
        for (Precision precision : {Precision::Binary32, Precision::Binary64})
            experiments.push_back({*sin, formulaByName(formula, 1), precision, false});
    const std::vector<double> widths = meshWidths(kSweepFrom, kSweepTo, 30);
    const std::vector<StudyCurve> curves = sweepOverH(experiments, 1, widths);
    for (std::size_t k = 0; k < widths.size(); ++k) {
        const QStringList cells = QString::fromStdString(lines[k + 1]).split('\t');
        ASSERT_EQ(cells.size(), 5);
        EXPECT_EQ(bits(cells[0].toDouble()), bits(widths[k]));
        for (std::size_t c = 0; c < curves.size(); ++c)
            EXPECT_EQ(bits(cells[int(c) + 1].toDouble()), bits(curves[c].points[k].error));
    }

    const Outcome along = program.run({"--along-x", "-1", "1", "4", "--h", "0.01", "--function",
                                       "ln", "--precision", "binary64"});
    ASSERT_EQ(along.status, kExitDone) << along.err;
    lines = linesOf(along.out);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "x\tcentral/binary64");
    EXPECT_EQ(lines[1], "-1\tfail");
    EXPECT_EQ(lines[3], "0\tfail");
    const StudyCurve ln = alongX({{*TestFunction::parse("ln"), formulaByName("central", 1),
                                   Precision::Binary64, false}},
                                 -1, 1, 4, 0.01)
                              .front();
    const QString last = QString::fromStdString(lines[5]).section('\t', 1);
    EXPECT_EQ(bits(last.toDouble()), bits(ln.points[4].error));
}

// --plot draws the window's figures, byte for byte: over h the h plot
// (legend with slope and best h, models, marks, the Mesh line), along x the
// x plot, assembled from the same choice as the error study window's, for a
// table of studies (formulas in the order given, precisions, derivatives).
TEST_F(Batch, StudyPlotsAreTheWindowsFigures)
{
    struct Row
    {
        QStringList options;
        std::vector<FormulaId> formulas;
        std::vector<Precision> precisions;
        int derivative;
        bool alongX;
    };
    const Row rows[] = {
        {{"--formula", "central,forward", "--precision", "binary64"},
         {FormulaId::Central, FormulaId::Forward},
         {Precision::Binary64},
         1,
         false},
        {{"--formula", "central", "--precision", "binary16,binary32,binary64,binary128"},
         {FormulaId::Central},
         {Precision::Binary16, Precision::Binary32, Precision::Binary64, Precision::Binary128},
         1,
         false},
        {{"--derivative", "2", "--formula", "three-point", "--precision", "x87,binary32"},
         {FormulaId::ThreePoint2},
         {Precision::X87, Precision::Binary32},
         2,
         false},
        {{"--formula", "forward,five-point", "--precision", "binary32,binary64"},
         {FormulaId::Forward, FormulaId::FivePoint},
         {Precision::Binary32, Precision::Binary64},
         1,
         true},
    };
    const auto sin = TestFunction::parse("sin");
    int k = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.options.join(' ').toStdString() + (row.alongX ? " along x" : " over h"));
        const std::string svgName = "figure" + std::to_string(++k) + ".svg";
        const QString name = program.path(svgName.c_str());
        QStringList args = row.alongX ? QStringList{"--along-x", "0", "3", "60", "--h", "1E-3"}
                                      : QStringList{"--sweep-h", "1", "--mesh", "1E-5"};
        args << row.options << "--size"
             << "900x560"
             << "--plot" << name;
        const Outcome plot = program.run(args);
        ASSERT_EQ(plot.status, kExitDone) << plot.err;
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::string svg = file.readAll().toStdString();

        StudyChoice choice;
        choice.x = 1;
        choice.formulas = row.formulas;
        choice.precisions = row.precisions;
        choice.derivatives = {row.derivative};
        choice.x0 = 0;
        choice.x1 = 3;
        choice.alongIntervals = 60;
        choice.alongH = 1E-3;
        StudyCurves window = computeStudy(*sin, choice);
        Figure figure;
        if (row.alongX) {
            window.choice.x = NAN;
            figure = studyXFigure(window, {}, '.');
        } else {
            figure = studyHFigure(window, {}, 1E-5, '.');
        }
        EXPECT_TRUE(svg == figureSvg(figure, QSize(900, 560)));
    }
}

// --selectors with --along-x and --plot draws the window's "Chosen h along
// x" figure, byte for byte, besides writing its table.
TEST_F(Batch, SelectorPlotIsTheWindowsFigure)
{
    const QString name = program.path("selectors.svg");
    const Outcome plot = program.run(
        {"--along-x", "0", "3", "12", "--selectors", "fixed,curtis-reid,dumontet-vignes",
         "--formula", "central", "--precision", "binary64", "--size", "900x500", "--plot", name});
    ASSERT_EQ(plot.status, kExitDone) << plot.err;
    EXPECT_EQ(linesOf(plot.out).size(), 14u);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto sin = TestFunction::parse("sin");
    const auto selectors = parseSelectorList("fixed,curtis-reid,dumontet-vignes");
    ASSERT_TRUE(selectors);
    const SelectorCurves curves =
        computeSelectorCurves({*sin, formulaByName("central", 1), Precision::Binary64, false},
                              sin->caption(), "f\u2032 central, binary64", 0, 3, 12, *selectors);
    EXPECT_TRUE(file.readAll().toStdString() ==
                figureSvg(selectorFigure(curves, '.'), QSize(900, 500)));
}
