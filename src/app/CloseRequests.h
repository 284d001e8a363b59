#pragma once

class QWidget;

// Closing the main window ends the program, also while a modal box or
// dialog of ours is open. Qt drops a window manager's close request for a
// window that a modal one blocks (the close box of the main window clicked
// while the About box shows); under X11 the request is taken here instead
// and ends every event loop, so that the program ends with exit code 0 as
// a granted close does. Elsewhere this does nothing.
void endProgramOnCloseRequest(QWidget &mainWindow);
