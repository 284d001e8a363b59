#pragma once

#include <QDialog>
#include <optional>

#include "display/OrderSweepFigure.h"

class FigureWorker;
class QComboBox;
class QLabel;
class QPushButton;
class StudyPlot;

// Best Error Against Points: for the study's function, x, h range and
// precisions, the best error of the central stencils of 3, 5, ..., 15
// points for the chosen derivative, one line per precision
// (display/OrderSweepFigure.h); Save Image As… and Save Data As CSV… write
// the plot as the study's plots do. Show Curves in Study asks the window
// to draw the stencils' own curves over h (showCurves). Computed away from
// the window's thread when `background`, the newest request only.
class OrderSweepDialog : public QDialog
{
    Q_OBJECT

  public:
    OrderSweepDialog(char separator, bool background, QWidget *parent = nullptr);

    // The study's function and choice; computes again when they differ
    // from the last ones. The first study sets the derivative to its
    // lowest ticked one.
    void setStudy(const TestFunction &function, const StudyChoice &choice);
    const OrderSweepStudy &study() const { return m_study; }
    // The derivative chosen, 1 to 6.
    int derivative() const;

    QComboBox *derivativeBox;
    StudyPlot *plot;
    QLabel *problemLabel;
    QPushButton *showCurvesButton;

  signals:
    // The stencils of the family for f^(derivative), as the Stencils field
    // takes them: "-1,0,1; -2,-1,0,1,2; ...".
    void showCurves(int derivative, const QString &stencils);

  public slots:
    void recompute();

  private:
    char m_separator;
    std::optional<TestFunction> m_function;
    StudyChoice m_choice;
    OrderSweepStudy m_study;
    FigureWorker *m_worker;
};
