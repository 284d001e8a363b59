#pragma once

class QMenu;
class QPoint;
class TForm1;
class TImage;

// Adds the item "Error Against h at x = ..." to a pane's menu (after a
// separator when the menu holds items already), naming the x
// of the grid point nearest to the place (see TForm1::paneX); choosing it
// opens the window "Error against h" at that x.
void addErrorAgainstHAction(QMenu &menu, TForm1 &form, TImage *pane, const QPoint &place);
