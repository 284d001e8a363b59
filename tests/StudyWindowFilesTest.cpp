#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "app/MainWindow.h"
#include "experiments/StudyFile.h"
#include "views/StudyWindow.h"
#include "widgets/ErrorBox.h"

namespace {
// A window at x = 1 over [0, 10], as the main window opens it, and a folder
// for its files.
struct Files
{
    StudyWindow window{1, 1E-3, 0, 10, '.'};
    QTemporaryDir folder;

    QString path(const char *name) const { return folder.filePath(QString::fromUtf8(name)); }

    static void write(const QString &path, const std::string &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
    }

    static std::string read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
    }

    // Runs `command` and answers what opens meanwhile: a file dialog with
    // `name` (when given), an error box by OK. Returns the box's text, ""
    // when none showed.
    static std::string answer(const std::function<void()> &command, const QString &name = {})
    {
        std::string shown;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
                EXPECT_EQ(dialog->nameFilters(),
                          QStringList{QStringLiteral("Slopewise study (*.slopewise)")});
                dialog->selectFile(name);
                static_cast<QDialog *>(dialog)->accept();
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                shown = box->text().toStdString();
                box->accept();
            }
        });
        poll.start(5);
        command();
        return shown;
    }
};

// The error box's text of a message: a full stop added after a letter.
std::string boxText(const std::string &message)
{
    return errorBoxText(QString::fromStdString(message)).toStdString();
}

// Studies the window can show, each field away from the window's start in
// some row; lists in the window's order (the tables').
std::vector<std::pair<const char *, StudyFile>> windowStudies()
{
    StudyFile every;
    StudyChoice &c = every.choice;
    c.function = "exp(x)*x^2 - cos(3*x)/7";
    c.derivatives.set(1, false);
    c.formulas = {FormulaId::Forward, FormulaId::SevenPoint, FormulaId::FivePoint2};
    c.precisions = {Precision::Binary32, Precision::Binary64};
    c.x = 0.1;
    c.alongH = 1.0 / 3;
    c.hFrom = 1.2345678901234567e-14;
    c.hTo = 0.7;
    c.hPoints = 60;
    c.x0 = -2.5;
    c.x1 = 3.0000000000000004;
    c.relative = true;
    c.models = false;
    every.selectors = {SelectorId::Fixed, SelectorId::CurtisReid};
    every.selectorIntervals = 20;
    every.judged = "five-point/binary64";
    every.presentationScale = 1.5;
    StudyChoice kept;
    kept.function = "noisy-sin";
    kept.hPoints = 50;
    StudyChoice second = c;
    second.x = -1;
    every.kept = {kept, second};

    StudyFile plain;
    plain.choice.hPoints = 40;
    plain.choice.x = 1;
    plain.selectors = {SelectorId::Model};
    plain.selectorIntervals = 10;
    return {{"every field", every}, {"the window's start, few points", plain}};
}
} // namespace

// A study loaded into the window is the study the window then gives, every
// Double bit for bit, and the one it computes; its kept sets are computed
// from their choices. Saved through the dialog and opened again in another
// window, it is the same study.
TEST(StudyWindowFiles, SaveAndOpenRoundTrip)
{
    for (const auto &[name, study] : windowStudies()) {
        SCOPED_TRACE(name);
        Files files;
        ASSERT_TRUE(files.window.loadStudy(study));
        EXPECT_TRUE(files.window.study() == study) << studyFileText(files.window.study());
        EXPECT_TRUE(files.window.curves().choice == study.choice);
        EXPECT_EQ(files.window.keptCount(), int(study.kept.size()));

        // "run" is saved as run.slopewise.
        EXPECT_EQ(Files::answer([&] { files.window.saveStudy(); }, files.path("run")), "");
        EXPECT_EQ(Files::read(files.path("run.slopewise")), studyFileText(study));

        StudyWindow other(0, std::nullopt, -1, 1, '.');
        EXPECT_EQ(Files::answer([&] { other.openStudy(); }, files.path("run.slopewise")), "");
        EXPECT_TRUE(other.study() == study) << studyFileText(other.study());
        EXPECT_EQ(other.keptCount(), int(study.kept.size()));
        EXPECT_EQ(other.curves().chosen.names, files.window.curves().chosen.names);
    }
}

// A file that holds no study is named in the error box with the reason,
// and the window keeps its study, kept sets included.
TEST(StudyWindowFiles, BadFilesChangeNothing)
{
    const std::string good = studyFileText(StudyFile{});
    std::string newer = good;
    newer.replace(newer.find("\"version\": 1"), 12, "\"version\": 2");
    std::string unknown = good;
    unknown.replace(unknown.find("[\"x87\"]"), 7, "[\"x87\", \"binary99\"]");
    std::string wrongType = good;
    wrongType.replace(wrongType.find("\"hPoints\": 400"), 14, "\"hPoints\": \"400\"");
    const struct
    {
        const char *name;
        std::string bytes;
        std::string message;
    } rows[] = {
        {"truncated", good.substr(0, 30), "not a study file: unterminated string at byte 31"},
        {"newer version", newer, "version 2 is newer than this program reads (1)"},
        {"unknown name", unknown, "\"precisions\"[1]: unknown precision \"binary99\""},
        {"wrong type", wrongType, "\"hPoints\": must be a whole number from 2 to 100000"},
        {"binary garbage",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         "not a study file: illegal value at byte 1"},
        {"10 MB", std::string(10'000'000, '{'),
         "not a study file: larger than 1 MiB (10000000 bytes)"},
    };
    Files files;
    StudyFile before = windowStudies().back().second;
    before.kept = {StudyChoice{}};
    before.kept.front().hPoints = 30;
    ASSERT_TRUE(files.window.loadStudy(before));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = files.path("bad.slopewise");
        Files::write(path, row.bytes);
        bool opened = true;
        const std::string shown = Files::answer([&] { opened = files.window.openStudyFile(path); });
        EXPECT_FALSE(opened);
        EXPECT_EQ(shown, boxText("'" + path.toStdString() + "': " + row.message));
        EXPECT_TRUE(files.window.study() == before);
        EXPECT_EQ(files.window.keptCount(), 1);
    }
    // A missing file, too.
    EXPECT_EQ(Files::answer([&] { files.window.openStudyFile(files.path("none.slopewise")); }),
              boxText("'" + files.path("none.slopewise").toStdString() + "': no such file"));
    EXPECT_TRUE(files.window.study() == before);
}

// The main window opens the study window on a study file, as the command
// line and File > Open Study do; a bad file leaves the study window on its
// own study, the error box naming the file.
TEST(StudyWindowFiles, MainWindowOpensStudyFiles)
{
    Files files;
    const StudyFile study = windowStudies().back().second;
    Files::write(files.path("a.slopewise"), studyFileText(study));
    Files::write(files.path("bad.slopewise"), "{}");

    TForm1 form;
    EXPECT_EQ(Files::answer([&] { form.openStudyFile(files.path("a.slopewise")); }), "");
    ASSERT_NE(form.ErrorStudy1, nullptr);
    EXPECT_TRUE(form.ErrorStudy1->isVisible());
    EXPECT_TRUE(form.ErrorStudy1->study() == study);

    TForm1 other;
    EXPECT_EQ(Files::answer([&] { other.OpenStudy1->trigger(); }, files.path("bad.slopewise")),
              boxText("'" + files.path("bad.slopewise").toStdString() +
                      "': not a study file: no \"format\": \"slopewise-study\""));
    ASSERT_NE(other.ErrorStudy1, nullptr);
    EXPECT_TRUE(other.ErrorStudy1->study() == StudyWindow(0, 1E-3, 0, 10, '.').study());
}
