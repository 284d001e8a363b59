// slopewise-batch's --plot as PDF: a page of the picture's pixels at 96 dpi,
// every font embedded, the title of --title in the document, the same bytes
// from the same command, for the
// studies' figures and for the main window's picture of the errors against
// h alike.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "PdfTools.h"

namespace {
class BatchPdf : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!pdf::toolsPresent())
            GTEST_SKIP() << "pdfinfo and pdffonts (poppler-utils) are not installed";
    }

    // The built command in a scratch home; its exit status.
    int run(const QStringList &args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_dir.path());
        env.insert("LC_ALL", "C");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        process.start(QStringLiteral(SLOPEWISE_BATCH_PROGRAM), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.readAllStandardError().toStdString(), "");
        return process.exitCode();
    }

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};

struct Row
{
    const char *what;
    QStringList args;     // --plot's file is added
    const char *pageSize; // points, 72 an inch: pixels * 0.75
    const char *title;
};
} // namespace

TEST_F(BatchPdf, APageOfThePicturesPixelsAt96DpiWithItsFontsEmbedded)
{
    const Row rows[] = {
        {"a study over h, 960x600 by default",
         {"--sweep-h", "1", "--function", "sin", "--h-points", "40"},
         "720 x 450",
         "sin x, error against h at x = 1"},
        {"a slide's size and a title of its own",
         {"--sweep-h", "1", "--formula", "central,five-point", "--h-points", "40", "--size",
          "1920x1080", "--font-size", "18", "--title", "Central and five-point at x = 1"},
         "1440 x 810",
         "Central and five-point at x = 1"},
        {"a study along x",
         {"--along-x", "0", "1", "20", "--h", "1e-3", "--function", "exp", "--size", "800x400"},
         "600 x 300",
         "exp x, error along x at h = 0.001"},
        {"the main window's errors against h, its study's h plot",
         {"--sweep-h", "1", "--h-points", "40"},
         "720 x 450",
         "sin x, error against h at x = 1"},
    };
    int k = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QString file = m_dir.filePath(QStringLiteral("figure%1.pdf").arg(++k));
        ASSERT_EQ(run(row.args + QStringList{"--plot", file}), 0);
        EXPECT_EQ(pdf::pageSize(file).toStdString(), row.pageSize);
        EXPECT_EQ(pdf::info(file, QStringLiteral("Title")).toStdString(), row.title);
        EXPECT_EQ(pdf::info(file, QStringLiteral("Creator")).toStdString(), "Slopewise");
        pdf::expectFontsEmbedded(file);
        // A fixed date, not the clock's, and the fonts in a fixed order: the
        // same command writes the same bytes.
        EXPECT_TRUE(pdf::info(file, QStringLiteral("CreationDate")).contains(" 2000"))
            << pdf::info(file, QStringLiteral("CreationDate")).toStdString();
        const QString again = file + QStringLiteral(".again.pdf");
        ASSERT_EQ(run(row.args + QStringList{"--plot", again}), 0);
        QFile first(file), second(again);
        ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
        EXPECT_TRUE(first.readAll() == second.readAll());
    }
}
