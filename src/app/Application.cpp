#include "app/Application.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

void keepSettingsWithinTheRun()
{
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/slopewise-XXXXXX"));
    // Without a temporary folder the settings go to a place that no one can
    // create, so that they are not written at all.
    const QString path = folder.isValid() ? folder.path() : QStringLiteral("/dev/null/settings");
    // On Unix the native format is the INI one; both are set all the same.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, path);
}

QIcon programIcon()
{
    return QIcon(QStringLiteral(":/icons/slopewise.png"));
}
