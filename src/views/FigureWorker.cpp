#include "views/FigureWorker.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>
#include <exception>

#include "platform/FloatControl.h"
#include "views/StudyPlot.h"

FigureWorker::FigureWorker(StudyPlot *plot, QLabel *problemLabel, bool background, QObject *parent)
    : QObject(parent), m_plot(plot), m_problemLabel(problemLabel), m_background(background),
      m_pool(new QThreadPool(this))
{
    m_pool->setMaxThreadCount(1);
}

FigureWorker::~FigureWorker()
{
    if (m_cancel)
        m_cancel->store(true);
    m_pool->waitForDone();
}

void FigureWorker::start(Work work)
{
    if (m_cancel)
        m_cancel->store(true);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    const quint64 generation = ++m_generation;
    const FloatControl control = FloatControl::current();
    // The work's result, or the text of what it threw.
    const auto run = [work = std::move(work), cancel, control] {
        control.apply();
        std::pair<Apply, QString> result;
        try {
            result.first = work(cancel.get());
        } catch (const std::exception &error) {
            result.second = QString::fromStdString(error.what());
        }
        return result;
    };
    if (!m_background) {
        const auto [apply, failure] = run();
        finish(generation, apply, failure);
        return;
    }
    m_plot->setBusy(true);
    m_pool->start([this, run, cancel, generation] {
        auto result = std::make_shared<std::pair<Apply, QString>>(run());
        if (cancel->load())
            return;
        QMetaObject::invokeMethod(
            this, [this, generation, result] { finish(generation, result->first, result->second); },
            Qt::QueuedConnection);
    });
}

void FigureWorker::finish(quint64 generation, const Apply &apply, const QString &failure)
{
    if (generation != m_generation)
        return;
    m_plot->setBusy(false);
    if (!failure.isEmpty()) {
        m_problemLabel->setText(failure);
        m_problemLabel->setVisible(true);
        return;
    }
    if (apply)
        apply();
}

FigureDialogParts layOutFigureDialog(QDialog *dialog, QLayout *controls, bool background)
{
    auto *problemLabel = new QLabel(dialog);
    problemLabel->setWordWrap(true);
    auto *plot = new StudyPlot(dialog);
    plot->setMinimumSize(480, 240);
    auto *worker = new FigureWorker(plot, problemLabel, background, dialog);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QPushButton *saveImage =
        buttons->addButton(QStringLiteral("Save &Image As\u2026"), QDialogButtonBox::ActionRole);
    QPushButton *saveData =
        buttons->addButton(QStringLiteral("Save &Data As CSV\u2026"), QDialogButtonBox::ActionRole);
    QObject::connect(saveImage, &QPushButton::clicked, plot, [plot] { plot->saveAs(false); });
    QObject::connect(saveData, &QPushButton::clicked, plot, [plot] { plot->saveAs(true); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(controls);
    layout->addWidget(problemLabel);
    layout->addWidget(plot, 1);
    layout->addWidget(buttons);
    dialog->resize(760, 520);
    return {problemLabel, plot, worker, buttons};
}
