/*
 * Draws the best h of the study's curves against the noise level and computes it again as the
 * fields change. setStudy and the field signals lead to recompute, which checks the input and
 * hands copies of it to the FigureWorker. The computation gives back a function that stores
 * m_study and redraws the plot. Until setStudy has supplied a function, recompute only reports
 * that none is there.
 */
#include "views/NoiseSweepDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <algorithm>
#include <exception>

#include "experiments/StudyFile.h"
#include "platform/NumberText.h"
#include "views/FigureWorker.h"
#include "views/StudyFields.h"
#include "views/StudyPlot.h"

NoiseSweepDialog::NoiseSweepDialog(char separator, bool background, QWidget *parent)
    : QDialog(parent), m_separator(separator)
{
    setWindowTitle(QStringLiteral("Best h Against Noise"));
    const NoiseLevels defaults;
    kindBox = new QComboBox(this);
    // Each item carries its NoiseKind as data, which recompute casts back, so the order of the
    // list does not matter.
    for (const NoiseKind kind : {NoiseKind::Uniform, NoiseKind::Normal})
        kindBox->addItem(qt(std::string(noiseKindName(kind))), int(kind));
    kindBox->setToolTip(QStringLiteral("uniform: unoise(s), normal: noise(s), each of standard "
                                       "deviation s, added to the study's function"));
    fromField = new QLineEdit(qt(FloatToStr(defaults.from, separator)), this);
    toField = new QLineEdit(qt(FloatToStr(defaults.to, separator)), this);
    levelsBox = new QSpinBox(this);
    levelsBox->setRange(2, kMostNoiseLevels);
    levelsBox->setValue(defaults.count);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Noise:"), kindBox);
    form->addRow(QStringLiteral("s &from:"), fromField);
    form->addRow(QStringLiteral("s &to:"), toField);
    form->addRow(QStringLiteral("&Levels:"), levelsBox);
    const FigureDialogParts parts = layOutFigureDialog(this, form, background);
    problemLabel = parts.problemLabel;
    plot = parts.plot;
    m_worker = parts.worker;
    // Connected after the fields hold their defaults, so that filling them does not run recompute.
    connect(kindBox, &QComboBox::currentIndexChanged, this, &NoiseSweepDialog::recompute);
    connect(fromField, &QLineEdit::editingFinished, this, &NoiseSweepDialog::recompute);
    connect(toField, &QLineEdit::editingFinished, this, &NoiseSweepDialog::recompute);
    connect(levelsBox, &QSpinBox::valueChanged, this, &NoiseSweepDialog::recompute);
}

void NoiseSweepDialog::setStudy(const TestFunction &function, const StudyChoice &choice)
{
    // Functions are compared by name: the same name with an equal choice keeps the present figure.
    if (m_function && m_function->name() == function.name() && m_choice == choice)
        return;
    m_function = function;
    m_choice = choice;
    recompute();
}

void NoiseSweepDialog::recompute()
{
    const std::optional<double> from = fieldNumber(fromField, m_separator);
    const std::optional<double> to = fieldNumber(toField, m_separator);
    // The first check that fails gives the message. The negated comparisons turn away NaN too.
    QString problem;
    if (!m_function)
        problem = QStringLiteral("no study computed");
    else if (!from || !(*from > 0))
        problem = QStringLiteral("s from must be a number above 0");
    else if (!to || !(*to > *from))
        problem = QStringLiteral("s to must be a number above s from");
    markField(fromField, !from || !(*from > 0));
    // This field is judged once s from is a number: 0.5 to 0.2 marks it, while an unreadable s
    // from leaves nothing to compare with.
    markField(toField, from && (!to || !(*to > *from)));
    problemLabel->setText(problem);
    problemLabel->setVisible(!problem.isEmpty());
    if (!problem.isEmpty())
        return;
    const NoiseLevels levels{NoiseKind(kindBox->currentData().toInt()), *from, *to,
                             levelsBox->value()};
    // Captured by value, so that a later edit or setStudy cannot change a request under way.
    m_worker->start([this, function = *m_function, choice = m_choice, levels,
                     separator = m_separator](const std::atomic<bool> *cancel) {
        auto study = computeNoiseSweepStudy(
            function, choice, levels, unsigned(std::max(1, QThread::idealThreadCount())), cancel);
        return FigureWorker::Apply([this, study = std::move(study), separator] {
            m_study = study;
            plot->setFigure(noiseSweepFigure(m_study, separator));
        });
    });
}
