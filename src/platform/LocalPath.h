#pragma once

#include <QFile>
#include <QString>
#include <string>

// A file name from a dialog as the file functions take it: in the
// encoding of the file system.
inline std::string localPath(const QString &fileName)
{
    return QFile::encodeName(fileName).toStdString();
}
