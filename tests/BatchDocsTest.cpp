// The documents of slopewise-batch name what its tables hold: every
// function, formula, precision and step selector that --help and --list
// offer is named in the manual page and in the README, so that a row added
// to a table without a word in them fails here.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <string>
#include <string_view>
#include <vector>

#include "experiments/Formula.h"
#include "experiments/Precision.h"
#include "experiments/StepSelectors.h"
#include "experiments/Tape.h"
#include "experiments/TestFunction.h"

namespace {
// The file's text, found beside this test's source, with roff's escaped
// hyphens ("abs\-cube") as plain ones.
std::string document(const char *relative)
{
    // The compiler may see this file's path relative to the build folder
    // (ccache's base_dir), where the batch program is built.
    QFileInfo source(QString::fromUtf8(__FILE__));
    if (source.isRelative())
        source.setFile(QFileInfo(QStringLiteral(SLOPEWISE_BATCH_PROGRAM)).absolutePath() + '/' +
                       source.filePath());
    const QString tests = source.absolutePath();
    QFile file(tests + QStringLiteral("/../") + QString::fromLatin1(relative));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
    std::string text = file.readAll().toStdString();
    for (std::size_t at = 0; (at = text.find("\\-", at)) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

// Whether `name` stands in `text` as a word of its own: "sin" in "sin, cos"
// but not in "using" or "noisy-sin".
bool namesWord(const std::string &text, std::string_view name)
{
    const auto partOfName = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    };
    for (std::size_t at = 0; (at = text.find(name, at)) != std::string::npos; ++at) {
        const std::size_t end = at + name.size();
        if ((at == 0 || !partOfName(text[at - 1])) &&
            (end == text.size() || !partOfName(text[end])))
            return true;
    }
    return false;
}

TEST(BatchDocs, NameEveryRowOfEachTable)
{
    std::vector<std::pair<const char *, std::string_view>> rows;
    for (const FunctionRow &row : functions())
        rows.emplace_back("function", row.name);
    for (const Formula &row : formulas())
        rows.emplace_back("formula", row.name);
    for (const PrecisionInfo &row : precisions())
        rows.emplace_back("precision", row.name);
    for (const StepSelector &row : stepSelectors())
        rows.emplace_back("selector", row.name);
    for (const FunctionName &row : functionNames())
        rows.emplace_back("function of the expressions", row.name);
    for (const char *path : {"docs/man/slopewise-batch.1", "README.md"}) {
        SCOPED_TRACE(path);
        const std::string text = document(path);
        ASSERT_FALSE(text.empty());
        for (const auto &[table, name] : rows)
            EXPECT_TRUE(namesWord(text, name)) << table << " '" << name << "' is not named";
    }
}
} // namespace
