// Bad input through the window: field texts that are no numbers, numbers at
// and beyond the ranges, grids at the limit of the arrays, and parameter
// files that are empty, binary, a gigabyte long or a folder. Each ends with
// its own message, the window runs the default parameters afterwards, and
// the user's files stay as they were.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FileNotFoundBoxes.h"
#include "Sanitizers.h"
#include "app/MainWindow.h"
#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"
#include "widgets/FileDialogs.h"

namespace {

const char *const kCompleted = "Now you could change the parameters";
const char *const kInProgress = "Calculations are in progress";

struct Fields
{
    std::string begX, endX, gridN, mesh;
    bool operator==(const Fields &) const = default;
};

void PrintTo(const Fields &f, std::ostream *os)
{
    *os << '{' << f.begX << '|' << f.endX << '|' << f.gridN << '|' << f.mesh << '}';
}

const Fields kDefaults{"0.", "10.", "500", "0.001"};

// The message of the error that leaves `command`, "" when none does.
std::string errorOf(const std::function<void()> &command)
{
    try {
        command();
    } catch (const Exception &error) {
        return error.what();
    }
    return {};
}

// What each file in a folder holds: its SHA-256, or for a file too large to
// read here its size, allocated blocks and modification time.
std::map<QString, QByteArray> snapshot(const QString &folder)
{
    std::map<QString, QByteArray> files;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        struct stat st
        {
        };
        ::stat(QFile::encodeName(info.filePath()).constData(), &st);
        if (st.st_size > (16 << 20)) {
            files[info.fileName()] = QByteArray::number(qint64(st.st_size)) + ' ' +
                                     QByteArray::number(qint64(st.st_blocks)) + ' ' +
                                     QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
                                     QByteArray::number(qint64(st.st_mtim.tv_nsec));
            continue;
        }
        QFile file(info.filePath());
        file.open(QIODevice::ReadOnly);
        files[info.fileName()] =
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return files;
}

// The "File not found" boxes on screen that say "Error", closed and
// destroyed; returns how many there were.
int closeFileNotFoundBoxes()
{
    QList<QMessageBox *> boxes = fileNotFoundBoxes();
    boxes.removeIf([](const QMessageBox *box) { return box->text() != "Error"; });
    closeBoxes(boxes);
    return int(boxes.size());
}

class BadInput : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        setDecimalSeparator('.');
        // The user's own files, which no bad input may change.
        ASSERT_TRUE(m_dir.isValid());
        writeFile("mine.dat", "0.5 2  100  0.01\r\n");
        writeFile("notes.txt", "not a parameter file\n");
        m_before = snapshot(m_dir.path());
    }

    void TearDown() override
    {
        closeFileNotFoundBoxes();
        EXPECT_EQ(snapshot(m_dir.path()), m_before) << "a file of the user changed";
    }

    QString pathOf(const QString &name) const { return m_dir.filePath(name); }

    // A file the user has, counted among those that must not change.
    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(pathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    void enter(const Fields &fields)
    {
        form.BegX->setText(QString::fromStdString(fields.begX));
        form.EndX->setText(QString::fromStdString(fields.endX));
        form.GridN->setText(QString::fromStdString(fields.gridN));
        form.Mesh->setText(QString::fromStdString(fields.mesh));
    }

    Fields fields() const
    {
        return {form.BegX->text().toStdString(), form.EndX->text().toStdString(),
                form.GridN->text().toStdString(), form.Mesh->text().toStdString()};
    }

    std::string start()
    {
        return errorOf([this] { form.Start1Click(nullptr); });
    }

    std::string status() const { return form.StatusBar1->SimpleText().toStdString(); }

    // Runs Open (or Save) with the file dialog answered by `answer`, which
    // gets the dialog once it shows.
    std::string withDialog(void (TForm1::*command)(QObject *),
                           std::function<void(QFileDialog &)> answer)
    {
        bool shown = false;
        QTimer timer; // on the stack: gone with this call if no dialog shows
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer.stop();
            shown = true;
            answer(*dialog);
        });
        timer.start(5);
        const std::string error = errorOf([&] { (form.*command)(nullptr); });
        EXPECT_TRUE(shown) << "no file dialog showed";
        return error;
    }

    // Chooses `path` as the user does: selects it and presses Open.
    std::string open(const QString &path)
    {
        return withDialog(&TForm1::OpenClick, [&](QFileDialog &dialog) {
            dialog.selectFile(path);
            static_cast<QDialog &>(dialog).accept(); // the Open button
        });
    }

    // After any bad input the window still runs the initial parameters to the end.
    void expectUsable()
    {
        enter(kDefaults);
        form.CheckBox1->setChecked(false);
        EXPECT_EQ(start(), "");
        EXPECT_EQ(status(), kCompleted);
        EXPECT_EQ(form.ValueX->text(), "10");
        EXPECT_EQ(form.Memo1->toPlainText().split(u'\n').size(), 3 * 501);
        EXPECT_TRUE(form.Run.Diff1.empty());
        form.CheckBox1->setChecked(true);
    }

    QTemporaryDir m_dir;
    std::map<QString, QByteArray> m_before;
    TForm1 form;
};

TEST_F(BadInput, FieldTextsThatAreNoNumbers)
{
    // Not one of these is a real number under the "." separator (the last
    // two hold a micro sign and a full-width digit one) ...
    const std::vector<std::string> reals = {
        "",      " ",      "abc", "1,5",   "1.5.2", "--1",       "+-1",         "- 1",
        "1 000", "\t1",    "1\t", "1e5e5", "1e+-5", "0x10",      "$1F4",        "INF",
        "NAN",   "1.#INF", "e5",  "+",     "-",     "1\xc2\xb5", "\xef\xbc\x91"};
    // ... nor one of these an integer.
    const std::vector<std::string> integers = {
        "",           " ",          "abc",         "2.5",         "5E2",        "1 ",
        "1,000",      "+",          "-",           "$",           "x",          "0x",
        "0xG",        "$-1",        "-$1",         "+0x1",        "2147483648", "-2147483649",
        "4294967295", "$100000000", "0x1FFFFFFFF", "\xef\xbc\x91"};
    struct Column
    {
        const char *name;
        std::string Fields::*text;
        const std::vector<std::string> &bad;
        const char *kind;
    } const columns[] = {
        {"BegX", &Fields::begX, reals, "floating point"},
        {"EndX", &Fields::endX, reals, "floating point"},
        {"GridN", &Fields::gridN, integers, "integer"},
        {"Mesh", &Fields::mesh, reals, "floating point"},
    };
    for (const Column &column : columns) {
        for (const std::string &text : column.bad) {
            SCOPED_TRACE(std::string(column.name) + " '" + text + "'");
            Fields entered = kDefaults;
            entered.*column.text = text;
            enter(entered);
            EXPECT_EQ(start(), "'" + text + "' is not a valid " + column.kind + " value");
            EXPECT_EQ(status(), kInProgress);
            EXPECT_TRUE(form.Run.Diff1.empty());
        }
    }
    expectUsable();
}

TEST_F(BadInput, HugeAndTinyNumbers)
{
    const std::string overflow = "Floating point overflow";
    const std::string nines(5000, '9');
    const std::string longZero = "0." + std::string(5000, '0') + "1";
    struct Row
    {
        Fields fields;
        std::string error;  // "" when the run ends without one
        std::string status; // the status line afterwards
    } const rows[] = {
        // Beyond the Double range, within the extended one: overflow when stored.
        {{"1e400", "10", "500", "0.001"}, overflow, kInProgress},
        {{"0", "1.8e308", "500", "0.001"}, overflow, kInProgress},
        {{"0", "1e4932", "500", "0.001"}, overflow, kInProgress},
        {{"0", "10", "500", "-1e400"}, overflow, kInProgress},
        // Beyond the extended range: no number at all, the whole text named.
        {{"0", "1e4933", "500", "0.001"},
         "'1e4933' is not a valid floating point value",
         kInProgress},
        {{nines, "10", "500", "0.001"},
         "'" + nines + "' is not a valid floating point value",
         kInProgress},
        // Up to half a unit above the largest Double the value rounds to it.
        {{"1.7976931348623158e308", "0", "500", "0.001"},
         "",
         "Please check starting and final points for X"},
        {{"1.7976931348623159e308", "0", "500", "0.001"}, overflow, kInProgress},
        // Too small for a Double: zero without an error.
        {{"0", "10", "500", "1e-400"}, "", "Mesh width has to be positive non-zero real number"},
        {{"0", "10", "500", "1e-5000"}, "", "Mesh width has to be positive non-zero real number"},
        {{"0", "10", "500", longZero}, "", "Mesh width has to be positive non-zero real number"},
        // -1e-400 is negative zero, which is not below 0.
        {{"-1e-400", "0", "500", "0.001"}, "", "Please check starting and final points for X"},
        {{"0", "10", "-2147483648", "0.001"},
         "",
         "Number of grid points has to be positive non-zero integer"},
        // A subnormal interval is computed, but the plot's scale of x, 322
        // pixels over 1e-320, lies beyond the Double range.
        {{"0", "1e-320", "3", "1e-320"}, overflow, kInProgress},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.fields.begX.substr(0, 30) + " " + row.fields.endX + " " +
                     row.fields.gridN + " " + row.fields.mesh.substr(0, 30));
        enter(row.fields);
        EXPECT_EQ(start(), row.error);
        EXPECT_EQ(status(), row.status);
    }
    expectUsable();
}

// From 268435455 points on the arrays' byte count no longer fits, and Start
// refuses the grid with "Range check error" before it allocates anything
// (DifferenceRunTest). One point less passes that check and asks for two
// arrays of 2 GiB. Computing 268 million points is no test; in a child
// process whose address space is limited the allocation fails instead, with
// "Out of memory", which shows that the check let it through.
// (No fixture: the child ends without cleaning up.)
TEST(BadInputGrid, JustBelowTheLimitIsAllocated)
{
#if SLOPEWISE_ASAN()
    GTEST_SKIP() << "AddressSanitizer reserves address space beyond any limit";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TForm1 form;
    form.GridN->setText("268435454");
    EXPECT_EXIT(
        {
            std::FILE *statm = std::fopen("/proc/self/statm", "r");
            unsigned long pages = 0;
            if (!statm || std::fscanf(statm, "%lu", &pages) != 1)
                std::_Exit(3);
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = pages * sysconf(_SC_PAGESIZE) + (256ul << 20);
            setrlimit(RLIMIT_AS, &limit);
            const bool refused = errorOf([&] { form.Start1Click(nullptr); }) == "Out of memory" &&
                                 form.StatusBar1->SimpleText() == kInProgress &&
                                 form.Run.Diff1.capacity() == 0;
            std::_Exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(BadInput, ParameterFilesThatAreNoParameterFiles)
{
    writeFile("empty.dat", "");
    std::mt19937 random(20240917);
    QByteArray noise(65536, '\0');
    for (char &byte : noise)
        byte = char(random() & 0xFF);
    writeFile("noise.dat", noise);
    writeFile("picture.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    m_before = snapshot(m_dir.path());

    struct Row
    {
        const char *file;
        std::string error;
        Fields shown; // the previous texts where Open fails
    } const rows[] = {
        {"empty.dat", "", {"0", "0", "0", "0"}},
        {"noise.dat", "Invalid numeric input", kDefaults},
        // The first token is no number; Ctrl-Z in the header ends the data.
        {"picture.png", "Invalid numeric input", kDefaults},
        {"mine.dat", "", {"0.5", "2", "100", "0.01"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        enter(kDefaults);
        EXPECT_EQ(open(pathOf(row.file)), row.error);
        EXPECT_EQ(fields(), row.shown);
        EXPECT_EQ(closeFileNotFoundBoxes(), 0);
    }
    // The loaded zeros are reported by the next Start.
    open(pathOf("empty.dat"));
    EXPECT_EQ(start(), "");
    EXPECT_EQ(status(), "Please check starting and final points for X");
    expectUsable();
}

// A gigabyte of NUL bytes (a sparse file, so it costs no disk): all of it
// separates tokens, the data end with the file, and the four values read 0.
TEST_F(BadInput, GigabyteOfBlanksLoadsAsZeros)
{
    {
        QFile file(pathOf("blanks.dat"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(1) << 30));
    }
    m_before = snapshot(m_dir.path());
    EXPECT_EQ(open(pathOf("blanks.dat")), "");
    EXPECT_EQ(fields(), (Fields{"0", "0", "0", "0"}));
    expectUsable();
}

TEST_F(BadInput, FolderChosenAsTheFile)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.dat"));
    const QString folder = pathOf("folder.dat");
    // Qt's dialog opens a folder rather than returning it; a dialog that
    // returned it anyway gets the "File not found" box.
    enter(kDefaults);
    EXPECT_EQ(withDialog(&TForm1::OpenClick,
                         [&](QFileDialog &dialog) {
                             // The Open button opens the folder.
                             dialog.selectFile(folder);
                             static_cast<QDialog &>(dialog).accept();
                             EXPECT_TRUE(dialog.isVisible());
                             EXPECT_EQ(dialog.directory().absolutePath(), folder);
                             dialog.selectFile(folder);
                             dialog.QDialog::accept();
                         }),
              "");
    EXPECT_EQ(form.OpenDialog1->FileName, folder);
    EXPECT_EQ(closeFileNotFoundBoxes(), 1);
    EXPECT_EQ(fields(), kDefaults);

    // Saving onto the folder is refused and leaves it empty.
    EXPECT_EQ(withDialog(&TForm1::SaveClick,
                         [&](QFileDialog &dialog) {
                             dialog.selectFile(folder);
                             dialog.QDialog::accept();
                         }),
              "File access denied");
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    expectUsable();
}

} // namespace
