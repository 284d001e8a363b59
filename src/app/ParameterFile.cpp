#include "app/ParameterFile.h"

#include <QMessageBox>
#include <string>

#include "app/MainWindow.h"
#include "platform/DecimalSeparator.h"
#include "platform/FloatChecks.h"
#include "platform/LocalPath.h"
#include "platform/NumberText.h"
#include "platform/TextFile.h"
#include "widgets/ErrorBox.h"
#include "widgets/FileDialogs.h"

namespace {
const QString kFilter = QStringLiteral("Data files (*.dat)|*.dat");

std::string trimmedText(const TEdit *edit)
{
    return Trim(edit->text().toStdString());
}

// Caption "File not found", text "Error". The box has no owner and is not
// modal: the main window stays usable while it is shown. Closing the main
// window still ends the program: the box does not keep it running, and it
// goes with the main window.
void showFileNotFound(QWidget &mainWindow)
{
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("File not found"),
                                QStringLiteral("Error"), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    box->setModal(false);
    fitCaption(*box);
    QObject::connect(&mainWindow, &QObject::destroyed, box, [box] { delete box; });
    box->show();
}
} // namespace

// The texts are written as they stand (UTF-8 bytes), trimmed, not checked.
// A failed save leaves an existing file as it was.
void TForm1::SaveClick(QObject *)
{
    SaveDialog1->Filter = kFilter;
    if (!SaveDialog1->Execute())
        return;
    const std::string line = trimmedText(BegX) + ' ' + trimmedText(EndX) + "  " +
                             trimmedText(GridN) + "  " + trimmedText(Mesh) + "\r\n";
    checkInOut(replaceFileContents(localPath(SaveDialog1->FileName), line));
}

// The edits change only when all four values were read without an error.
void TForm1::OpenClick(QObject *)
{
    OpenDialog1->Filter = kFilter;
    if (!OpenDialog1->Execute() || !FileExists(localPath(OpenDialog1->FileName))) {
        showFileNotFound(*this);
        return;
    }
    int code = 0;
    FileHandle file = openForReading(localPath(OpenDialog1->FileName), code);
    checkInOut(code);
    TextReader reader(file.fd());
    const ParameterTexts texts =
        readParameterTexts(reader, DecimalSeparator(), Run.X0, Run.X1, Run.NGrid, Run.H);
    BegX->setText(QString::fromStdString(texts.BegX));
    EndX->setText(QString::fromStdString(texts.EndX));
    GridN->setText(QString::fromStdString(texts.GridN));
    Mesh->setText(QString::fromStdString(texts.Mesh));
    checkInOut(file.close());
}
