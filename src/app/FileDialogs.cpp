#include "app/FileDialogs.h"

#include <QWidget>

// TODO(issue 6): the dialogs.
TSaveDialog::TSaveDialog(QWidget *owner) : QObject(owner), m_owner(owner) {}
bool TSaveDialog::Execute() { return false; }
TOpenDialog::TOpenDialog(QWidget *owner) : QObject(owner), m_owner(owner) {}
bool TOpenDialog::Execute() { return false; }
