#include "app/MainWindow.h"

void TForm1::PlotErrors()
{
    // TODO(issue 4): the plot step.
}
