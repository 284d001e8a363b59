/*
 * Drives the main form's Save and Open commands through modal file dialogs and compares the bytes
 * on disk, the edit texts, the stored run values and the error messages with exact expectations.
 * The fixture gives a test its own temporary folder and queues the answer to a dialog before the
 * command runs, because the command does not return until the dialog has closed. Scope objects
 * change the decimal separator or the thread's capabilities and undo that on leaving the block.
 * The last two tests need no form and feed the reader from in-memory descriptors.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <linux/capability.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "FileNotFoundBoxes.h"
#include "FileSizeLimit.h"
#include "app/MainWindow.h"
#include "app/ParameterFile.h"
#include "platform/DecimalSeparator.h"
#include "platform/TextFile.h"
#include "widgets/ErrorBox.h"
#include "widgets/FileDialogs.h"

using namespace std::string_literals;

namespace {
struct Texts
{
    // Kept in one value so that a single comparison covers the four edits and a failure prints
    // them together.
    std::string begX, endX, gridN, mesh;
    bool operator==(const Texts &) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup; without it a mismatch would be
// printed as raw bytes.
void PrintTo(const Texts &t, std::ostream *os)
{
    *os << '{' << t.begX << '|' << t.endX << '|' << t.gridN << '|' << t.mesh << '}';
}

Texts textsOf(const TForm1 &form)
{
    return {form.BegX->text().toStdString(), form.EndX->text().toStdString(),
            form.GridN->text().toStdString(), form.Mesh->text().toStdString()};
}

void setTexts(TForm1 &form, const Texts &t)
{
    form.BegX->setText(QString::fromStdString(t.begX));
    form.EndX->setText(QString::fromStdString(t.endX));
    form.GridN->setText(QString::fromStdString(t.gridN));
    form.Mesh->setText(QString::fromStdString(t.mesh));
}

// The message of the exception that `command` raises, "" when it raises none.
std::string errorOf(const std::function<void()> &command)
{
    try {
        // An exception not derived from std::exception passes through and fails the test in
        // GoogleTest itself.
        command();
    } catch (const std::exception &error) {
        return error.what();
    }
    return {};
}

class ParameterFileTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        // The flag is false from answerDialog until the timer finds a file dialog, so a command
        // that opens none fails here even if its other checks pass.
        EXPECT_TRUE(m_dialogsAnswered) << "a file dialog that the test answers never opened";
    }

    QString pathOf(const QString &name) const { return m_dir.filePath(name); }

    // Answers the file dialog that the next command opens: selects `path`
    // and accepts it, or cancels when `path` is empty. `inspect` sees the
    // dialog as it opened.
    void answerDialog(const QString &path, std::function<void(QFileDialog &)> inspect = {})
    {
        m_dialogsAnswered = false;
        // The zero timer fires inside the dialog's own event loop, so it must be queued before the
        // command that blocks there. Path and inspect are copied because this function has
        // returned by then; what an inspect lambda captures by reference must still be alive.
        QTimer::singleShot(0, [this, path, inspect] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // Null when no modal widget is up or when it is another kind of dialog; the flag then
            // stays false.
            if (!dialog)
                return;
            m_dialogsAnswered = true;
            if (inspect)
                inspect(*dialog);
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(path);
                // QFileDialog::accept is protected, but the same virtual function is public in
                // QDialog. The cast gives access, and the call still runs the file dialog's own
                // override.
                static_cast<QDialog *>(dialog)->accept(); // as the dialog's Save or Open button
            }
        });
    }

    std::string save(TForm1 &form, const QString &path)
    {
        answerDialog(path);
        return errorOf([&] { form.SaveClick(form.Save2); });
    }

    std::string open(TForm1 &form, const QString &path)
    {
        answerDialog(path);
        return errorOf([&] { form.OpenClick(form.Open1); });
    }

    std::string bytesOf(const QString &name) const
    {
        QFile file(pathOf(name));
        // The marker tells a file that cannot be opened from an empty one. Without the Text flag,
        // line ends come back as the bytes stored.
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
    }

    void writeBytes(const QString &name, const std::string &bytes) const
    {
        QFile file(pathOf(name));
        // A failed ASSERT leaves this helper, not the calling test, which goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
    }

    QStringList entries(const QString &folder = {}) const
    {
        // Hidden entries are listed so that a leftover temporary file shows up whatever its name.
        // The folder is a full path, not one relative to the test's folder.
        return QDir(folder.isEmpty() ? m_dir.path() : folder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
    // Starts true so that a test that opens no dialog passes the check in TearDown.
    bool m_dialogsAnswered = true;
};

// Sets the decimal separator for one test and puts "." back afterwards.
struct SeparatorScope
{
    explicit SeparatorScope(char separator) { setDecimalSeparator(separator); }
    // Runs on an early return from a failed ASSERT too. It sets a point rather than the earlier
    // value, so nested scopes would not restore the outer one.
    ~SeparatorScope() { setDecimalSeparator('.'); }
};

// The permission checks that the super-user normally skips apply to this
// thread while the object lives, so that read-only folders stay read-only.
class PermissionChecksScope
{
  public:
    PermissionChecksScope()
    {
        syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // The three capability numbers are below 32, so their bits lie in the first element. The
        // permitted set is left as it was, which is what allows the destructor to raise the
        // effective bits again. For a user without these capabilities nothing changes.
        reduced[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        syscall(SYS_capset, &m_header, reduced);
    }
    ~PermissionChecksScope() { syscall(SYS_capset, &m_header, m_saved); }

  private:
    // Process id 0 means the calling thread. Version 3 of the interface carries 64 capability bits
    // as two 32-bit elements, hence the arrays of two.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
};

// The texts of a newly built form: a save without any edit writes them as kExample.
const Texts kInitial{"0.", "10.", "500", "0.001"};
// None of these is a number, so a successful Open cannot show them. Tables also use the value to
// mark rows where Open must fail.
const Texts kUntouched{"a", "b", "c", "d"};
// The layout Save writes: one blank after the first text, two after the second and third, then CR
// LF.
const std::string kExample = "0. 10.  500  0.001\r\n";
} // namespace

TEST_F(ParameterFileTest, SavedTextsLoadBack)
{
    struct Row
    {
        Texts saved;
        std::string bytes;
        // What Open shows afterwards; numbers are reformatted, so "0." returns as "0". In the
        // second row the blank inside "1 000" makes five tokens: the third field takes 1, the
        // fourth takes 000 and shows 0, and 0.25 is left over.
        Texts loaded;
    } rows[] = {
        {kInitial, kExample, {"0", "10", "500", "0.001"}},
        // Trimmed at both ends; an inner blank stays and splits the text.
        {{" 0.5\t", "\t1E2 ", "1 000", " 0.25 "},
         "0.5 1E2  1 000  0.25\r\n",
         {"0.5", "100", "1", "0"}},
        {{"", "", "", ""}, "     \r\n", {"0", "0", "0", "0"}},
        // Written as the texts stand, not checked.
        {{"x\xc2\xb5", "", "1", "2"}, "x\xc2\xb5   1  2\r\n", kUntouched},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.bytes);
        TForm1 form;
        setTexts(form, row.saved);
        EXPECT_EQ(save(form, pathOf("p.dat")), "");
        EXPECT_EQ(bytesOf("p.dat"), row.bytes);

        TForm1 other;
        // Placeholders make sure that the texts compared below came from the file and not from the
        // form's initial state.
        setTexts(other, kUntouched);
        const std::string error = open(other, pathOf("p.dat"));
        EXPECT_EQ(error, row.loaded == kUntouched ? "Invalid numeric input" : "");
        EXPECT_EQ(textsOf(other), row.loaded);
    }
}

// A field takes a pasted text beyond a line edit's usual 32767 characters,
// and Save writes it whole.
TEST_F(ParameterFileTest, ALongFieldTextIsSavedWhole)
{
    TForm1 form;
    // 40000 is above the usual limit, so a cut text would fail both the size check and the byte
    // check.
    const std::string digits(40000, '7');
    QApplication::clipboard()->setText(QString::fromStdString(digits));
    form.BegX->selectAll();
    form.BegX->paste();
    EXPECT_EQ(form.BegX->text().size(), 40000);
    EXPECT_EQ(save(form, pathOf("p.dat")), "");
    EXPECT_EQ(bytesOf("p.dat"), digits + " 10.  500  0.001\r\n");
}

TEST_F(ParameterFileTest, OpenStoresTheExactValues)
{
    writeBytes("p.dat", kExample);
    TForm1 form;
    EXPECT_EQ(open(form, pathOf("p.dat")), "");
    EXPECT_EQ(form.Run.X0, 0.0);
    EXPECT_EQ(form.Run.X1, 10.0);
    EXPECT_EQ(form.Run.NGrid, 500);
    // Compared without tolerance: the parsed value must be the very double that the compiler makes
    // of 0.001.
    EXPECT_EQ(form.Run.H, 0.001);
    EXPECT_EQ(bytesOf("p.dat"), kExample); // opening changes nothing
}

TEST_F(ParameterFileTest, OpenShowsTheValuesOrFailsLeavingTheEdits)
{
    // The first 64 digits form one token, about 1.23E63, and the remaining six, 567890, become the
    // second value.
    const std::string digits70 =
        "1234567890123456789012345678901234567890123456789012345678901234567890";
    // Missing tokens read as 0, and byte 0x1A ends the input like the end of the file. The third
    // value must be an integer: $1F4 is 256 + 240 + 4 = 500, while 500.0 and 5E2 are refused, as
    // is 2147483648, one above the 32-bit maximum. For the others, 1E400 exceeds a double and is
    // an overflow, but an exponent of 5120 makes the token invalid.
    struct Row
    {
        std::string bytes;
        Texts shown; // kUntouched where Open fails
        const char *error;
    } rows[] = {
        {"", {"0", "0", "0", "0"}, ""},
        {"1 2 3", {"1", "2", "3", "0"}, ""},
        {"1\r\n2\r\n3\r\n4\r\n", {"1", "2", "3", "4"}, ""},
        {"1\t2\t3\t4", {"1", "2", "3", "4"}, ""},
        {"1 2 3 4 abc\r\nxyz\r\n", {"1", "2", "3", "4"}, ""},
        {"0 10 500 1e-3", {"0", "10", "500", "0.001"}, ""},
        {"0.1234567890123456789 10 500 0.001", {"0.123456789012346", "10", "500", "0.001"}, ""},
        {"0 10 $1F4 0.001", {"0", "10", "500", "0.001"}, ""},
        {"5. .5 -7 E5", {"5", "0.5", "-7", "0"}, ""},
        {"1 2\x1a 3 4", {"1", "2", "0", "0"}, ""},
        // A run longer than 64 characters is cut into two tokens.
        {digits70 + " 500 0.001", {"1.23456789012346E63", "567890", "500", "0.001"}, ""},
        {"0 10 500 0,001", kUntouched, "Invalid numeric input"},
        {"0 10 500.0 0.001", kUntouched, "Invalid numeric input"},
        {"0 10 5E2 0.001", kUntouched, "Invalid numeric input"},
        {"abc 10 500 0.001", kUntouched, "Invalid numeric input"},
        {"0 10 500 abc", kUntouched, "Invalid numeric input"},
        {"- 10 500 0.001", kUntouched, "Invalid numeric input"},
        {"0 10 2147483648 0.001", kUntouched, "Invalid numeric input"},
        {"1E5120 10 500 0.001", kUntouched, "Invalid numeric input"},
        {"0 10 500 1E400", kUntouched, "Floating point overflow"},
        // Beyond the extended range, below 10^5120: too large as well.
        {"1E5000 10 500 0.001", kUntouched, "Floating point overflow"},
        {"0 10 500 1E4940", kUntouched, "Floating point overflow"},
        {"0 -1E4933 500 0.001", kUntouched, "Floating point overflow"},
        {"0 10 500 1E5119", kUntouched, "Floating point overflow"},
        // Reading goes on after an invalid token; the overflow ends it at once.
        {"abc 1E400 500 0.001", kUntouched, "Floating point overflow"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.bytes);
        writeBytes("p.dat", row.bytes);
        TForm1 form;
        // Shows that a failing Open writes no edit at all: in "0 10 500 abc" three good values
        // come before the bad one and still must not appear.
        setTexts(form, kUntouched);
        EXPECT_EQ(open(form, pathOf("p.dat")), row.error);
        EXPECT_EQ(textsOf(form), row.shown);
    }
}

TEST_F(ParameterFileTest, CommaSeparatorShowsCommasButTheFileKeepsPoints)
{
    SeparatorScope comma(',');
    writeBytes("example.dat", kExample);
    TForm1 form;
    EXPECT_EQ(open(form, pathOf("example.dat")), "");
    EXPECT_EQ(textsOf(form), (Texts{"0", "10", "500", "0,001"}));

    // Save copies the texts as they stand, so the commas reach the file. Open accepts points
    // whatever the separator is, refuses that file and leaves the edits alone.
    setTexts(form, {"0,5", "1,5", "10", "0,01"});
    EXPECT_EQ(save(form, pathOf("comma.dat")), "");
    EXPECT_EQ(bytesOf("comma.dat"), "0,5 1,5  10  0,01\r\n");
    EXPECT_EQ(open(form, pathOf("comma.dat")), "Invalid numeric input");
    EXPECT_EQ(textsOf(form), (Texts{"0,5", "1,5", "10", "0,01"}));
}

TEST_F(ParameterFileTest, SaveDialogAddsTheExtensionAndReplacesWithoutAsking)
{
    TForm1 form;
    // The name is given without an extension; the dialog's default suffix completes it, and
    // FileName holds the completed path.
    answerDialog(pathOf("params"), [](QFileDialog &dialog) {
        EXPECT_EQ(dialog.nameFilters(), QStringList{"Data files (*.dat)"});
        EXPECT_EQ(dialog.defaultSuffix(), "dat");
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    });
    form.SaveClick(form.Save2);
    EXPECT_EQ(form.SaveDialog1->FileName, pathOf("params.dat"));
    EXPECT_EQ(bytesOf("params.dat"), kExample);

    // The next save starts from that name and replaces the file.
    form.Mesh->setText("0.5");
    // The inspection runs before the answer selects anything, so it sees the name the dialog
    // itself started with.
    answerDialog(pathOf("params.dat"), [&](QFileDialog &dialog) {
        EXPECT_EQ(dialog.selectedFiles(), QStringList{pathOf("params.dat")});
    });
    form.SaveClick(form.Save2);
    EXPECT_EQ(bytesOf("params.dat"), "0. 10.  500  0.5\r\n");

    // Cancelled: no file touched, the name kept.
    form.Mesh->setText("7");
    answerDialog({});
    form.SaveClick(form.Save2);
    EXPECT_EQ(bytesOf("params.dat"), "0. 10.  500  0.5\r\n");
    EXPECT_EQ(form.SaveDialog1->FileName, pathOf("params.dat"));
    // Also rules out a file named "params" without the extension.
    EXPECT_EQ(entries(), QStringList{"params.dat"});
}

TEST_F(ParameterFileTest, OpenDialogRemembersItsOwnName)
{
    writeBytes("a.dat", kExample);
    TForm1 form;
    // Gives the save dialog a name first, so that the checks below can tell whether the open
    // dialog picks it up.
    EXPECT_EQ(save(form, pathOf("saved.dat")), "");
    answerDialog(pathOf("a.dat"), [](QFileDialog &dialog) {
        EXPECT_EQ(dialog.nameFilters(), QStringList{"Data files (*.dat)"});
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_TRUE(dialog.defaultSuffix().isEmpty());
        // With nothing preselected the dialog may report an empty list or the folder it shows;
        // both count as no file name.
        EXPECT_TRUE(dialog.selectedFiles().value(0, "").isEmpty() ||
                    QFileInfo(dialog.selectedFiles().value(0)).isDir());
    });
    form.OpenClick(form.Open1);
    EXPECT_EQ(form.OpenDialog1->FileName, pathOf("a.dat"));
    answerDialog(pathOf("a.dat"), [&](QFileDialog &dialog) {
        EXPECT_EQ(dialog.selectedFiles(), QStringList{pathOf("a.dat")});
    });
    form.OpenClick(form.Open1);
    EXPECT_EQ(form.SaveDialog1->FileName, pathOf("saved.dat"));
}

TEST_F(ParameterFileTest, NoFileShowsAnOwnerlessBoxAndChangesNothing)
{
    writeBytes("p.dat", "1 2 3 4");
    // The empty string cancels the dialog and the second names a file that does not exist; both
    // must end in the same box, not in an exception.
    for (const QString &answer : {QString(), pathOf("missing.dat")}) {
        SCOPED_TRACE(answer.toStdString());
        TForm1 form;
        form.show();
        setTexts(form, kUntouched);
        EXPECT_EQ(open(form, answer), "");
        const QList<QMessageBox *> boxes = fileNotFoundBoxes();
        // An ASSERT, because taking the front of an empty list below would be undefined.
        ASSERT_EQ(boxes.size(), 1);
        QMessageBox &box = *boxes.front();
        EXPECT_EQ(box.text(), "Error");
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box.parentWidget(), nullptr);
        EXPECT_GE(box.width(), captionRoomWidth("File not found"));
        EXPECT_EQ(box.windowModality(), Qt::NonModal);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(form.isEnabled());
        EXPECT_EQ(textsOf(form), kUntouched);
        // p.dat in the same folder starts with 1, so a value of 0 shows that it was not read
        // instead.
        EXPECT_EQ(form.Run.X0, 0.0);
        // Closed before the next round, which again expects exactly one box.
        closeBoxes(boxes);
    }
}

// Qt's file dialog keeps its history and last folder in a settings file;
// the program keeps them within the run, never under the user's home.
// The ownerless box does not keep the program running once the main window
// closes (the real-window test closes it so), and it goes with the window.
TEST_F(ParameterFileTest, FileNotFoundBoxGoesWithTheMainWindow)
{
    // QPointer turns null when its object is destroyed, so the last check proves deletion and not
    // mere hiding.
    QPointer<QMessageBox> box;
    {
        TForm1 form;
        form.show();
        EXPECT_EQ(open(form, QString()), "");
        ASSERT_EQ(fileNotFoundBoxes().size(), 1);
        box = fileNotFoundBoxes().front();
        EXPECT_FALSE(box->testAttribute(Qt::WA_QuitOnClose));
    }
    EXPECT_TRUE(box.isNull());
}

TEST_F(ParameterFileTest, DialogsWriteNothingUnderTheHome)
{
    const QString home = QDir::homePath();
    {
        // The block destroys the form before the checks, so settings written during its
        // destruction are covered as well.
        TForm1 form;
        EXPECT_EQ(save(form, pathOf("p.dat")), "");
        EXPECT_EQ(open(form, pathOf("p.dat")), "");
    }
    EXPECT_FALSE(QFileInfo::exists(home + "/.config/QtProject.conf"));
    // Asks where Qt would put such a file, which need not exist. The added slash keeps a sibling
    // folder whose name merely begins like the home's from matching.
    EXPECT_FALSE(QSettings(QSettings::UserScope, "QtProject").fileName().startsWith(home + '/'));
}

TEST_F(ParameterFileTest, FailedSavesLeaveTheFilesAsTheyWere)
{
    TForm1 form;
    EXPECT_EQ(save(form, pathOf("missing/p.dat")), "Invalid filename");
    EXPECT_EQ(entries(), QStringList());

    // A read-only folder: no new file, but a file in it that may be written is.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("locked"));
    // Written before the folder is locked, as a new entry needs write permission on the folder.
    // Its 27 bytes exceed the 20 that the save writes, so a missing truncation would leave a tail.
    writeBytes("locked/old.dat", "1 2 3 4 and a longer tail\r\n");
    ASSERT_EQ(chmod(pathOf("locked").toLocal8Bit().constData(), 0555), 0);
    {
        PermissionChecksScope checks;
        EXPECT_EQ(save(form, pathOf("locked/new.dat")), "File access denied");
        // Overwriting depends on the file's own mode, but no temporary file can be created beside
        // it, so this save has to write in place.
        EXPECT_EQ(save(form, pathOf("locked/old.dat")), "");
    }
    // An ordinary user could not delete old.dat from a locked folder, and the temporary folder
    // could not be removed at the end.
    ASSERT_EQ(chmod(pathOf("locked").toLocal8Bit().constData(), 0755), 0);
    EXPECT_EQ(entries(pathOf("locked")), QStringList{"old.dat"});
    EXPECT_EQ(bytesOf("locked/old.dat"), kExample);

    // A read-only file.
    writeBytes("readonly.dat", "5 6 7 8\r\n");
    // The folder is writable here, so replacing the file by a rename would succeed; the refusal
    // must come from the file's own mode.
    ASSERT_EQ(chmod(pathOf("readonly.dat").toLocal8Bit().constData(), 0444), 0);
    {
        PermissionChecksScope checks;
        EXPECT_EQ(save(form, pathOf("readonly.dat")), "File access denied");
    }
    EXPECT_EQ(bytesOf("readonly.dat"), "5 6 7 8\r\n");

    // A write that fails part-way: the old file stays whole, nothing else remains.
    writeBytes("old.dat", "9 9 9 9\r\n");
    {
        // The save needs 20 bytes, more than the 4 given here, so it fails after it has begun.
        FileSizeLimit limit(4);
        EXPECT_EQ(save(form, pathOf("old.dat")), "I/O error 27"); // EFBIG
    }
    EXPECT_EQ(bytesOf("old.dat"), "9 9 9 9\r\n");
    EXPECT_EQ(entries(), (QStringList{"locked", "old.dat", "readonly.dat"}));
}

TEST(ReadParameters, FromADescriptorWithoutAWindow)
{
    // The line end separates values like a blank, and $10 is hexadecimal for 16. Reading stops
    // after the fourth value, so "tail" and the second line have no effect.
    const std::string bytes = "-1.5\n2E1 $10 .25 tail\r\nmore";
    const int fd = memfd_create("parameters", MFD_CLOEXEC);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    // Writing left the offset at the end; without the rewind the reader would find no input and
    // give zeros.
    lseek(fd, 0, SEEK_SET);
    const ParameterValues values = readParameters(fd);
    EXPECT_EQ(values.X0, -1.5);
    EXPECT_EQ(values.X1, 20.0);
    EXPECT_EQ(values.NGrid, 16);
    EXPECT_EQ(values.H, 0.25);
    close(fd);
}

// The one reader of File > Open and of the batch command's parameter file:
// the values stored as read, the texts as the fields show them.
TEST(ReadParameters, FieldTextsWithTheSeparatorWithoutAWindow)
{
    const std::string bytes = "0 10 $1F4 1e-3\r\n";
    // The separator is passed as an argument here, so the global setting stays as it is and needs
    // no scope object.
    for (const auto &[separator, mesh] : {std::pair{'.', "0.001"}, std::pair{',', "0,001"}}) {
        SCOPED_TRACE(separator);
        // Declared before the reader, so the descriptor outlives it.
        FileHandle file(memfd_create("parameters", MFD_CLOEXEC));
        ASSERT_EQ(write(file.fd(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
        lseek(file.fd(), 0, SEEK_SET);
        TextReader reader(file.fd());
        RunVariables run;
        // One call gives both results: the texts are returned, and the numbers are stored through
        // the four run fields passed in.
        const ParameterTexts texts =
            readParameterTexts(reader, separator, run.X0, run.X1, run.NGrid, run.H);
        EXPECT_EQ(texts.BegX, "0");
        EXPECT_EQ(texts.EndX, "10");
        EXPECT_EQ(texts.GridN, "500");
        EXPECT_EQ(texts.Mesh, mesh);
        EXPECT_EQ(run.NGrid, 500);
        // The same number for both separators: the comma changes the shown text, not the value
        // read.
        EXPECT_EQ(run.H, 0.001);
    }
}
