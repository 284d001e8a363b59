#pragma once

#include <QWidget>
#include <array>
#include <optional>

#include "display/StudyPlots.h"
#include "experiments/Tape.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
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
    // The longest expression the function box takes, the language's own
    // limit; a longer paste is refused whole.
    static constexpr int kMaxExpressionLength = ::kMaxExpressionLength;
    // Number of h at most, and the most points (curves times Number of h)
    // of one study: beyond, a study takes minutes.
    static constexpr int kMaxHPoints = 100000;
    static constexpr qint64 kMaxStudyPoints = 1000000;

    StudyControls(char separator, QWidget *parent = nullptr);

    // What the controls choose; empty when a field holds no usable value,
    // each such field marked with its reason as tooltip, the first reason
    // in `problem` (empty when every field is good).
    std::optional<StudyChoice> choice(QString *problem = nullptr) const;

    // Sets every control to the choice, without a signal of a change (the
    // formulas of an unticked derivative greyed); each number is written so
    // that it reads back to the same Double.
    void setChoice(const StudyChoice &choice);

    // The panel's message in the place kept for it: the function's problem
    // or a bad field's reason; empty hides it.
    void showProblem(const QString &text);

    // Sets the sizes that follow the font (the lists' heights, the
    // message's place) to the present font, and the panel's width to
    // `widthScale` times its width at the application's font.
    void fitToFont(double widthScale);

  signals:
    // The function's text changed and was taken.
    void functionEdited();

  public:
    QComboBox *functionBox;
    QLabel *functionProblem;
    // The derivatives' boxes, f' to f^(6); the first two also by name.
    std::array<QCheckBox *, kMaxDerivative> derivativeBoxes;
    QCheckBox *firstDerivative, *secondDerivative;
    QListWidget *formulaList, *precisionList;
    // Typed stencils' offsets, ';' between stencils: "-2,-1,0,1,2; 0,1,2".
    QLineEdit *stencilField;
    QLineEdit *xField, *hField, *hFromField, *hToField, *hPointsField, *x0Field, *x1Field;
    QCheckBox *relativeBox, *modelsBox;
    // The noise terms' seed, 0 to 4294967295 (a QSpinBox's int holds less).
    QDoubleSpinBox *seedBox;
    QPushButton *keepButton, *clearKeptButton;
    // Opens the list of what an expression may hold (expressionHelp).
    QPushButton *functionsButton;

  private:
    // The derivatives whose formulas are always listed (greyed while not
    // ticked): f' and f''.
    static constexpr int kAlwaysListed = 2;

    void takeFunctionText(const QString &text);
    void enableFormulas();
    static void fitListHeight(QListWidget *list);

    char m_separator;
    QWidget *m_messagePlace;
    QString m_acceptedText; // the function box's last text taken
};
