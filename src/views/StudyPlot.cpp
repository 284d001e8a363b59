/*
 * Draws a study's figure in a widget, lets the mouse or keys pick a point of it, and writes it to
 * files or the clipboard. setFigure replaces the figure and decides whether the read-out survives;
 * mouse and keys go through setReadoutIndex, which repaints and emits readoutMoved, while a left
 * press or Enter emits clicked with a value along the x axis. The read-out index counts the points
 * of the first curve that is neither model nor faded, and pointCount, painting and the keys look
 * that curve up the same way. Saving and exporting share the last good folder and one failure
 * flag.
 */
#include "views/StudyPlot.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>

#include "display/PaneFiles.h"
#include "display/StudyFigureSvg.h"
#include "display/StudyPlots.h"
#include "platform/LocalPath.h"
#include "platform/PlainFolder.h"
#include "platform/TextFile.h"
#include "platform/WriteError.h"
#include "views/AccessibleRole.h"
#include "views/ExportFigureDialog.h"
#include "views/StudyFields.h"
#include "widgets/ErrorBox.h"

namespace {
// The two PNG filters share a pattern and differ only in their caption, so saveAs tells them apart
// by comparing the whole text.
const QString kPngFilter = QStringLiteral("PNG image (*.png)");
const QString kPng2Filter = QStringLiteral("PNG image at double size (*.png)");
const QString kSvgFilter = QStringLiteral("SVG image (*.svg)");
const QString kCsvFilter = QStringLiteral("CSV data (*.csv)");
const QString kPdfFilter = QStringLiteral("PDF document (*.pdf)");

bool endsWith(const QString &name, const char *ending)
{
    // suffix() is the part after the last dot, so the ending is passed without one: "plot.SVG"
    // matches "svg".
    return QFileInfo(name).suffix().compare(QLatin1String(ending), Qt::CaseInsensitive) == 0;
}
} // namespace

StudyPlot::StudyPlot(QWidget *parent) : QWidget(parent), m_menu(new QMenu(this))
{
    installAccessibleRole<StudyPlot, QAccessible::Graphic>();
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only while a button is held, and the read-out would not
    // follow the pointer.
    setMouseTracking(true);
    setMinimumSize(300, 150);
    // Qt does not clear the widget before paintEvent, so paintFigure has to cover its whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    m_menu->addAction(QStringLiteral("&Copy Image"), this, &StudyPlot::copyImage);
    m_menu->addAction(QStringLiteral("&Save Image As\u2026"), this, [this] { saveAs(false); });
    m_menu->addAction(QStringLiteral("&Export Figure\u2026"), this, &StudyPlot::exportFigure);
    m_menu->addAction(QStringLiteral("Save &Data As CSV\u2026"), this, [this] { saveAs(true); });
}

void StudyPlot::setFigure(Figure figure)
{
    // The text scale belongs to the widget and not to the incoming figure, so it is carried over
    // before the old figure goes.
    figure.textScale = m_figure.textScale;
    // The read-out's mark belongs to the place and the points it was set
    // on: a new place (the title says it) or other points across clear it.
    const auto across = [](const Figure &of) {
        std::vector<double> values;
        for (const FigureCurve &curve : of.curves)
            if (!curve.style.model && !curve.style.faded) {
                for (const CurvePoint &point : curve.points)
                    values.push_back(point.at);
                break;
            }
        return values;
    };
    // Worked out before m_figure is overwritten. When only the errors change, the title and the
    // values across are the same and the mark stays; another number of points or a single
    // differing value clears it.
    const bool moved = figure.title != m_figure.title || across(figure) != across(m_figure);
    m_figure = std::move(figure);
    if (moved && m_index >= 0) {
        m_index = -1;
        // Sent once the new figure and the index are in place, so a slot that asks this widget
        // sees the new state.
        emit readoutMoved(-1);
    }
    m_index = std::min(m_index, pointCount() - 1);
    const QString name = qt(m_figure.title);
    const QString description = qt(studyDescription(m_figure, m_figure.separator));
    if (accessibleName() != name)
        setAccessibleName(name);
    if (accessibleDescription() != description)
        setAccessibleDescription(description);
    m_menu->setAccessibleName(QStringLiteral("Context menu of ") + name);
    update();
}

void StudyPlot::setTextScale(double scale)
{
    if (scale == m_figure.textScale)
        return;
    m_figure.textScale = scale;
    update();
}

int StudyPlot::pointCount() const
{
    // The result is 0 when no curve qualifies, which leaves -1 as the one index setReadoutIndex
    // can set.
    for (const FigureCurve &curve : m_figure.curves)
        if (!curve.style.model && !curve.style.faded)
            return int(curve.points.size());
    return 0;
}

std::optional<double> StudyPlot::valueAt(QPointF place) const
{
    // Only the height is tested here; the place across is left to figureValueAt.
    const QRectF area = figurePlotArea(m_figure, QSizeF(size()));
    if (place.y() < area.top() || place.y() > area.bottom())
        return std::nullopt;
    return figureValueAt(m_figure, QSizeF(size()), place.x());
}

void StudyPlot::setReadoutIndex(int index)
{
    // With 5 points an index of 9 becomes 4; with none, both bounds are -1.
    index = std::clamp(index, -1, pointCount() - 1);
    // Mouse moves near the same point end here, without another repaint or signal.
    if (index == m_index)
        return;
    m_index = index;
    update();
    emit readoutMoved(index);
}

QImage StudyPlot::image(qreal ratio) const
{
    return studyImage(m_figure, size(), ratio);
}

bool StudyPlot::save(const QString &fileName, qreal ratio) const
{
    return writeFile(fileName, ratio) == 0;
}

// Through the program's file writer, which never leaves a half-written file
// in place of an old one; 0 or the I/O error code.
int StudyPlot::writeFile(const QString &fileName, qreal ratio) const
{
    std::string bytes;
    // The ending of the name decides the format, not the dialog's filter, and ratio matters only
    // to the PNG branch.
    if (endsWith(fileName, "svg"))
        bytes = figureSvg(m_figure, size());
    else if (endsWith(fileName, "csv"))
        bytes = studyCsv(m_figure);
    else
        bytes = pngBytes(image(ratio));
    return replaceFileContents(localPath(fileName), bytes);
}

void StudyPlot::copyImage() const
{
    QApplication::clipboard()->setImage(image(devicePixelRatioF()));
}

// PNG at 1x or 2x, or SVG; or the data as CSV. A name typed without an
// ending takes the chosen type's. The dialog starts from the name saved last,
// in its folder unless the write there failed or the folder is no plain one
// (then in the folder of the last file written, then in the home folder).
void StudyPlot::saveAs(bool data)
{
    QFileDialog dialog(this,
                       data ? QStringLiteral("Save Data As CSV") : QStringLiteral("Save Image As"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(data ? QStringList{kCsvFilter}
                               : QStringList{kPngFilter, kPng2Filter, kSvgFilter});
    // A reference to the member, so the assignment below is remembered for the next dialog,
    // separately for images and data.
    QString &lastName = data ? m_lastDataName : m_lastImageName;
    startAt(dialog, lastName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString filter = dialog.selectedNameFilter();
    QString name = dialog.selectedFiles().constFirst();
    // "plot" under the SVG filter becomes "plot.svg", while "plot.svg" typed under a PNG filter
    // keeps its ending and is written as SVG.
    if (QFileInfo(name).suffix().isEmpty())
        name += data                   ? QStringLiteral(".csv")
                : filter == kSvgFilter ? QStringLiteral(".svg")
                                       : QStringLiteral(".png");
    lastName = name;
    const qreal ratio = filter == kPng2Filter ? 2 : 1;
    // Set before the write and cleared only after checkWrite returns, so leaving by an exception
    // keeps it true, and startAt then passes over the folder of the last name. m_goodFolder
    // likewise moves only after a write that succeeded.
    m_lastWriteFailed = true;
    dispatchEvent([&] {
        checkWrite(writeFile(name, ratio), name.toStdString());
        m_lastWriteFailed = false;
        m_goodFolder = QFileInfo(name).absolutePath();
    });
}

void StudyPlot::startAt(QFileDialog &dialog, const QString &lastName) const
{
    const QFileInfo last(lastName);
    // The flag is shared by images, data and exports: a failed write of one makes the next dialog
    // of any of them skip its own last folder.
    dialog.setDirectory(startFolder(
        {lastName.isEmpty() || m_lastWriteFailed ? QString() : last.absolutePath(), m_goodFolder}));
    // Only the bare name is given, since a full path would take the dialog back to a folder that
    // was just passed over.
    if (!lastName.isEmpty())
        dialog.selectFile(last.fileName());
}

// The choice first, then the file: PDF, PNG or SVG by the chosen type, a
// name typed without an ending taking the type's. Errors as Save Image As
// reports them.
void StudyPlot::exportFigure()
{
    ExportFigureDialog choose(m_figure, this);
    if (choose.exec() != QDialog::Accepted)
        return;
    const FigureExport choice = choose.choice();
    QFileDialog dialog(this, QStringLiteral("Export Figure As"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({kPdfFilter, kPngFilter, kSvgFilter});
    startAt(dialog, m_lastExportName);
    // The type offered follows the ending of the last export and not the filter chosen then; an
    // ending other than svg or png brings back PDF.
    if (!m_lastExportName.isEmpty())
        dialog.selectNameFilter(endsWith(m_lastExportName, "svg")   ? kSvgFilter
                                : endsWith(m_lastExportName, "png") ? kPngFilter
                                                                    : kPdfFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString filter = dialog.selectedNameFilter();
    QString name = dialog.selectedFiles().constFirst();
    if (QFileInfo(name).suffix().isEmpty())
        name += filter == kSvgFilter   ? QStringLiteral(".svg")
                : filter == kPngFilter ? QStringLiteral(".png")
                                       : QStringLiteral(".pdf");
    m_lastExportName = name;
    // As in saveAs, the flag stays true unless the write gets through checkWrite.
    m_lastWriteFailed = true;
    dispatchEvent([&] {
        checkWrite(replaceFileContents(localPath(name), exportedFigure(m_figure, choice, name)),
                   name.toStdString());
        m_lastWriteFailed = false;
        m_goodFolder = QFileInfo(name).absolutePath();
    });
}

void StudyPlot::setNotice(const QString &text)
{
    if (text == m_notice)
        return;
    m_notice = text;
    update();
}

void StudyPlot::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    update();
}

// The notice on a pale amber strip across the top, elided to the width;
// the busy mark as a small box in the top right corner.
void StudyPlot::paintMarks(QPainter &painter) const
{
    const QFontMetrics metrics(font());
    const int pad = 4, line = metrics.height() + 2 * pad;
    if (!m_notice.isEmpty()) {
        const QRect strip(0, 0, width(), line);
        painter.fillRect(strip, QColor(255, 236, 179));
        painter.setPen(QColor(90, 60, 0));
        painter.drawText(strip.adjusted(pad, 0, -pad, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(m_notice, Qt::ElideRight, width() - 2 * pad));
    }
    if (m_busy) {
        const QString text = QStringLiteral("computing\u2026");
        const int w = metrics.horizontalAdvance(text) + 2 * pad;
        // The box moves below the strip when a notice shows. With a font height of 16, line is 24,
        // so its top is at 4 without a notice and at 28 with one.
        const QRect box(width() - w - pad, m_notice.isEmpty() ? pad : line + pad, w, line);
        painter.fillRect(box, QColor(40, 40, 40));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, text);
    }
}

void StudyPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFigure(painter, m_figure, QSizeF(size()));
    // The marks go over the finished figure, and the read-out's line is drawn last.
    paintMarks(painter);
    if (m_index < 0)
        return;
    for (const FigureCurve &curve : m_figure.curves) {
        if (curve.style.model || curve.style.faded)
            continue;
        const QRectF area = figurePlotArea(m_figure, QSizeF(size()));
        // The index is in range because m_index is kept below pointCount, which counts the points
        // of this same curve.
        const double across = curve.points[m_index].at;
        // Only the x of the place is used; the line spans the full height of the plot area.
        const qreal x = figurePlace(m_figure, QSizeF(size()), across, 1).x();
        // Solid while the plot has the keyboard focus and dotted otherwise, which shows whether
        // the arrow keys will move it.
        painter.setPen(QPen(QColor(90, 90, 90), 1, hasFocus() ? Qt::SolidLine : Qt::DotLine));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        break;
    }
}

void StudyPlot::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // A press above or below the plot area still takes the focus but emits nothing.
    if (const std::optional<double> value = valueAt(event->position()))
        emit clicked(*value);
}

void StudyPlot::mouseMoveEvent(QMouseEvent *event)
{
    // When the pointer is above or below the plot area, the read-out stays at its last point
    // instead of being cleared.
    if (const std::optional<double> value = valueAt(event->position()))
        setReadoutIndex(nearestPointIndex(m_figure, *value));
}

// Left and right move the read-out a point, Page Up and Down ten, Home
// and End to the ends; Enter chooses the point as a click would.
void StudyPlot::keyPressEvent(QKeyEvent *event)
{
    const int last = pointCount() - 1;
    // Without a read-out the steps count from 0, so Page Up goes to 10 if there are that many
    // points. Right handles this case itself, so that its first press shows point 0 instead of
    // skipping to 1.
    const int from = m_index < 0 ? 0 : m_index;
    switch (event->key()) {
    case Qt::Key_Left:
        setReadoutIndex(std::max(0, from - 1));
        return;
    case Qt::Key_Right:
        setReadoutIndex(m_index < 0 ? 0 : std::min(last, from + 1));
        return;
    case Qt::Key_PageDown:
        // Page Down goes to lower indices and Page Up to higher ones: from index 20 of 25 points
        // they give 10 and 24.
        setReadoutIndex(std::max(0, from - 10));
        return;
    case Qt::Key_PageUp:
        setReadoutIndex(std::min(last, from + 10));
        return;
    case Qt::Key_Home:
        setReadoutIndex(0);
        return;
    case Qt::Key_End:
        setReadoutIndex(last);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without a read-out Enter emits nothing, but the key still counts as handled.
        for (const FigureCurve &curve : m_figure.curves)
            if (!curve.style.model && !curve.style.faded && m_index >= 0) {
                emit clicked(curve.points[m_index].at);
                return;
            }
        return;
    default:
        break;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        m_menu->popup(mapToGlobal(rect().center()));
        return;
    }
    QWidget::keyPressEvent(event);
}

void StudyPlot::contextMenuEvent(QContextMenuEvent *event)
{
    // A request from the keyboard says nothing about where the pointer is, so the menu opens at
    // the middle of the plot, as it does for Shift+F10.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().center())
                                                                     : event->globalPos();
    m_menu->popup(at);
}
