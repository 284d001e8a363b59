#pragma once

#include <QImage>
#include <QString>
#include <string>

#include "display/PaneFiles.h"
#include "platform/TeeCanvas.h"
#include "widgets/Canvas.h"

// What leaves the program from a plot pane or the listing: the pane's bitmap
// as an image and the listing as a text file.

// The pane's bitmap pixel for pixel, at a device pixel ratio of 1: a pane
// shown at ratio 2 gives its bitmap of twice its logical size, unscaled.
QImage paneImage(const TCanvas &canvas);

// The memo's text as a file: each line (block) as UTF-8 followed by LF.
// "a\nb" gives "a\nb\n", "" gives "" (an empty memo shows no line), and "\n"
// two empty lines "\n\n".
std::string listingFileText(const QString &plainText);
