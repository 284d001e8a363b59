#include "app/FileDialogs.h"

#include <QFileInfo>
#include <QWidget>

QStringList nameFiltersFrom(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Qt takes the patterns from the parentheses at the end of the text;
        // a description that already ends with them is shown unchanged.
        const QString patterns =
            u'(' + parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ') + u')';
        filters << (parts[i].endsWith(patterns) ? parts[i] : parts[i] + u' ' + patterns);
    }
    return filters;
}

TFileDialogBase::TFileDialogBase(QWidget *owner) : QObject(owner) {}

bool TFileDialogBase::execute(QFileDialog::AcceptMode mode, const QString &defaultSuffix)
{
    // Qt's own dialog on every platform: the same behaviour everywhere, and
    // tests can answer it on the offscreen platform.
    // The owning window is the parent this object was made with.
    QFileDialog dialog(static_cast<QWidget *>(parent()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFiltersFrom(Filter));
    dialog.setDefaultSuffix(defaultSuffix);
    if (!FileName.isEmpty()) {
        const QFileInfo last(FileName);
        dialog.setDirectory(last.absolutePath());
        dialog.selectFile(last.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
    return true;
}
