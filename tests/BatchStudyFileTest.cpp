/*
 * Runs the built batch command as a child process and checks its exit status, standard output and
 * standard error. Studies reach the command as files, either saved by an earlier run or written by
 * the test from a StudyFile, and the output is compared with that of a run given the equivalent
 * options. Each test has one temporary folder that is both the command's working directory and the
 * place of its files, so a relative name in the arguments and a path from the test mean the same
 * file. A study has to be saved or written before a run can read it.
 */
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

#include "experiments/StudyFile.h"

namespace {
struct Outcome
{
    // Stays -1 until a run fills it in, which matches neither the 0 nor the 64 the tests expect.
    int status = -1;
    std::string out, err;
};

// The built command in a folder of its own, in the C locale.
struct Batch
{
    // The folder is deleted with the Batch, so paths into it are good only during the test that
    // owns it.
    QTemporaryDir dir;

    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }

    Outcome run(const QStringList &args) const
    {
        QProcess process;
        // Starts from the test's own environment and replaces one variable. LC_ALL outranks LANG
        // and the other LC_ variables, so the user's locale cannot change the output.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(SLOPEWISE_BATCH_PROGRAM), args);
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void. After a timeout
        // the failure is recorded and the test goes on.
        EXPECT_TRUE(process.waitForFinished(60000));
        Outcome outcome;
        outcome.status = process.exitCode();
        outcome.out = process.readAllStandardOutput().toStdString();
        outcome.err = process.readAllStandardError().toStdString();
        return outcome;
    }

    // A failed ASSERT here leaves only this function, not the calling test. The file is closed,
    // and so flushed, on return, before a later run reads it.
    void write(const char *name, const std::string &bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
    }
};
} // namespace

// The options of a study saved with --save-study, then computed with
// --study FILE, print exactly what the options themselves print: the
// summary and the rows over h.
TEST(BatchStudyFile, SavedOptionsComputeTheSameStudy)
{
    const struct
    {
        const char *name;
        QStringList options;
    } rows[] = {
        {"the defaults at x = 1", {"--sweep-h", "1", "--function", "sin"}},
        {"expression, formulas and precisions in their order",
         {"--sweep-h", "0.3", "--function", "exp(x)*x^2", "--formula", "central,forward",
          "--precision", "binary64,binary32"}},
        {"f'', relative errors",
         {"--sweep-h", "2", "--derivative", "2", "--formula", "five-point,three-point",
          "--relative", "--precision", "binary128"}},
        {"the range over h",
         {"--sweep-h", "-0.7", "--function", "noisy-sin", "--h-from", "1e-12", "--h-to", "0.1",
          "--h-points", "37"}},
    };
    Batch batch;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row saves under the same name, so the status must be asserted: after a failed save
        // the runs below would read the previous row's study.
        const Outcome saved = batch.run(row.options + QStringList{"--save-study", "s.slopewise"});
        ASSERT_EQ(saved.status, 0) << saved.err;
        EXPECT_EQ(saved.out, "");
        // One saved file serves both forms of output, as --summary is passed to each run and not
        // at the save.
        for (const QStringList &output : {QStringList{"--summary"}, QStringList{}}) {
            const Outcome direct = batch.run(row.options + output);
            ASSERT_EQ(direct.status, 0) << direct.err;
            const Outcome fromFile =
                batch.run(QStringList{"--study", batch.path("s.slopewise")} + output);
            EXPECT_EQ(fromFile.status, 0) << fromFile.err;
            EXPECT_EQ(fromFile.out, direct.out);
            // Without this, two empty outputs would count as equal.
            EXPECT_FALSE(direct.out.empty());
        }
    }
}

// An option after --study overrides the file's value; one before it is
// overridden. A study of both derivatives computes f' unless --derivative 2
// follows, which takes the file's formulas of f''.
TEST(BatchStudyFile, LaterOptionsOverrideTheFile)
{
    StudyFile study;
    study.choice.function = "exp(x)";
    study.choice.x = 0.5;
    // One formula of f' and one of f'', so the derivative chosen decides which is computed.
    study.choice.formulas = {FormulaId::Forward, FormulaId::FivePoint2};
    study.choice.precisions = {Precision::Binary64};
    study.choice.hPoints = 50;
    Batch batch;
    batch.write("s.slopewise", studyFileText(study));
    const QString file = batch.path("s.slopewise");
    // The file's values as options, without a formula, which each row adds. Some rows repeat an
    // option, relying on the last one to win: --sweep-h 0.5 followed by --sweep-h 2 computes at x
    // = 2.
    const QStringList same{"--sweep-h",  "0.5", "--function",  "exp(x)",
                           "--h-points", "50",  "--precision", "binary64"};
    const struct
    {
        const char *name;
        QStringList fromFile, direct;
    } rows[] = {
        {"the file alone", {"--study", file}, same + QStringList{"--formula", "forward"}},
        {"a precision after it",
         {"--study", file, "--precision", "binary32,x87"},
         same + QStringList{"--formula", "forward", "--precision", "binary32,x87"}},
        {"a precision and x before it",
         {"--precision", "binary32", "--sweep-h", "3", "--study", file},
         same + QStringList{"--formula", "forward"}},
        {"f'' after it",
         {"--study", file, "--derivative", "2"},
         same + QStringList{"--derivative", "2", "--formula", "five-point"}},
        {"x after it",
         {"--study", file, "--sweep-h", "2"},
         same + QStringList{"--formula", "forward", "--sweep-h", "2"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome fromFile = batch.run(row.fromFile + QStringList{"--summary"});
        const Outcome direct = batch.run(row.direct + QStringList{"--summary"});
        ASSERT_EQ(direct.status, 0) << direct.err;
        EXPECT_EQ(fromFile.status, 0) << fromFile.err;
        EXPECT_EQ(fromFile.out, direct.out);
    }
}

// What cannot be read or saved is refused with exit status 64 and a message
// naming the option and the problem.
TEST(BatchStudyFile, RefusesBadFilesAndOptions)
{
    Batch batch;
    // Written by hand to carry a version above the 1 that the expected message names as readable.
    batch.write("newer.slopewise", "{\"format\": \"slopewise-study\", \"version\": 2}");
    StudyFile noPrecision;
    noPrecision.choice.precisions.clear();
    batch.write("none.slopewise", studyFileText(noPrecision));
    const std::string newer = batch.path("newer.slopewise").toStdString();
    // A message quotes the file name as it was given, absolute or relative. The 200000 points are
    // refused for exceeding the file's limit of 100000, not as a malformed option.
    const struct
    {
        const char *name;
        QStringList args;
        std::string message;
    } rows[] = {
        {"newer version",
         {"--study", batch.path("newer.slopewise"), "--summary"},
         "option '--study': '" + newer + "': version 2 is newer than this program reads (1)"},
        {"missing file",
         {"--study", "missing.slopewise"},
         "option '--study': 'missing.slopewise': no such file"},
        {"no precision",
         {"--study", batch.path("none.slopewise")},
         "option '--study': the study chooses no precision"},
        {"saving and computing",
         {"--sweep-h", "1", "--summary", "--save-study", "s.slopewise"},
         "option '--summary' does not go with '--save-study'"},
        {"a study no file holds",
         {"--sweep-h", "1", "--h-points", "200000", "--save-study", "s.slopewise"},
         "option '--save-study': no study file holds this study: \"hPoints\": must be a whole "
         "number from 2 to 100000"},
        {"unknown name",
         {"--precision", "binary99", "--save-study", "s.slopewise"},
         "unknown precision 'binary99' (known: binary16, binary32, binary64, x87, extended, "
         "binary128)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = batch.run(row.args);
        EXPECT_EQ(outcome.status, 64);
        EXPECT_EQ(outcome.out, "");
        // Compares the first line whole; if there is no line end, find gives npos and substr takes
        // all the text.
        EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')), "slopewise-batch: " + row.message);
    }
    // Three rows name this file for saving, and none of them may leave it behind.
    EXPECT_FALSE(QFile::exists(batch.path("s.slopewise")));
}
