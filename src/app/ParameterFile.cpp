#include "app/MainWindow.h"

// TODO(issue 6): Save and Open.
void TForm1::SaveClick(QObject *) {}
void TForm1::OpenClick(QObject *) {}
