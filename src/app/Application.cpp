#include "app/Application.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <new>

#include "platform/Exceptions.h"

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QString applicationTitle(const QString &programPath)
{
    QString name = QFileInfo(programPath).fileName();
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QIcon programIcon()
{
    return QIcon(QStringLiteral(":/icons/slopewise.png"));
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
    execModal(box);
}
