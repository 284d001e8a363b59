#pragma once

#include <QWidget>
#include <optional>

#include "display/StudyPlots.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The error study's control panel: the function (a listed one or a typed
// expression) with the place kept for its message, the derivatives, the
// formulas and precisions, x, the h along x, the h range and its number of
// points, [x0, x1], absolute or relative error, the models, and the Keep
// and Clear kept buttons. It only reads and marks its fields: the window
// connects the controls to what they do.
class StudyControls : public QWidget
{
    Q_OBJECT

  public:
    StudyControls(char separator, QWidget *parent = nullptr);

    // What the controls choose; empty when a field holds no usable value,
    // each such field marked.
    std::optional<StudyChoice> choice() const;

    QComboBox *functionBox;
    QLabel *functionProblem;
    QCheckBox *firstDerivative, *secondDerivative;
    QListWidget *formulaList, *precisionList;
    QLineEdit *xField, *hField, *hFromField, *hToField, *hPointsField, *x0Field, *x1Field;
    QCheckBox *relativeBox, *modelsBox;
    QPushButton *keepButton, *clearKeptButton;

  private:
    char m_separator;
};
