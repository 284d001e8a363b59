#pragma once

#include <QFileDialog>
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

// "Description|patterns|Description|patterns..." as Qt's name filters, the
// patterns of an entry separated by ";": "Data files (*.dat)|*.dat" gives
// {"Data files (*.dat)"}, "Text|*.txt;*.log" gives {"Text (*.txt *.log)"}.
QStringList nameFiltersFrom(const QString &filter);

// What the open and save dialogs share: Execute shows a modal file dialog
// owned by the window and returns true when the user confirmed a name, which
// FileName then holds as a full path. The dialog starts from the name it
// returned last, in that name's folder unless a write there failed or the
// folder is no plain one (then in the folder of the last name written, then
// in the home folder); a cancelled dialog leaves FileName as it was.
class TFileDialogBase : public QObject
{
  public:
    explicit TFileDialogBase(QWidget *owner);
    QString FileName;
    QString Filter; // "Description|pattern"
    // Set by the command that wrote FileName: whether the write succeeded.
    void written(bool succeeded);

  protected:
    bool execute(QFileDialog::AcceptMode mode, const QString &defaultSuffix, bool confirmOverwrite,
                 bool suffixFromFilter);

  private:
    QString m_goodFolder;  // the folder of the last name written
    bool m_failed = false; // the last write, into FileName's folder, failed
};

// Adds DefaultExt to a name typed without an extension. Asks no question
// before an existing file is replaced unless OverwritePrompt is set. With
// ExtensionFromFilter a name that does not end in one of the filter's
// extensions gets the chosen entry's ("plot" under "SVG image (*.svg)" gives
// "plot.svg"), and DefaultExt is the first entry's.
class TSaveDialog : public TFileDialogBase
{
  public:
    using TFileDialogBase::TFileDialogBase;
    bool Execute()
    {
        return execute(QFileDialog::AcceptSave, DefaultExt, OverwritePrompt, ExtensionFromFilter);
    }
    QString DefaultExt;
    bool OverwritePrompt = false;
    bool ExtensionFromFilter = false;
};

// Accepts names of files that do not exist; whoever opens the file checks.
class TOpenDialog : public TFileDialogBase
{
  public:
    using TFileDialogBase::TFileDialogBase;
    bool Execute() { return execute(QFileDialog::AcceptOpen, QString(), false, false); }
};
