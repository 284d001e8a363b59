#pragma once

#include <QObject>
#include <QPoint>
#include <functional>
#include <memory>

#include "display/PlotSvg.h"
#include "widgets/Canvas.h"

class PaneRecording;
class QMenu;
class TSaveDialog;

// A plot pane of the main window: the image pane with what it does itself.
// It keeps its drawing as vectors beside its bitmap (recording()), copies
// and saves its figure, and opens its context menu by a right click:
// Copy Image, Save Image As…, Error Against h at x = …. Choosing that item,
// or a double click, asks for the error view at the x that the place names
// (errorViewRequested); the window says what a place names and what texts
// stand around the pane, and lends the save dialog its panes share.
class PlotPane : public TImage
{
    Q_OBJECT

  public:
    explicit PlotPane(QWidget *parent = nullptr);
    ~PlotPane() override;

    // The x of the grid point that a place on the pane (logical pixels) names.
    void setPlaceX(std::function<double(QPoint)> placeX) { m_placeX = std::move(placeX); }
    // The caption and the axis labels around the pane, as shown, and which
    // pane it is: what the pane's figure puts around it.
    void setTexts(std::function<PaneTexts()> texts) { m_texts = std::move(texts); }
    PaneTexts texts() const { return m_texts(); }
    // The dialog of Save Image As…; it stays the window's.
    void setImageDialog(TSaveDialog *dialog) { m_imageDialog = dialog; }

    // What the reset and the plot step draw on the pane, kept as vectors too;
    // made at the first use, as the pane's canvas is.
    PaneRecording &recording();

    // The context menu for a place on the pane, and the menu shown there.
    QMenu *createMenu(const QPoint &localPos);
    void openMenu(const QPoint &localPos);
    void CopyImageClick();
    void SaveImageClick();

  signals:
    void errorViewRequested(double x);

  protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

  private:
    std::function<double(QPoint)> m_placeX;
    std::function<PaneTexts()> m_texts;
    TSaveDialog *m_imageDialog = nullptr;
    std::unique_ptr<PaneRecording> m_recording;
};
