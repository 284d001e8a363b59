// Every way the built slopewise-batch refuses its options: the exit status
// and the exact message on standard error, nothing on standard output. The
// sanitizer build runs the same rows, so no refusal path reads what is not
// there (the message of --along-x with --selectors once quoted an --h that
// was never given).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "Sanitizers.h"
#include "batch/BatchRun.h"
#include "platform/WriteError.h"

namespace {
struct Outcome
{
    int status = -1;
    std::string out, err;
};

class BatchRefusals : public ::testing::Test
{
  protected:
    // The program in a folder of its own, the C locale (or `locale` with
    // its files in `localeFolder`), and with an address-space limit under
    // prlimit when one is given.
    Outcome run(const QStringList &args, std::optional<quint64> addressSpace = std::nullopt,
                const QString &locale = QStringLiteral("C"), const QString &localeFolder = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir.path());
        env.insert("LC_ALL", locale);
        if (!localeFolder.isEmpty())
            env.insert("LOCPATH", localeFolder);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        QStringList command{QStringLiteral(SLOPEWISE_BATCH_PROGRAM)};
        if (addressSpace)
            command =
                QStringList{"prlimit", QStringLiteral("--as=%1").arg(*addressSpace)} + command;
        process.start(command.first(), command.mid(1) + args);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
    }

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};

struct Row
{
    QStringList args;
    const char *message; // after "slopewise-batch: "
};

// Refused while the options are read: the message, then the pointer to
// --help.
TEST_F(BatchRefusals, WhileReadingTheOptions)
{
    const Row rows[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--log=1"}, "option '--log' takes no value"},
        {{"--grid"}, "option '--grid' needs a value"},
        {{"a.dat", "b.dat"}, "more than one parameter file: 'b.dat'"},
        {{"--along-x=1"}, "option '--along-x' takes its values after blanks"},
        {{"--summary=1"}, "option '--summary' takes no value"},
        {{"--along-x", "0", "1"}, "option '--along-x' needs 3 values"},
        {{"--function"}, "option '--function' needs 1 value"},
        {{"--function="}, "option '--function' needs a value"},
        {{"--derivative", "7"}, "option '--derivative' needs 1 to 6, not '7'"},
        {{"--size", "300"}, "option '--size' needs WxH, each from 1 to 16384, not '300'"},
        {{"--size", "0x10"}, "option '--size' needs WxH, each from 1 to 16384, not '0x10'"},
        {{"--size", "16385x1"}, "option '--size' needs WxH, each from 1 to 16384, not '16385x1'"},
        // Each side fits, their product does not.
        {{"--size", "16384x16384"},
         "option '--size' needs at most 67108864 pixels (such as 8192x8192), not '16384x16384'"},
        {{"--sweep-h", "1", "--h-points", "1"},
         "option '--h-points' needs a whole number from 2 to 1000000, not '1'"},
        {{"--sweep-h", "1", "--h-points", "1e3"},
         "option '--h-points' needs a whole number from 2 to 1000000, not '1e3'"},
        {{"--csv="}, "option '--csv' needs a file name"},
        {{"--plot1", "x.jpg"},
         "option '--plot1' needs a file name ending in .png or .svg, not "
         "'x.jpg'"},
        // A PDF is the sweep's and the study's picture, not a pane's.
        {{"--plot2", "x.pdf"},
         "option '--plot2' needs a file name ending in .png or .svg, not 'x.pdf'"},
        {{"--sweep-h", "1", "--plot", "x.jpg"},
         "option '--plot' needs a file name ending in .png, .svg or .pdf, not 'x.jpg'"},
        // The figure's font size: points with at most a decimal point, 4 to 72.
        {{"--function", "sin", "--sweep-h", "1", "--plot", "a.pdf", "--font-size", "3.9"},
         "option '--font-size' needs points from 4 to 72, not '3.9'"},
        {{"--function", "sin", "--sweep-h", "1", "--plot", "a.pdf", "--font-size", "72.1"},
         "option '--font-size' needs points from 4 to 72, not '72.1'"},
        {{"--function", "sin", "--sweep-h", "1", "--plot", "a.pdf", "--font-size", "1e1"},
         "option '--font-size' needs points from 4 to 72, not '1e1'"},
        {{"--function", "sin", "--sweep-h", "1", "--plot", "a.pdf", "--font-size", "-9"},
         "option '--font-size' needs points from 4 to 72, not '-9'"},
        {{"--function", "sin", "--sweep-h", "1", "--plot", "a.pdf", "--font-size="},
         "option '--font-size' needs points from 4 to 72, not ''"},
        // The title: one line of at most 200 characters of UTF-8, never
        // quoted back.
        {{"--function", "sin", "--sweep-h", "1", "--plot", "a.pdf", "--title", "a\tb"},
         "option '--title' needs a text without control characters"},
        {{"--function", "sin", "--sweep-h", "1", "--plot", "a.pdf", "--title",
          QString::fromUtf8("a\u0085b")},
         "option '--title' needs a text without control characters"},
        {{"--function", "sin", "--sweep-h", "1", "--plot", "a.pdf", "--title",
          QString(201, QChar(0x00e9))},
         "option '--title' needs at most 200 characters"},
        {{"--sweep-h", "1", "--plot", "a.pdf", "--font-size", "12"},
         "option '--font-size' needs a study (--function, --formula, --precision, "
         "--derivative, --relative or --along-x)"},
        {{"--function", "sin", "--sweep-h", "1", "--title", "t"},
         "option '--title' needs '--plot'"},
        {{"--sweep-h", "1", "--csv", "-"}, "option '--csv' does not go with '--sweep-h'"},
        {{"--h-to", "1"}, "option '--h-to' needs '--sweep-h'"},
        {{"--plot", "a.png"}, "option '--plot' needs '--sweep-h'"},
        {{"--along-x", "0", "1", "4", "--sweep-h", "1"},
         "option '--along-x' does not go with '--sweep-h'"},
        {{"--along-x", "0", "1", "4", "--h", "1", "--listing"},
         "option '--listing' does not go with '--along-x'"},
        {{"--along-x", "0", "1", "4", "--h", "1", "--h-points", "9"},
         "options '--h-from', '--h-to' and '--h-points' need '--sweep-h'"},
        {{"--selectors", "fixed"}, "option '--selectors' needs '--along-x'"},
        {{"--selectors", "fixed", "--along-x", "0", "1", "4", "--h", "1"},
         "option '--h' does not go with '--selectors'"},
        {{"--along-x", "0", "1", "4"}, "option '--along-x' needs '--h'"},
        {{"--h", "1"}, "option '--h' needs '--along-x'"},
        {{"--along-x", "0", "1", "4", "--h", "1", "--summary"},
         "option '--summary' needs '--sweep-h'"},
        {{"--relative"}, "options of the experiments need '--sweep-h' or '--along-x'"},
        // The window's figures: a whole study file and nothing else.
        {{"--window-figures", "a"},
         "option '--window-figures' needs a study (--study, --study-text or --lesson)"},
        {{"--lesson", "orders", "--window-figures", "a", "--formula", "central"},
         "option '--formula' does not go with '--window-figures'"},
        {{"--size", "9x9", "--lesson", "orders", "--window-figures", "a"},
         "option '--size' does not go with '--window-figures'"},
        {{"--lesson", "orders", "--window-figures", ""},
         "option '--window-figures' needs a file name prefix"},
        {{"--lesson", "orders", "--figure-sizes", "9x9,9x9,9x9"},
         "option '--figure-sizes' needs '--window-figures'"},
        {{"--lesson", "orders", "--window-figures", "a", "--figure-sizes", "9x9,9x9"},
         "option '--figure-sizes' needs WxH,WxH,WxH (the h plot, the plot along x, the "
         "selectors' plot), each side from 1 to 16384, not '9x9,9x9'"},
        {{"--lesson", "orders", "--window-figures", "a", "--figure-sizes", "9x9,9x9,9x9,"},
         "option '--figure-sizes' needs WxH,WxH,WxH (the h plot, the plot along x, the "
         "selectors' plot), each side from 1 to 16384, not '9x9,9x9,9x9,'"},
        {{"--lesson", "orders", "--window-figures", "a", "--figure-sizes", "9x9,16384x16384,9x9"},
         "option '--figure-sizes' needs WxH,WxH,WxH (the h plot, the plot along x, the "
         "selectors' plot), each side from 1 to 16384, not '9x9,16384x16384,9x9'"},
        {{"--separator", ";", "--listing"}, "option '--separator' needs '.' or ',', not ';'"},
        {{"--study-text", "{\"format\": \"slopewise-study\", \"version\": 2}", "--window-figures",
          "a"},
         "option '--study-text': version 2 is newer than this program reads (1)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        const Outcome outcome = run(row.args);
        EXPECT_EQ(outcome.status, kExitBadOption);
        EXPECT_EQ(outcome.err, "slopewise-batch: " + std::string(row.message) +
                                   "\nTry 'slopewise-batch --help'.\n");
        EXPECT_EQ(outcome.out, "");
    }
}

// Refused once the values are read: each option's number (no number, too
// large or too small for a Double, out of its range), each name of the
// tables, each combination the studies do not take.
TEST_F(BatchRefusals, ValuesOfTheOptions)
{
    const QStringList along{"--along-x", "0", "1", "4"};
    const QStringList study{"--sweep-h", "1", "--h-points", "8"};
    const Row rows[] = {
        // --h
        {along + QStringList{"--h", "abc"}, "--h: 'abc' is not a number"},
        {along + QStringList{"--h", "nan"}, "--h: 'nan' is not a number"},
        {along + QStringList{"--h", "inf"}, "--h: 'inf' is not a number"},
        {along + QStringList{"--h", "1e400"}, "--h: '1e400' is too large: rounds to infinity"},
        // Beyond even the extended range, which no text of it reads.
        {along + QStringList{"--h", "1e99999"}, "--h: '1e99999' is too large: rounds to infinity"},
        {along + QStringList{"--h", "1e-400"}, "--h: '1e-400' is too small: rounds to 0"},
        {along + QStringList{"--h", "1e-99999"}, "--h: '1e-99999' is too small: rounds to 0"},
        {along + QStringList{"--h", "-1"}, "option '--h' needs H > 0, not '-1'"},
        {along + QStringList{"--h", "0e-400"}, "option '--h' needs H > 0, not '0e-400'"},
        // --along-x: each of its three values
        {{"--along-x", "x", "1", "4", "--h", "1"},
         "--along-x: 'x' is not a number (first value, the starting point)"},
        {{"--along-x", "0", "1e999", "4", "--h", "1"},
         "--along-x: '1e999' is too large: rounds to infinity (second value, the final point)"},
        {{"--along-x", "0", "1", "x", "--h", "1"},
         "--along-x: 'x' is not a number (third value, the number of intervals)"},
        {{"--along-x", "0", "1", "1e3", "--h", "1"},
         "--along-x: '1e3' is not a whole number (third value, the number of intervals)"},
        {{"--along-x", "0", "1", "-4", "--h", "1"},
         "option '--along-x' needs N from 1 to 2147483647, not '-4'"},
        {{"--along-x", "0", "1", "0", "--h", "1"},
         "option '--along-x' needs N from 1 to 2147483647, not '0'"},
        {{"--along-x", "0", "1", "2147483648", "--h", "1"},
         "option '--along-x' needs N from 1 to 2147483647, not '2147483648'"},
        {{"--along-x", "1", "0", "4", "--h", "1"},
         "option '--along-x' needs X0 < X1, not '1' and '0'"},
        {{"--along-x", "0", "0", "10", "--selectors", "mathur", "--function", "exp"},
         "option '--along-x' needs X0 < X1, not '0' and '0'"},
        {{"--along-x", "0", "1", "0", "--selectors", "mathur"},
         "option '--along-x' needs N from 1 to 2147483647, not '0'"},
        // --sweep-h, --h-from, --h-to: the plain sweep and a study's
        {{"--sweep-h", "inf"}, "--sweep-h: 'inf' is not a number"},
        {{"--sweep-h", "1e-400"}, "--sweep-h: '1e-400' is too small: rounds to 0"},
        {{"--sweep-h", "abc", "--function", "cos"}, "--sweep-h: 'abc' is not a number"},
        {{"--sweep-h", "1", "--h-from", "1e-500"}, "--h-from: '1e-500' is too small: rounds to 0"},
        {{"--sweep-h", "1", "--h-to", "2e308", "--relative"},
         "--h-to: '2e308' is too large: rounds to infinity"},
        {{"--sweep-h", "1", "--h-from", "1", "--h-to", "1E-3"},
         "options '--h-from' and '--h-to' need 0 < A < B, not '1' and '1E-3'"},
        {study + QStringList{"--h-from", "0", "--summary"},
         "options '--h-from' and '--h-to' need 0 < A < B, not '0' and '1'"},
        // The tables' names and the expressions
        {study + QStringList{"--formula", "central,centrl"},
         "unknown formula 'centrl' for derivative 1 (known: forward, backward, central, "
         "five-point, seven-point, richardson, complex-step)"},
        {study + QStringList{"--precision", "binary80"},
         "unknown precision 'binary80' (known: binary16, binary32, binary64, x87, extended, "
         "binary128)"},
        {study + QStringList{"--function", "exp(x"},
         "bad expression 'exp(x': Missing ')' at position 6"},
        {along + QStringList{"--h", "1e-400", "--function", "exp(x"},
         "bad expression 'exp(x': Missing ')' at position 6"},
        {{"--selectors", "fixed,newton", "--along-x", "0.1", "1", "4"},
         "Unknown selector 'newton'"},
        {{"--selectors", "fixed", "--along-x", "0.1", "1", "4", "--precision", "binary32,binary64"},
         "option '--selectors' takes one formula and one precision"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        const Outcome outcome = run(row.args);
        EXPECT_EQ(outcome.status, kExitBadOption);
        EXPECT_EQ(outcome.err, "slopewise-batch: " + std::string(row.message) + '\n');
        EXPECT_EQ(outcome.out, "");
    }
}

// Short of memory for what must be held whole, the command says so before
// it computes: a summary or figure along x of 10^8 points, a picture of
// 8192x8192. An address-space limit is no test under AddressSanitizer,
// whose shadow memory needs more.
TEST_F(BatchRefusals, ShortOfMemoryBeforeTheWork)
{
#if SLOPEWISE_ASAN()
    GTEST_SKIP() << "an address-space limit under AddressSanitizer";
#else
    const quint64 limit = quint64(1) << 30;
    const QStringList many{"--along-x", "0", "1", "100000000"};
    const Outcome plot = run(many + QStringList{"--h", "1e-5", "--plot", path("x.png")}, limit);
    EXPECT_EQ(plot.status, kExitError);
    EXPECT_EQ(plot.err, "Out of memory.\n");
    EXPECT_EQ(plot.out, "");
    const Outcome summary = run(many + QStringList{"--selectors", "fixed", "--summary"}, limit);
    EXPECT_EQ(summary.status, kExitError);
    EXPECT_EQ(summary.err, "Out of memory.\n");
    EXPECT_EQ(summary.out, "");

    const Outcome picture = run({"--size", "8192x8192", "--plot1", path("p.png")}, limit);
    EXPECT_EQ(picture.status, kExitBadOption);
    const std::string start =
        "slopewise-batch: option '--size' needs pictures that fit in memory: 8192x8192 takes "
        "1024 MB, ";
    EXPECT_EQ(picture.err.substr(0, start.size()), start) << picture.err;
    const std::string end = " MB are free\n";
    ASSERT_GT(picture.err.size(), start.size() + end.size());
    EXPECT_EQ(picture.err.substr(picture.err.size() - end.size()), end) << picture.err;
    EXPECT_EQ(picture.out, "");
    EXPECT_FALSE(QFile::exists(path("p.png")));
    EXPECT_FALSE(QFile::exists(path("x.png")));
#endif
}

// A file that cannot be written is named in the message, with the reason
// the window's error box gives for its code.
TEST(SaveErrors, NameTheFile)
{
    const struct
    {
        int code;
        const char *message;
    } rows[] = {
        {3, "Cannot write 'a b.csv': invalid filename"},
        {5, "Cannot write 'a b.csv': access denied"},
        {4, "Cannot write 'a b.csv': too many open files"},
        {28, "Cannot write 'a b.csv': I/O error 28"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.code);
        try {
            checkWrite(row.code, "a b.csv");
            ADD_FAILURE() << "no exception";
        } catch (const EWriteError &error) {
            EXPECT_EQ(error.ErrorCode, row.code);
            EXPECT_EQ(error.Message(), row.message);
        }
    }
    EXPECT_NO_THROW(checkWrite(0, "a b.csv"));
}

TEST_F(BatchRefusals, SaveErrorsNameTheFile)
{
    const std::string missing = path("missing").toStdString();
    const struct
    {
        QStringList args;
        std::string err;
    } rows[] = {
        {{"--grid", "4", "--csv", "/dev/full"}, "Cannot write '/dev/full': I/O error 28.\n"},
        {{"--grid", "4", "--plot2", path("missing/p.svg")},
         "Cannot write '" + missing + "/p.svg': invalid filename.\n"},
        {{"--sweep-h", "1", "--h-points", "4", "--function", "exp", "--plot",
          path("missing/h.png")},
         "Cannot write '" + missing + "/h.png': invalid filename.\n"},
        {{"--along-x", "0", "1", "4", "--h", "0.1", "--plot", path("missing/x.png")},
         "Cannot write '" + missing + "/x.png': invalid filename.\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        const Outcome outcome = run(row.args);
        EXPECT_EQ(outcome.status, kExitError);
        EXPECT_EQ(outcome.err, row.err);
    }
}

// Without a summary or a figure, the rows along x stream as they are
// computed: 10^8 points within an address space that could not hold them,
// and the first megabyte of rows long before the last point (the command
// is ended then).
TEST_F(BatchRefusals, RowsAlongXStream)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    process.setProcessEnvironment(env);
    QStringList command{
        QStringLiteral(SLOPEWISE_BATCH_PROGRAM), "--along-x", "0", "1", "100000000", "--h", "1e-5"};
#if !SLOPEWISE_ASAN()
    command = QStringList{"prlimit", "--as=1073741824"} + command;
#endif
    process.start(command.first(), command.mid(1));
    ASSERT_TRUE(process.waitForStarted(60000));
    QByteArray rows;
    while (rows.size() < (1 << 20) && process.state() == QProcess::Running)
        if (process.waitForReadyRead(60000))
            rows += process.readAllStandardOutput();
        else
            break;
    EXPECT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    process.kill();
    process.waitForFinished(60000);
    ASSERT_GE(rows.size(), 1 << 20);
    EXPECT_TRUE(rows.startsWith("x\tcentral/x87\n0\t")) << rows.left(80).toStdString();
}

// A summary of many points shows the points done on standard error when it
// is a terminal (here the pseudo-terminal of script(1), with the results
// sent to a file), and clears the line at the end; on a pipe it shows
// nothing (the other tests read standard error from a pipe).
TEST_F(BatchRefusals, ProgressOnATerminalOnly)
{
    const QString results = path("summary.tsv");
    const QString command =
        QStringLiteral("%1 --selectors fixed --along-x 0.1 1 4000 --summary > %2")
            .arg(QStringLiteral(SLOPEWISE_BATCH_PROGRAM), results);
    QProcess process;
    process.start("script", {"-qec", command, "/dev/null"});
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), kExitDone);
    const std::string terminal = process.readAllStandardOutput().toStdString();
    EXPECT_NE(terminal.find("\rslopewise-batch: "), std::string::npos) << terminal;
    EXPECT_NE(terminal.find(" of 4001 points ("), std::string::npos) << terminal;
    // The last line shown is overwritten by blanks, and the cursor put back.
    ASSERT_GE(terminal.size(), 2u);
    EXPECT_EQ(terminal.back(), '\r');
    const std::size_t before = terminal.rfind('\r', terminal.size() - 2);
    ASSERT_NE(before, std::string::npos);
    const std::string blank = terminal.substr(before + 1, terminal.size() - before - 2);
    EXPECT_FALSE(blank.empty());
    EXPECT_EQ(blank, std::string(blank.size(), ' '));

    const Outcome piped =
        run({"--selectors", "fixed", "--along-x", "0.1", "1", "4000", "--summary"});
    EXPECT_EQ(piped.status, kExitDone);
    EXPECT_EQ(piped.err, "");
    QFile file(results);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), piped.out);
}
} // namespace
