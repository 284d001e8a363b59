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
// returned last; a cancelled dialog leaves FileName as it was.
class TFileDialogBase : public QObject
{
  public:
    explicit TFileDialogBase(QWidget *owner);
    QString FileName;
    QString Filter; // "Description|pattern"

  protected:
    bool execute(QFileDialog::AcceptMode mode, const QString &defaultSuffix);
};

// Asks no question before an existing file is replaced; adds DefaultExt to a
// name typed without an extension.
class TSaveDialog : public TFileDialogBase
{
  public:
    using TFileDialogBase::TFileDialogBase;
    bool Execute() { return execute(QFileDialog::AcceptSave, DefaultExt); }
    QString DefaultExt;
};

// Accepts names of files that do not exist; whoever opens the file checks.
class TOpenDialog : public TFileDialogBase
{
  public:
    using TFileDialogBase::TFileDialogBase;
    bool Execute() { return execute(QFileDialog::AcceptOpen, QString()); }
};
