#include "widgets/FileDialogs.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

#include "platform/PlainFolder.h"

namespace {
// The extension of a filter's first pattern: "PNG image (*.png)" gives "png",
// a pattern that is no "*.ext" gives "".
QString extensionOf(const QString &nameFilter)
{
    const qsizetype open = nameFilter.lastIndexOf(u'(');
    const QString pattern = nameFilter.mid(open + 1).section(u' ', 0, 0).remove(u')');
    if (!pattern.startsWith(QStringLiteral("*.")) || pattern.indexOf(u'*', 1) >= 0)
        return {};
    return pattern.mid(2);
}

bool endsInOneOf(const QString &name, const QStringList &nameFilters)
{
    for (const QString &filter : nameFilters) {
        const QString extension = extensionOf(filter);
        if (!extension.isEmpty() && name.endsWith(u'.' + extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
} // namespace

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

void TFileDialogBase::written(bool succeeded)
{
    m_failed = !succeeded;
    if (succeeded)
        m_goodFolder = QFileInfo(FileName).absolutePath();
}

bool TFileDialogBase::execute(QFileDialog::AcceptMode mode, const QString &defaultSuffix,
                              bool confirmOverwrite, bool suffixFromFilter)
{
    // Qt's own dialog on every platform: the same behaviour everywhere, and
    // tests can answer it on the offscreen platform.
    // The owning window is the parent this object was made with.
    auto *owner = static_cast<QWidget *>(parent());
    QFileDialog dialog(owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = nameFiltersFrom(Filter);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultSuffix);
    const QFileInfo last(FileName);
    const QString lastFolder = FileName.isEmpty() || m_failed ? QString() : last.absolutePath();
    dialog.setDirectory(startFolder({lastFolder, m_goodFolder}));
    if (!FileName.isEmpty()) {
        // Only the name: a full path would take the dialog to its folder.
        dialog.selectFile(last.fileName());
        if (suffixFromFilter)
            for (const QString &filter : filters)
                if (endsInOneOf(last.fileName(), {filter}))
                    dialog.selectNameFilter(filter);
    }
    if (suffixFromFilter) {
        // Qt adds the default suffix to a name without any; it follows the
        // entry chosen.
        dialog.setDefaultSuffix(extensionOf(dialog.selectedNameFilter()));
        QObject::connect(
            &dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog](const QString &filter) { dialog.setDefaultSuffix(extensionOf(filter)); });
    }
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        QString name = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
        if (suffixFromFilter && !endsInOneOf(name, filters)) {
            // "plot.v1" has a suffix of its own, which Qt leaves alone: the
            // chosen type's is added here, and the question about replacing
            // a file is asked here for the name that is written.
            name += u'.' + extensionOf(dialog.selectedNameFilter());
            if (confirmOverwrite && QFileInfo::exists(name) &&
                QMessageBox::warning(
                    owner, dialog.windowTitle(),
                    QStringLiteral("%1 already exists.\nDo you want to replace it?")
                        .arg(QFileInfo(name).fileName()),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
                dialog.selectFile(QFileInfo(name).fileName());
                continue;
            }
        }
        FileName = name;
        m_failed = false;
        return true;
    }
}
