#include "app/MainWindow.h"

// TODO(issue 7): the About box.
void TForm1::AboutClick(QObject *) {}
