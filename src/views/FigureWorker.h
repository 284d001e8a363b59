#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

class QDialog;
class QDialogButtonBox;
class QLayout;
class QLabel;
class QThreadPool;
class StudyPlot;

// Computes a dialog's picture away from the window's thread, the newest
// request only: start() cancels the request before it (its flag set, its
// result dropped), runs the work with its own cancel flag and hands the
// work's result to the window's thread, where it is applied (the plot's
// figure set) if no newer request came. Work that throws keeps the last
// picture and says why in the problem label. Without `background` the
// work runs at once on the caller's thread (the tests' and the batch's
// way). The pool runs one request at a time; the work shares the cores
// among its own tasks.
class FigureWorker : public QObject
{
  public:
    // What the work gives: the step to take on the window's thread.
    using Apply = std::function<void()>;
    using Work = std::function<Apply(const std::atomic<bool> *cancel)>;

    FigureWorker(StudyPlot *plot, QLabel *problemLabel, bool background, QObject *parent);
    // Cancels the running request and waits for it.
    ~FigureWorker() override;

    void start(Work work);

  private:
    void finish(quint64 generation, const Apply &apply, const QString &failure);

    StudyPlot *m_plot;
    QLabel *m_problemLabel;
    bool m_background;
    QThreadPool *m_pool;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    quint64 m_generation = 0;
};

// What every figure dialog has below its own controls: a problem line, the
// plot, and Close with Save Image As… and Save Data As CSV… (writing the
// plot as the study's plots do), laid out under `controls`; and the worker
// that computes the plot's figure. The button box takes a dialog's own
// buttons.
struct FigureDialogParts
{
    QLabel *problemLabel;
    StudyPlot *plot;
    FigureWorker *worker;
    QDialogButtonBox *buttons;
};
FigureDialogParts layOutFigureDialog(QDialog *dialog, QLayout *controls, bool background);
