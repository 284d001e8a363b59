#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "display/StudyFigure.h"

class QFileDialog;
class QMenu;
class QPainter;

// One plot of the error study: a figure drawn at the widget's size, a
// read-out cursor that follows the pointer and the arrow keys, and a
// context menu that copies the picture and saves it as PNG (1x or 2x) or
// SVG, or the curves as CSV. A screen reader sees it as an image named by
// its title and described by its curves (display/StudyPlots.h).
class StudyPlot : public QWidget
{
    Q_OBJECT

  public:
    explicit StudyPlot(QWidget *parent = nullptr);

    // The figure is drawn at the plot's text scale, whatever its own.
    void setFigure(Figure figure);
    const Figure &figure() const { return m_figure; }
    // Every text of the figure at this many times its size (the window's
    // presentation size).
    void setTextScale(double scale);

    // The value across (h or x) at a place in the widget; empty outside the
    // plot area.
    std::optional<double> valueAt(QPointF place) const;
    // The read-out's point on the first curve; -1 for none.
    int readoutIndex() const { return m_index; }
    void setReadoutIndex(int index);

    // The picture at a device pixel ratio; the same painting as the screen
    // without the read-out cursor.
    QImage image(qreal ratio = 1) const;
    // SVG for a name ending in ".svg" (any case), PNG at `ratio` for any
    // other, CSV data for ".csv"; false when the file cannot be written.
    bool save(const QString &fileName, qreal ratio = 1) const;
    void copyImage() const;
    // Asks for a size, a font size and a title (ExportFigureDialog), then
    // for a file, and writes the figure there as PNG, SVG or PDF.
    void exportFigure();
    // Save Image As (PNG at 1x or 2x, or SVG) or Save Data As CSV: asks for
    // a file, then writes it.
    void saveAs(bool data);
    QMenu *contextMenu() const { return m_menu; }

    // A line painted over the top of the plot on the screen (not in its
    // pictures): why the figure is not the controls' study; empty for none.
    void setNotice(const QString &text);
    const QString &notice() const { return m_notice; }
    // A mark in the plot's corner while a computation is in progress.
    void setBusy(bool busy);
    bool busy() const { return m_busy; }

  signals:
    // A left click in the plot area at this value across.
    void clicked(double value);
    // The read-out moved to another point.
    void readoutMoved(int index);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

  private:
    void paintMarks(QPainter &painter) const;
    // The dialog's start: the last name of `lastName` in its folder, or the
    // folder of the last file written.
    void startAt(QFileDialog &dialog, const QString &lastName) const;
    int writeFile(const QString &fileName, qreal ratio) const;
    int pointCount() const;

    Figure m_figure;
    int m_index = -1;
    QMenu *m_menu;
    // The name saved last, one for pictures and one for data, so that Save
    // Image As never offers a .csv name nor Save Data As a picture's.
    QString m_lastImageName;
    QString m_lastDataName;
    QString m_lastExportName;
    QString m_goodFolder;           // the folder of the last file written
    bool m_lastWriteFailed = false; // the last write failed
    QString m_notice;
    bool m_busy = false;
};
