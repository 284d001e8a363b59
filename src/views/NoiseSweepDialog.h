#pragma once

#include <QDialog>
#include <atomic>
#include <memory>
#include <optional>

#include "display/NoiseSweepFigure.h"

class FigureWorker;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class StudyPlot;

// Best h Against Noise: the study's function with noise of a kind (uniform
// or normal) at a number of levels s over a range, the best h of each of
// the study's curves at each s drawn log-log with its fitted slope in the
// legend (display/NoiseSweepFigure.h); Save Image As… and Save Data As
// CSV… write the plot as the study's plots do. The picture is computed away
// from the window's thread (in `background`), the newest request only.
class NoiseSweepDialog : public QDialog
{
    Q_OBJECT

  public:
    NoiseSweepDialog(char separator, bool background, QWidget *parent = nullptr);

    // The study's function (its smooth part) and choice; computes again
    // when they differ from the last ones.
    void setStudy(const TestFunction &function, const StudyChoice &choice);
    const NoiseSweepStudy &study() const { return m_study; }

    QComboBox *kindBox;
    QLineEdit *fromField, *toField;
    QSpinBox *levelsBox;
    StudyPlot *plot;
    QLabel *problemLabel;

  public slots:
    // Reads the fields and computes the picture again; a bad field says why.
    void recompute();

  private:
    char m_separator;
    std::optional<TestFunction> m_function;
    StudyChoice m_choice;
    NoiseSweepStudy m_study;
    FigureWorker *m_worker;
};
