#pragma once

#include <QIcon>

// The program keeps nothing between runs, but Qt's file dialog keeps its
// history, last folder and view in a settings file under the user's home.
// After this call the settings of the process go to a temporary folder that
// is removed when the process ends; the file dialogs still remember their
// names within the run. Calling it again changes nothing.
void keepSettingsWithinTheRun();

// The program's icon, a 32 x 32 picture of 16 colours built into the program.
QIcon programIcon();
