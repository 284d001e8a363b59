#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>

#include "platform/Exceptions.h"

QString errorBoxText(const QString &message)
{
    return QString::fromStdString(withFullStop(message.toStdString()));
}

QString applicationTitle(const QString &programPath)
{
    QString name = QFileInfo(programPath).fileName();
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

int captionRoomWidth(const QString &caption)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    // A title bar's icon and its three buttons are each about as wide as the
    // bar is high; one more such width covers the margins between them.
    const int button = metrics.height() + 8;
    return metrics.horizontalAdvance(caption) + 5 * button;
}

void fitCaption(QMessageBox &box)
{
    // The box sets its own size from its layout whenever it is shown, so the
    // least width goes into the layout: a row of no height across all columns.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int width = captionRoomWidth(box.windowTitle()) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

void execModal(QDialog &box)
{
    const QPointer<QWidget> wasActive = QApplication::activeWindow();
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    if (wasActive)
        wasActive->activateWindow();
}

QString exceptionMessage(const std::exception &error)
{
    const std::string message = errorMessage(error);
    return QString::fromUtf8(message.data(), qsizetype(message.size()));
}

void HandleException(const std::exception &error)
{
    if (dynamic_cast<const EAbort *>(&error))
        return;
    QMessageBox box(QMessageBox::Critical,
                    applicationTitle(QCoreApplication::applicationFilePath()),
                    errorBoxText(exceptionMessage(error)), QMessageBox::Ok);
    fitCaption(box);
    execModal(box);
}
