#pragma once

#include <QObject>
#include <QString>

class QWidget;

// The file dialogs: Execute shows the modal dialog and returns true when the
// user confirmed a name, which FileName then holds as a full path. Each
// dialog starts from the name it returned last.
class TSaveDialog : public QObject
{
public:
    explicit TSaveDialog(QWidget *owner);
    bool Execute();
    QString FileName;
    QString Filter;     // "Description|pattern"
    QString DefaultExt; // added to a name typed without an extension

private:
    QWidget *m_owner;
};

class TOpenDialog : public QObject
{
public:
    explicit TOpenDialog(QWidget *owner);
    bool Execute();
    QString FileName;
    QString Filter;

private:
    QWidget *m_owner;
};
