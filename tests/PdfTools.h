#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

// What poppler's pdfinfo and pdffonts (poppler-utils) say of a PDF file.
// A test that needs them skips when they are not installed.
namespace pdf {

inline bool toolsPresent()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty();
}

// The tool's standard output; empty with a failure when it fails.
inline QString run(const QString &tool, const QString &file)
{
    QProcess process;
    process.start(tool, {file});
    EXPECT_TRUE(process.waitForFinished(30000)) << tool.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << tool.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The value of pdfinfo's line "Name:   value".
inline QString info(const QString &file, const QString &name)
{
    const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(name) +
                                      QStringLiteral(":\\s*(.*)$"),
                                  QRegularExpression::MultilineOption);
    return line.match(run(QStringLiteral("pdfinfo"), file)).captured(1);
}

// The first page's size in points as pdfinfo reads it: "453.543 x 283.465".
inline QString pageSize(const QString &file)
{
    return info(file, QStringLiteral("Page size")).section(QStringLiteral(" pts"), 0, 0);
}

// Each font's name and whether it is embedded ("yes" or "no"), from
// pdffonts' table; the columns after the type are found from the right,
// as the name and the type may hold blanks.
inline std::vector<std::pair<QString, QString>> fonts(const QString &file)
{
    std::vector<std::pair<QString, QString>> rows;
    const QStringList lines = run(QStringLiteral("pdffonts"), file).split(QLatin1Char('\n'));
    for (const QString &line : lines.mid(2)) {
        const QStringList cells = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (cells.size() < 7)
            continue;
        // ... encoding emb sub uni object-number generation
        rows.emplace_back(cells.first(), cells[cells.size() - 5]);
    }
    return rows;
}

// Every font of the file embedded, and at least one font there.
inline void expectFontsEmbedded(const QString &file)
{
    const auto all = fonts(file);
    EXPECT_FALSE(all.empty()) << "no fonts: the texts are missing";
    for (const auto &[name, embedded] : all)
        EXPECT_EQ(embedded.toStdString(), "yes") << name.toStdString();
}

} // namespace pdf
