// The main window's ways into "Error against h": a pane's context menu and
// a double click on a pane.
#include "app/ErrorAgainstHCommands.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <cmath>

#include "app/Application.h"
#include "app/MainWindow.h"
#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "views/ErrorAgainstH.h"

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

// Passes a pane's context menu and its double click to the window.
class PaneHook : public QObject
{
  public:
    PaneHook(TForm1 &form, TImage *pane) : QObject(pane), m_form(form), m_pane(pane)
    {
        pane->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Shift+F10 asks for the menu as the menu key does, once the pane
        // has the focus.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_F10 &&
            static_cast<QKeyEvent *>(event)->modifiers() == Qt::ShiftModifier) {
            const QPoint place = m_pane->rect().center();
            dispatchEvent(
                [&] { m_form.paneContextMenu(m_pane, place, m_pane->mapToGlobal(place)); });
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            const auto *menuEvent = static_cast<QContextMenuEvent *>(event);
            const QPoint place = menuEvent->reason() == QContextMenuEvent::Keyboard
                                     ? m_pane->rect().center()
                                     : menuEvent->pos();
            dispatchEvent(
                [&] { m_form.paneContextMenu(m_pane, place, m_pane->mapToGlobal(place)); });
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            const QPoint place = static_cast<QMouseEvent *>(event)->position().toPoint();
            dispatchEvent([&] { m_form.showErrorAgainstH(m_form.paneX(m_pane, place)); });
            return true;
        }
        return false;
    }

  private:
    TForm1 &m_form;
    TImage *m_pane;
};
} // namespace

void addErrorAgainstHAction(QMenu &menu, TForm1 &form, TImage *pane, const QPoint &place)
{
    const double x = form.paneX(pane, place);
    QAction *action = menu.addAction(errorAgainstHActionText(x, DecimalSeparator()));
    QObject::connect(action, &QAction::triggered, &form,
                     [&form, x] { dispatchEvent([&] { form.showErrorAgainstH(x); }); });
}

void TForm1::hookPanes()
{
    new PaneHook(*this, Difference1);
    new PaneHook(*this, Difference2);
}

void TForm1::showErrorAgainstH(double x)
{
    if (!ErrorAgainstH1)
        ErrorAgainstH1 = new ErrorAgainstH(Mesh, this);
    ErrorAgainstH1->setX(x);
    ErrorAgainstH1->show();
    ErrorAgainstH1->raise();
    ErrorAgainstH1->activateWindow();
    ErrorAgainstH1->setFocus();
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

// The pane's own menu holds the one item for now; the lead merges it with
// the panes' image commands.
void TForm1::paneContextMenu(TImage *pane, QPoint place, QPoint globalPlace)
{
    QMenu menu(this);
    addErrorAgainstHAction(menu, *this, pane, place);
    menu.exec(globalPlace);
}
