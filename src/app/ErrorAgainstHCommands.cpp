// The main window's way into "Error study", which the panes ask for by the
// last item of their context menus and by a double click, at the x of the
// grid point nearest to the place.
#include <cmath>

#include "app/MainWindow.h"
#include "display/MeshText.h"
#include "experiments/Lessons.h"
#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "views/StudyWindow.h"
#include "widgets/ErrorBox.h"

namespace {
// The pane's bitmap column under a place given in the pane's logical pixels.
int paneColumn(const TImage *pane, QPoint place)
{
    return static_cast<int>(std::floor(place.x() * pane->devicePixelRatioF()));
}

// X0 as Start converts BegX; 0 when the field holds no number (the menu
// item names an x in any case, and Start reports the field).
double startingPoint(const QString &text)
{
    try {
        return storeDouble(StrToFloat(text.toStdString(), DecimalSeparator()));
    } catch (const Exception &) {
        return 0;
    }
}

} // namespace

void TForm1::showErrorAgainstH(double x)
{
    const auto meshH = [this] {
        return meshLineWidth(Mesh->text().toStdString(), DecimalSeparator());
    };
    const double x0 = startingPoint(BegX->text()), x1 = startingPoint(EndX->text());
    if (!ErrorStudy1) {
        ErrorStudy1 = new StudyWindow(x, meshH(), x0, x1, DecimalSeparator(), this);
        connect(ErrorStudy1, &StudyWindow::meshChosen, this, [this](double h) {
            Mesh->setText(latin1(meshTextFor(h, DecimalSeparator())));
            Mesh->setCursorPosition(0);
        });
        connect(Mesh, &QLineEdit::textChanged, ErrorStudy1,
                [this, meshH] { ErrorStudy1->setMeshH(meshH()); });
    } else {
        ErrorStudy1->setPlace(x, x0, x1);
    }
    ErrorStudy1->show();
    ErrorStudy1->raise();
    ErrorStudy1->activateWindow();
}

void TForm1::OpenStudyClick(QObject *)
{
    showErrorAgainstH(startingPoint(BegX->text()));
    ErrorStudy1->openStudy();
}

void TForm1::openStudyFile(const QString &path)
{
    showErrorAgainstH(startingPoint(BegX->text()));
    ErrorStudy1->openStudyFile(path);
}

void TForm1::openLesson(const QString &name)
{
    // An unknown name leaves the study window as it was (or unopened).
    if (const auto lesson = lessonByName(name.toStdString()); !lesson) {
        HandleException(Exception(lesson.error()));
        return;
    }
    showErrorAgainstH(startingPoint(BegX->text()));
    ErrorStudy1->openLesson(name);
}

double TForm1::paneX(TImage *pane, QPoint place) const
{
    if (!LastPlot)
        return startingPoint(BegX->text());
    // The run was drawn on the pane's bitmap, whose width stays what it was.
    const int width = pane->Canvas().Width();
    const std::int32_t i = gridPointNearColumn(*LastPlot, width, paneColumn(pane, place));
    return gridX(*LastPlot, i);
}
