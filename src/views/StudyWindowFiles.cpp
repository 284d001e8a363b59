/*
 * Turns the window's state into a StudyFile and back, and carries it to and from disk. study()
 * gathers the controls, kept sets and caption; saveStudy() writes that as text and command() makes
 * a batch command of it. In the other direction openStudy() and openLesson() both go through
 * openStudyFile(), which hands what it read to loadStudy(), and that ends with recompute().
 * m_studyFileName ties them together: it is where the dialogs start and what command() names its
 * outputs after.
 */
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QThread>
#include <algorithm>

#include "display/StudyFigures.h"
#include "experiments/Lessons.h"
#include "platform/Exceptions.h"
#include "platform/LocalPath.h"
#include "platform/TextFile.h"
#include "platform/WriteError.h"
#include "views/StudyControls.h"
#include "views/StudyFields.h"
#include "views/StudyWindow.h"
#include "widgets/ErrorBox.h"

// A file keeps to the window's bounds.
static_assert(kStudyMaxKept == StudyWindow::kMaxKept);
// A bound changed on one side alone stops the build here.
static_assert(kStudyMaxSelectorIntervals == StudyWindow::kMaxSelectorIntervals);
static_assert(kStudyMaxHPoints == StudyControls::kMaxHPoints);
static_assert(kStudyMaxPoints == StudyControls::kMaxStudyPoints);

namespace {
const QString kStudyFilter = QStringLiteral("Slopewise study (*.slopewise)");

// The selectors list's item ids are the rows of stepSelectors().
int selectorRow(SelectorId id)
{
    // A linear search; an id that is not in the table gives -1, which is no row.
    const auto all = stepSelectors();
    for (std::size_t row = 0; row < all.size(); ++row)
        if (all[row].id == id)
            return int(row);
    return -1;
}
} // namespace

StudyFile StudyWindow::study() const
{
    StudyFile file;
    file.choice = m_controls->choice().value_or(m_curves.choice);
    const auto all = stepSelectors();
    file.selectors.clear();
    // The list yields row numbers, but the file gets selector ids, so a saved study does not
    // depend on the order of the table.
    for (const int row : checkedIds(selectorList))
        file.selectors.push_back(all[std::size_t(row)].id);
    bool whole = false;
    const int n = selectorIntervalsField->text().trimmed().toInt(&whole);
    // N falls back to the default, not to the last computed value: "50" gives 50, while "abc", "0"
    // and "100001" all give 200.
    file.selectorIntervals = whole && n >= 1 && n <= kMaxSelectorIntervals ? n : kSelectorIntervals;
    file.noiseSelectors = noiseFormsBox->isChecked();
    // Only the choices are stored, not the curves; loadStudy() computes those again.
    for (const KeptCurves &kept : m_kept)
        file.kept.push_back(kept.curves.choice);
    file.judged = m_judged;
    file.presentationScale = m_scale;
    file.caption = m_caption;
    return file;
}

QString StudyWindow::command() const
{
    // Only the last suffix is dropped: "run.v2.slopewise" gives "run.v2". With no study file yet
    // the base is empty and "study" takes its place.
    const QString base = QFileInfo(m_studyFileName).completeBaseName();
    const StudyPlotSizes sizes{hPlot->size(), xPlot->size(), selectorPlot->size()};
    return QString::fromStdString(
        studyCommand(study(), sizes, m_separator, base.isEmpty() ? "study" : base.toStdString()));
}

void StudyWindow::copyCommand()
{
    QApplication::clipboard()->setText(command());
    readout->setText(QStringLiteral("Copied a slopewise-batch command that writes these figures "
                                    "as SVG and their data as CSV"));
}

bool StudyWindow::loadStudy(const StudyFile &study)
{
    // Only what a file could hold is loaded: the same checks as reading.
    if (!readStudyFile(studyFileText(study)))
        return false;
    // The kept sets are computed into a local before any control or member changes, so an
    // exception here leaves the window as it was.
    std::vector<KeptCurves> kept;
    // The lower limit of 1 matters because of the conversion: a count of -1 would become a huge
    // unsigned number.
    const unsigned threads = unsigned(std::max(1, QThread::idealThreadCount()));
    for (const StudyChoice &choice : study.kept)
        kept.push_back(
            {computeStudy(*TestFunction::parse(choice.function), choice, nullptr, threads)});
    m_controls->setChoice(study.choice);
    {
        // Signals are blocked while the ticks change one by one, so no slot sees a half-loaded
        // study; recompute() below reads the controls once all are set.
        const QSignalBlocker blocker(selectorList);
        std::vector<int> rows;
        for (const SelectorId id : study.selectors)
            rows.push_back(selectorRow(id));
        checkIds(selectorList, rows);
    }
    {
        const QSignalBlocker blocker(noiseFormsBox);
        noiseFormsBox->setChecked(study.noiseSelectors);
    }
    selectorIntervalsField->setText(QString::number(study.selectorIntervals));
    m_kept = std::move(kept);
    m_judged = study.judged;
    setPresentationScale(study.presentationScale);
    m_caption = study.caption;
    captionLabel->setText(QString::fromStdString(m_caption));
    m_captionArea->setVisible(!m_caption.empty());
    // A new caption can need another height while the area stays visible, so the layout is told to
    // ask for its size again.
    m_captionArea->updateGeometry();
    recompute();
    return true;
}

bool StudyWindow::openStudyFile(const QString &path)
{
    m_studyFileName = path;
    const auto study = loadStudyFile(localPath(path));
    if (!study) {
        HandleException(Exception(study.error()));
        return false;
    }
    // Stays false when loadStudy() throws before the assignment, so the caller is not told of a
    // success.
    bool loaded = false;
    dispatchEvent([&] { loaded = loadStudy(*study); });
    return loaded;
}

bool StudyWindow::openLesson(const QString &name)
{
    const auto lesson = lessonByName(name.toStdString());
    if (!lesson) {
        HandleException(Exception(lesson.error()));
        return false;
    }
    // Save Study's dialog keeps starting at the user's last file, not in
    // the lessons' folder.
    const QString last = m_studyFileName;
    const bool opened = openStudyFile(QString::fromStdString(lessonPath(**lesson)));
    // Put back whether or not the lesson opened; command() too goes on using the user's own file
    // name.
    m_studyFileName = last;
    return opened;
}

// The dialog of Save Study or Open Study, non-native, for study files,
// starting at the last one; the chosen name, or empty when cancelled.
QString StudyWindow::askStudyName(bool save)
{
    QFileDialog dialog(this, save ? QStringLiteral("Save Study") : QStringLiteral("Open Study"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(kStudyFilter);
    // "run" is saved as "run.slopewise"; the dialog asks before replacing.
    if (save)
        dialog.setDefaultSuffix(QStringLiteral("slopewise"));
    if (!m_studyFileName.isEmpty())
        dialog.selectFile(m_studyFileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void StudyWindow::saveStudy()
{
    const QString name = askStudyName(true);
    if (name.isEmpty())
        return;
    m_studyFileName = name;
    dispatchEvent([&] {
        // The study is gathered after the dialog closes, so the file holds the controls as they
        // stand then.
        checkWrite(replaceFileContents(localPath(name), studyFileText(study())),
                   name.toStdString());
    });
}

void StudyWindow::openStudy()
{
    if (const QString name = askStudyName(false); !name.isEmpty())
        openStudyFile(name);
}
