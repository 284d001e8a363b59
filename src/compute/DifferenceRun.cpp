#include "app/MainWindow.h"

void TForm1::Start1Click(QObject *Sender)
{
    // TODO(issue 3): the difference run.
    Clear1Click(Sender);
}
