/*
 * Plots the best error of central stencils against their number of points for one derivative, and
 * offers those stencils to the study. recompute sends copies of the stored function and choice,
 * with the derivative, to the worker, whose result sets m_study and the plot. The button goes
 * another way: it emits the stencils as text and leaves the plot alone.
 */
#include "views/OrderSweepDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QThread>
#include <algorithm>

#include "experiments/StudyFile.h"
#include "platform/Exceptions.h"
#include "views/FigureWorker.h"
#include "views/StudyPlot.h"

OrderSweepDialog::OrderSweepDialog(char separator, bool background, QWidget *parent)
    : QDialog(parent), m_separator(separator)
{
    setWindowTitle(QStringLiteral("Best Error Against Points"));
    derivativeBox = new QComboBox(this);
    // The order d is kept as the item's data, which derivative() reads and setStudy searches, so
    // neither relies on the item's position.
    for (int d = 1; d <= kMaxDerivative; ++d)
        derivativeBox->addItem(QString::fromUtf8(derivativeNames(d).mark.data(),
                                                 qsizetype(derivativeNames(d).mark.size())),
                               d);
    derivativeBox->setToolTip(QStringLiteral(
        "the derivative of the central stencils of 3, 5, ..., 15 points (those with enough "
        "points for it)"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Derivative:"), derivativeBox);
    const FigureDialogParts parts = layOutFigureDialog(this, form, background);
    problemLabel = parts.problemLabel;
    problemLabel->setVisible(false);
    plot = parts.plot;
    m_worker = parts.worker;
    showCurvesButton = parts.buttons->addButton(QStringLiteral("Show &Curves in Study"),
                                                QDialogButtonBox::ActionRole);
    showCurvesButton->setToolTip(
        QStringLiteral("puts the stencils' offsets into the study's Stencils field, so that its "
                       "h plot shows one curve per number of points with its slope"));
    connect(showCurvesButton, &QPushButton::clicked, this, [this] {
        // Built from the box and not from m_study, so it needs no finished computation. Without a
        // family for the derivative nothing is emitted.
        const auto family = centralStencils(derivative());
        if (!family)
            return;
        QStringList stencils;
        for (const OrderSweepStencil &stencil : *family)
            stencils.push_back(QString::fromStdString(offsetsText(stencil)));
        emit showCurves(derivative(), stencils.join(QStringLiteral("; ")));
    });
    connect(derivativeBox, &QComboBox::currentIndexChanged, this, &OrderSweepDialog::recompute);
}

int OrderSweepDialog::derivative() const
{
    return derivativeBox->currentData().toInt();
}

void OrderSweepDialog::setStudy(const TestFunction &function, const StudyChoice &choice)
{
    if (m_function && m_function->name() == function.name() && m_choice == choice)
        return;
    // Read before m_function is assigned. Later studies leave the derivative in the box as it is.
    const bool first = !m_function;
    m_function = function;
    m_choice = choice;
    if (first && !choice.derivatives.empty()) {
        // Setting the box computes once through its signal.
        const int index = derivativeBox->findData(choice.derivatives.orders().front());
        // The box emits its signal only when the index changes. If the first order is 2, the index
        // goes from 0 to 1 and the signal runs recompute, which already finds the new function and
        // choice. If it is 1, the box stands at 0 already and the call at the end computes.
        if (index != derivativeBox->currentIndex()) {
            derivativeBox->setCurrentIndex(index);
            return;
        }
    }
    recompute();
}

void OrderSweepDialog::recompute()
{
    problemLabel->setVisible(!m_function);
    if (!m_function) {
        problemLabel->setText(QStringLiteral("no study computed"));
        return;
    }
    problemLabel->clear();
    m_worker->start([this, function = *m_function, choice = m_choice, d = derivative(),
                     separator = m_separator](const std::atomic<bool> *cancel) {
        auto study = computeOrderSweepStudy(
            function, choice, d, unsigned(std::max(1, QThread::idealThreadCount())), cancel);
        // An error leaves as an exception before an Apply exists, so this request does not replace
        // m_study or the plot.
        if (!study)
            throw Exception(study.error());
        return FigureWorker::Apply([this, study = std::move(*study), separator] {
            m_study = study;
            plot->setFigure(orderSweepFigure(m_study, separator));
        });
    });
}
