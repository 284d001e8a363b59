#include "views/StudyControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "experiments/StudyFile.h"
#include "platform/NumberText.h"
#include "views/StudyFields.h"

StudyControls::StudyControls(char separator, QWidget *parent)
    : QWidget(parent), m_separator(separator)
{
    auto *panel = this;
    auto *form = new QFormLayout(panel);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto row = [&](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, panel);
        label->setBuddy(field);
        // The caption without its access key and colon: "Function".
        field->setAccessibleName(QString(caption).remove(QLatin1Char('&')).chopped(1));
        form->addRow(label, field);
    };

    functionBox = new QComboBox(panel);
    functionBox->setEditable(true);
    functionBox->setInsertPolicy(QComboBox::NoInsert);
    for (const FunctionRow &function : functions())
        functionBox->addItem(qt(std::string(function.name)));
    functionBox->setToolTip(QStringLiteral("A listed function or an expression in x with ") +
                            qt(expressionFunctionsText()) +
                            QStringLiteral("\n(Functions\u2026 lists them)"));
    row(QStringLiteral("&Function:"), functionBox);
    // Made here, so that Tab goes from the function box to its help; laid
    // out beside Keep and Clear kept.
    functionsButton = new QPushButton(QStringLiteral("Functions\u2026"), panel);
    functionsButton->setToolTip(QStringLiteral("What an expression in x may hold"));
    connect(functionsButton, &QPushButton::clicked, this, [this] {
        auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Functions"),
                                    qt(expressionHelp()), QMessageBox::Close, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    });
    // An editable box is read through its edit field.
    functionBox->lineEdit()->setAccessibleName(functionBox->accessibleName());
    // The message in a place kept for two lines whether one shows or not,
    // so that no control below moves when one appears.
    auto *messagePlace = m_messagePlace = new QWidget(panel);
    auto *messageLayout = new QVBoxLayout(messagePlace);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    functionProblem = new QLabel(messagePlace);
    functionProblem->setStyleSheet(QStringLiteral("color: #b00000"));
    functionProblem->setWordWrap(true);
    functionProblem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    functionProblem->setAccessibleName(QStringLiteral("Message"));
    functionProblem->hide();
    messageLayout->addWidget(functionProblem);
    form->addRow(messagePlace);
    // Longer than the longest expression, so that a longer paste is seen
    // (and refused) instead of cut at the edit's limit.
    functionBox->lineEdit()->setMaxLength(kMaxExpressionLength + 1);
    m_acceptedText = functionBox->currentText();
    connect(functionBox, &QComboBox::editTextChanged, this, &StudyControls::takeFunctionText);

    // The derivatives in two rows: f' and f'' as before, then the higher
    // orders with their digit as access key; each box's text follows its
    // mark, and its accessible name is what a screen reader says.
    struct DerivativeBox
    {
        const char *text, *accessibleName;
        int row, column, columns;
    };
    constexpr DerivativeBox kBoxes[] = {
        {" fi&rst", "First derivative", 0, 0, 2}, {" &second", "Second derivative", 0, 2, 2},
        {" &3", "Third derivative", 1, 0, 1},     {" &4", "Fourth derivative", 1, 1, 1},
        {" &5", "Fifth derivative", 1, 2, 1},     {" &6", "Sixth derivative", 1, 3, 1}};
    static_assert(std::size(kBoxes) == kMaxDerivative, "a box for every derivative");
    auto *derivatives = new QWidget(panel);
    auto *derivativeGrid = new QGridLayout(derivatives);
    derivativeGrid->setContentsMargins(0, 0, 0, 0);
    // Four boxes share the field's width.
    derivativeGrid->setHorizontalSpacing(0);
    derivatives->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const StudyChoice defaults;
    for (int d = 1; d <= kMaxDerivative; ++d) {
        const DerivativeBox &row = kBoxes[d - 1];
        auto *box = new QCheckBox(qt(std::string(derivativeNames(d).mark) + row.text), derivatives);
        box->setAccessibleName(QString::fromLatin1(row.accessibleName));
        box->setChecked(defaults.derivatives.has(d));
        derivativeGrid->addWidget(box, row.row, row.column, 1, row.columns);
        derivativeBoxes[std::size_t(d) - 1] = box;
    }
    firstDerivative = derivativeBoxes[0];
    secondDerivative = derivativeBoxes[1];
    form->addRow(new QLabel(QStringLiteral("Derivative:"), panel), derivatives);

    formulaList = new QListWidget(panel);
    const auto allFormulas = formulas();
    for (const Formula &formula : allFormulas)
        checkItem(formulaList,
                  qt(std::string(derivativeNames(formula.derivative).mark) + " " +
                     std::string(formula.name)),
                  int(formula.id),
                  std::find(defaults.formulas.begin(), defaults.formulas.end(), formula.id) !=
                      defaults.formulas.end());
    row(QStringLiteral("F&ormulas:"), formulaList);
    stencilField = new QLineEdit(panel);
    stencilField->setPlaceholderText(QStringLiteral("offsets: -2,-1,0,1,2"));
    stencilField->setToolTip(QStringLiteral(
        "Typed stencils: offsets in steps h, whole or \u00b11/2, comma-separated, at most "
        "15 points, or a quotient such as (f(2) - f(-2)) / (4*h); ';' between stencils. Each gives "
        "a curve for every ticked derivative."));
    row(QStringLiteral("Stencils:"), stencilField);
    // A formula of a derivative that is not ticked computes nothing: it is
    // greyed until its derivative is ticked again (its tick kept); those of
    // f''' to f^(6) are listed only while their derivative is ticked, so that
    // the list stays as short as the window's least size needs.
    for (QCheckBox *box : derivativeBoxes)
        connect(box, &QCheckBox::toggled, this, &StudyControls::enableFormulas);

    precisionList = new QListWidget(panel);
    for (const PrecisionInfo &precision : precisions())
        checkItem(precisionList, qt(std::string(precision.caption)), int(precision.id),
                  precision.id == Precision::X87);
    row(QStringLiteral("&Precisions:"), precisionList);

    // The numbers two to a row, so that the lists above keep their rows in a
    // window of 1024 x 768: each caption beside its field, the pairs that
    // belong together (x and h along x, the h range, x0 and x1) side by side.
    auto *numbers = new QGridLayout;
    numbers->setColumnStretch(1, 1);
    numbers->setColumnStretch(3, 1);
    int slot = 0;
    const auto pair = [&](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, panel);
        label->setBuddy(field);
        field->setAccessibleName(QString(caption).remove(QLatin1Char('&')).chopped(1));
        field->setMinimumWidth(40);
        numbers->addWidget(label, slot / 2, 2 * (slot % 2));
        numbers->addWidget(field, slot / 2, 2 * (slot % 2) + 1);
        ++slot;
    };
    xField = new QLineEdit(panel);
    pair(QStringLiteral("&x:"), xField);
    hField = new QLineEdit(panel);
    pair(QStringLiteral("&h (along x):"), hField);
    hFromField = new QLineEdit(qt(FloatToStr(defaults.hFrom, m_separator)), panel);
    pair(QStringLiteral("h fro&m:"), hFromField);
    hToField = new QLineEdit(qt(FloatToStr(defaults.hTo, m_separator)), panel);
    pair(QStringLiteral("h &to:"), hToField);
    hPointsField = new QLineEdit(QString::number(defaults.hPoints), panel);
    pair(QStringLiteral("&Number of h:"), hPointsField);
    seedBox = new QDoubleSpinBox(panel);
    seedBox->setDecimals(0);
    seedBox->setRange(0, 4294967295.0);
    // A new realisation once the number is typed, not at each digit.
    seedBox->setKeyboardTracking(false);
    seedBox->setToolTip(QStringLiteral(
        "The realisation of the function's noise terms, noise(s), unoise(s) and round(f, s): "
        "the same seed gives the same values at every x, another seed others; a function "
        "without them is not changed"));
    pair(QStringLiteral("Seed:"), seedBox);
    x0Field = new QLineEdit(panel);
    pair(QStringLiteral("x&0:"), x0Field);
    x1Field = new QLineEdit(panel);
    pair(QStringLiteral("x&1 (along x):"), x1Field);
    form->addRow(numbers);

    relativeBox = new QCheckBox(QStringLiteral("Relat&ive error"), panel);
    modelsBox = new QCheckBox(QStringLiteral("Mo&dels"), panel);
    modelsBox->setChecked(true);
    // Side by side, which leaves the stencils' row its room.
    auto *flags = new QHBoxLayout;
    flags->addWidget(relativeBox);
    flags->addWidget(modelsBox);
    flags->addStretch();
    form->addRow(flags);

    keepButton = new QPushButton(QStringLiteral("&Keep"), panel);
    clearKeptButton = new QPushButton(QStringLiteral("&Clear kept"), panel);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(keepButton);
    buttons->addWidget(clearKeptButton);
    buttons->addWidget(functionsButton);
    form->addRow(buttons);
    // The formulas of the derivatives not ticked at first are greyed.
    enableFormulas();
    fitToFont(1);
}

void StudyControls::fitToFont(double widthScale)
{
    m_messagePlace->setFixedHeight(2 * functionProblem->fontMetrics().lineSpacing() + 2);
    for (QListWidget *list : {formulaList, precisionList})
        fitListHeight(list);
    setMaximumWidth(int(300 * widthScale));
}

// At most as high as its rows that show.
void StudyControls::fitListHeight(QListWidget *list)
{
    int shown = 0;
    for (int row = 0; row < list->count(); ++row)
        shown += !list->isRowHidden(row);
    list->setMaximumHeight(list->sizeHintForRow(0) * shown + 2 * list->frameWidth());
}

std::optional<StudyChoice> StudyControls::choice(QString *problem) const
{
    StudyChoice choice;
    choice.function = functionBox->currentText().trimmed().toStdString();
    choice.derivatives = {};
    for (int d = 1; d <= kMaxDerivative; ++d)
        choice.derivatives.set(d, derivativeBoxes[std::size_t(d) - 1]->isChecked());
    choice.formulas.clear();
    for (const int id : checkedIds(formulaList))
        choice.formulas.push_back(FormulaId(id));
    for (const QString &typed : stencilField->text().split(QLatin1Char(';')))
        if (!typed.trimmed().isEmpty())
            choice.stencils.push_back(typed.trimmed().toStdString());
    choice.precisions.clear();
    for (const int id : checkedIds(precisionList))
        choice.precisions.push_back(Precision(id));
    choice.relative = relativeBox->isChecked();
    choice.models = modelsBox->isChecked();
    choice.seed = unsigned(seedBox->value());
    const auto x = fieldNumber(xField, m_separator), h = fieldNumber(hField, m_separator);
    const auto from = fieldNumber(hFromField, m_separator);
    const auto to = fieldNumber(hToField, m_separator);
    const auto x0 = fieldNumber(x0Field, m_separator), x1 = fieldNumber(x1Field, m_separator);
    QString first;
    // A bad field is marked and says why in its tooltip; the first reason
    // is the panel's.
    const auto check = [&](QWidget *field, bool good, const QString &why) {
        markField(field, !good);
        field->setToolTip(good ? QString() : why);
        if (!good && first.isEmpty())
            first = why;
    };
    const std::string stencilFault = typedStencilsFault(choice);
    check(stencilField, stencilFault.empty(), QStringLiteral("Stencil ") + qt(stencilFault));
    check(xField, bool(x), QStringLiteral("x must be a number"));
    check(hField, h && *h > 0, QStringLiteral("h (along x) must be a number above 0"));
    check(hFromField, from && *from > 0, QStringLiteral("h from must be a number above 0"));
    check(hToField, to && from && *to > *from,
          QStringLiteral("h to must be a number above h from"));
    bool whole = false;
    const int points = hPointsField->text().trimmed().toInt(&whole);
    const qint64 curves = std::max<qint64>(1, studyCurveCount(choice));
    if (!(whole && points >= 2 && points <= kMaxHPoints))
        check(hPointsField, false,
              QStringLiteral("Number of h must be a whole number from 2 to %1").arg(kMaxHPoints));
    else
        check(hPointsField, curves * points <= kMaxStudyPoints,
              QStringLiteral("Number of h: %1 curves of %2 h are more than %3 points; at most "
                             "%4 h for %1 curves")
                  .arg(curves)
                  .arg(points)
                  .arg(kMaxStudyPoints)
                  .arg(kMaxStudyPoints / curves));
    check(x0Field, bool(x0), QStringLiteral("x0 must be a number"));
    check(x1Field, x1 && x0 && *x1 > *x0, QStringLiteral("x1 must be a number above x0"));
    if (problem)
        *problem = first;
    if (!first.isEmpty())
        return std::nullopt;
    choice.x = *x;
    choice.alongH = *h;
    choice.hFrom = *from;
    choice.hTo = *to;
    choice.hPoints = points;
    choice.x0 = *x0;
    choice.x1 = *x1;
    return choice;
}

void StudyControls::setChoice(const StudyChoice &choice)
{
    const QSignalBlocker function(functionBox), formulas(formulaList), precisions(precisionList),
        relative(relativeBox), models(modelsBox);
    m_acceptedText = qt(choice.function);
    functionBox->setEditText(m_acceptedText);
    for (int d = 1; d <= kMaxDerivative; ++d) {
        QCheckBox *box = derivativeBoxes[std::size_t(d) - 1];
        const QSignalBlocker blocker(box);
        box->setChecked(choice.derivatives.has(d));
    }
    std::vector<int> formulaIds, precisionIds;
    for (const FormulaId id : choice.formulas)
        formulaIds.push_back(int(id));
    for (const Precision id : choice.precisions)
        precisionIds.push_back(int(id));
    checkIds(formulaList, formulaIds);
    checkIds(precisionList, precisionIds);
    QStringList stencils;
    for (const std::string &typed : choice.stencils)
        stencils.push_back(qt(typed));
    stencilField->setText(stencils.join(QStringLiteral("; ")));
    const std::pair<QLineEdit *, double> numbers[] = {
        {xField, choice.x},     {hField, choice.alongH}, {hFromField, choice.hFrom},
        {hToField, choice.hTo}, {x0Field, choice.x0},    {x1Field, choice.x1}};
    for (const auto &[field, value] : numbers)
        field->setText(qt(exactText(value, m_separator)));
    hPointsField->setText(QString::number(choice.hPoints));
    relativeBox->setChecked(choice.relative);
    modelsBox->setChecked(choice.models);
    {
        const QSignalBlocker seed(seedBox);
        seedBox->setValue(choice.seed);
    }
    enableFormulas();
}

void StudyControls::enableFormulas()
{
    const QSignalBlocker blocker(formulaList);
    const auto all = formulas();
    for (int row = 0; row < formulaList->count(); ++row) {
        QListWidgetItem *item = formulaList->item(row);
        const int derivative = all[std::size_t(row)].derivative;
        const bool on = derivativeBoxes[std::size_t(derivative) - 1]->isChecked();
        item->setFlags(on ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
        formulaList->setRowHidden(row, derivative > kAlwaysListed && !on);
    }
    fitListHeight(formulaList);
    formulaList->viewport()->update();
}

void StudyControls::showProblem(const QString &text)
{
    functionProblem->setText(text);
    functionProblem->setVisible(!text.isEmpty());
}

// A paste longer than the longest expression is refused whole: the field
// keeps the text it had, and the message says why.
void StudyControls::takeFunctionText(const QString &text)
{
    if (text.size() <= kMaxExpressionLength) {
        m_acceptedText = text;
        emit functionEdited();
        return;
    }
    {
        const QSignalBlocker blocker(functionBox);
        functionBox->setEditText(m_acceptedText);
    }
    showProblem(QStringLiteral("Not taken: an expression of more than %1 characters (the field "
                               "keeps its text)")
                    .arg(kMaxExpressionLength));
    markField(functionBox, true);
}
