// The context menus of the plot panes and the listing: copy or save a pane's
// picture, ask for the error view at a place, save the listing. Each menu is
// named for a screen reader after what it belongs to.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <memory>

#include "display/PaneFigure.h"
#include "display/PaneFiles.h"
#include "display/PlotSvg.h"
#include "platform/DecimalSeparator.h"
#include "platform/LocalPath.h"
#include "platform/TextFile.h"
#include "views/Listing.h"
#include "views/PaneExport.h"
#include "views/PaneRecording.h"
#include "views/PlotPane.h"
#include "views/StudyWindow.h"
#include "widgets/ErrorBox.h"
#include "widgets/FileDialogs.h"

namespace {
const QString kImageFilter = QStringLiteral("PNG image (*.png)|*.png|SVG image (*.svg)|*.svg");
const QString kListingFilter = QStringLiteral("Text files (*.txt)|*.txt");

// Writes the dialog's file, tells the dialog whether that worked (its next
// showing avoids a folder where a write failed) and raises the I/O error.
void writeThrough(TSaveDialog &dialog, const std::string &bytes)
{
    const int code = replaceFileContents(localPath(dialog.FileName), bytes);
    dialog.written(code == 0);
    checkInOut(code);
}

// Runs a menu command through the event dispatch, which shows an escaping
// exception in the error box.
template <typename Command> void bindCommand(QAction *action, QObject *context, Command command)
{
    QObject::connect(action, &QAction::triggered, context,
                     [command] { dispatchEvent([&] { command(); }); });
}
} // namespace

PlotPane::PlotPane(QWidget *parent) : TImage(parent)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { openMenu(pos); });
}

PlotPane::~PlotPane() = default;

PaneRecording &PlotPane::recording()
{
    if (!m_recording)
        m_recording = std::make_unique<PaneRecording>(*this);
    return *m_recording;
}

// Copy Image, Save Image As...; after a separator the command about the
// point clicked: "Error Against h at x = ..." names the x of the grid point
// nearest to the place.
QMenu *PlotPane::createMenu(const QPoint &localPos)
{
    auto *menu = new QMenu(window());
    menu->setAccessibleName(QStringLiteral("Context menu of ") + accessibleName());
    bindCommand(menu->addAction(QStringLiteral("&Copy Image")), this, [this] { CopyImageClick(); });
    bindCommand(menu->addAction(QStringLiteral("&Save Image As…")), this,
                [this] { SaveImageClick(); });
    const double x = m_placeX(localPos);
    menu->addSeparator();
    bindCommand(menu->addAction(errorAgainstHActionText(x, DecimalSeparator())), this,
                [this, x] { emit errorViewRequested(x); });
    return menu;
}

void PlotPane::openMenu(const QPoint &localPos)
{
    const std::unique_ptr<QMenu> menu(createMenu(localPos));
    menu->exec(mapToGlobal(localPos));
}

// A left double click asks for the error view at the grid point under it.
void PlotPane::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        TImage::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint place = event->position().toPoint();
    dispatchEvent([&] { emit errorViewRequested(m_placeX(place)); });
}

// The pane's figure: its bitmap as shown, one image pixel per device pixel,
// with its caption and labels around it.
void PlotPane::CopyImageClick()
{
    QGuiApplication::clipboard()->setImage(paneFigureImage(Canvas().bitmap(), texts()));
}

// PNG: the pane's figure, its bitmap pixel for pixel. SVG: the same figure
// with the plot as vectors and the caption and axis labels as text.
void PlotPane::SaveImageClick()
{
    m_imageDialog->Filter = kImageFilter;
    if (!m_imageDialog->Execute())
        return;
    const std::string bytes = isSvgName(m_imageDialog->FileName.toStdString())
                                  ? paneSvg(recording().vectors(), texts())
                                  : pngBytes(paneFigureImage(Canvas().bitmap(), texts()));
    writeThrough(*m_imageDialog, bytes);
}

// A scroll area reports the position in its viewport's coordinates.
void ListingMemo::setListingDialog(TSaveDialog *dialog)
{
    m_listingDialog = dialog;
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const std::unique_ptr<QMenu> menu(createMenu(pos));
        menu->exec(viewport()->mapToGlobal(pos));
    });
}

QMenu *ListingMemo::createMenu(const QPoint &viewportPos)
{
    QMenu *menu = createStandardContextMenu(viewportPos);
    menu->setAccessibleName(QStringLiteral("Context menu of the listing"));
    menu->addSeparator();
    bindCommand(menu->addAction(QStringLiteral("Save &Listing As…")), this,
                [this] { SaveListingClick(); });
    return menu;
}

// The memo's lines as shown, UTF-8, each ended by LF.
void ListingMemo::SaveListingClick()
{
    m_listingDialog->Filter = kListingFilter;
    if (!m_listingDialog->Execute())
        return;
    writeThrough(*m_listingDialog, listingFileText(toPlainText()));
}
