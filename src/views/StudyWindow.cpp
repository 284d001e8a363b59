#include "views/StudyWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "display/ErrorAgainstHPlot.h"
#include "display/PaneFiles.h"
#include "display/StudyFigureSvg.h"
#include "platform/Exceptions.h"
#include "platform/FloatChecks.h"
#include "platform/LocalPath.h"
#include "platform/NumberText.h"
#include "platform/PlainFolder.h"
#include "platform/TextFile.h"
#include "platform/WriteError.h"
#include "widgets/ErrorBox.h"

namespace {
const QString kPngFilter = QStringLiteral("PNG image (*.png)");
const QString kPng2Filter = QStringLiteral("PNG image at double size (*.png)");
const QString kSvgFilter = QStringLiteral("SVG image (*.svg)");
const QString kCsvFilter = QStringLiteral("CSV data (*.csv)");

// A screen reader sees each plot as an image (a graphic), the study as a
// window as it sees the main window.
QAccessibleInterface *plotInterface(const QString &, QObject *object)
{
    if (auto *plot = dynamic_cast<StudyPlot *>(object))
        return new QAccessibleWidget(plot, QAccessible::Graphic);
    if (auto *window = dynamic_cast<StudyWindow *>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

QString qt(const std::string &text)
{
    return QString::fromStdString(text);
}

bool endsWith(const QString &name, const char *ending)
{
    return QFileInfo(name).suffix().compare(QLatin1String(ending), Qt::CaseInsensitive) == 0;
}

std::optional<double> fieldNumber(const QLineEdit *field, char separator)
{
    try {
        const double value =
            storeDouble(StrToFloat(field->text().trimmed().toStdString(), separator));
        if (std::isfinite(value))
            return value;
    } catch (const Exception &) {
    }
    return std::nullopt;
}

// Marks a field whose text is no usable number, in place.
void markField(QWidget *field, bool bad)
{
    field->setStyleSheet(bad ? QStringLiteral("background: #ffd8d8") : QString());
}

QListWidgetItem *checkItem(QListWidget *list, const QString &text, int id, bool on)
{
    auto *item = new QListWidgetItem(text, list);
    item->setData(Qt::UserRole, id);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

std::vector<int> checkedIds(const QListWidget *list)
{
    std::vector<int> ids;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->checkState() == Qt::Checked)
            ids.push_back(list->item(row)->data(Qt::UserRole).toInt());
    return ids;
}
} // namespace

namespace {
// Before the first accessibility event, which makes Qt look up and keep
// the widgets' interfaces.
void installPlotInterface()
{
    static const bool installed = [] {
        QAccessible::installFactory(plotInterface);
        return true;
    }();
    (void)installed;
}
} // namespace

StudyPlot::StudyPlot(QWidget *parent) : QWidget(parent), m_menu(new QMenu(this))
{
    installPlotInterface();
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(420, 220);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    m_menu->addAction(QStringLiteral("&Copy Image"), this, &StudyPlot::copyImage);
    m_menu->addAction(QStringLiteral("&Save Image As\u2026"), this, [this] { saveAs(false); });
    m_menu->addAction(QStringLiteral("Save &Data As CSV\u2026"), this, [this] { saveAs(true); });
}

void StudyPlot::setFigure(Figure figure)
{
    m_figure = std::move(figure);
    m_index = std::min(m_index, pointCount() - 1);
    const QString name = qt(m_figure.title);
    const QString description = qt(studyDescription(m_figure, m_figure.separator));
    if (accessibleName() != name)
        setAccessibleName(name);
    if (accessibleDescription() != description)
        setAccessibleDescription(description);
    m_menu->setAccessibleName(QStringLiteral("Context menu of ") + name);
    update();
}

int StudyPlot::pointCount() const
{
    for (const FigureCurve &curve : m_figure.curves)
        if (!curve.style.model && !curve.style.faded)
            return int(curve.points.size());
    return 0;
}

std::optional<double> StudyPlot::valueAt(QPointF place) const
{
    const QRectF area = figurePlotArea(m_figure, QSizeF(size()));
    if (place.y() < area.top() || place.y() > area.bottom())
        return std::nullopt;
    return figureValueAt(m_figure, QSizeF(size()), place.x());
}

void StudyPlot::setReadoutIndex(int index)
{
    index = std::clamp(index, -1, pointCount() - 1);
    if (index == m_index)
        return;
    m_index = index;
    update();
    emit readoutMoved(index);
}

QImage StudyPlot::image(qreal ratio) const
{
    return studyImage(m_figure, size(), ratio);
}

bool StudyPlot::save(const QString &fileName, qreal ratio) const
{
    return writeFile(fileName, ratio) == 0;
}

// Through the program's file writer, which never leaves a half-written file
// in place of an old one; 0 or the I/O error code.
int StudyPlot::writeFile(const QString &fileName, qreal ratio) const
{
    std::string bytes;
    if (endsWith(fileName, "svg"))
        bytes = figureSvg(m_figure, size());
    else if (endsWith(fileName, "csv"))
        bytes = studyCsv(m_figure);
    else
        bytes = pngBytes(image(ratio));
    return replaceFileContents(localPath(fileName), bytes);
}

void StudyPlot::copyImage() const
{
    QApplication::clipboard()->setImage(image(devicePixelRatioF()));
}

// PNG at 1x or 2x, or SVG; or the data as CSV. A name typed without an
// ending takes the chosen type's. The dialog starts from the name saved last,
// in its folder unless the write there failed or the folder is no plain one
// (then in the folder of the last file written, then in the home folder).
void StudyPlot::saveAs(bool data)
{
    QFileDialog dialog(this,
                       data ? QStringLiteral("Save Data As CSV") : QStringLiteral("Save Image As"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(data ? QStringList{kCsvFilter}
                               : QStringList{kPngFilter, kPng2Filter, kSvgFilter});
    const QFileInfo last(m_lastName);
    dialog.setDirectory(
        startFolder({m_lastName.isEmpty() || m_lastWriteFailed ? QString() : last.absolutePath(),
                     m_goodFolder}));
    if (!m_lastName.isEmpty())
        dialog.selectFile(last.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString filter = dialog.selectedNameFilter();
    QString name = dialog.selectedFiles().constFirst();
    if (QFileInfo(name).suffix().isEmpty())
        name += data                   ? QStringLiteral(".csv")
                : filter == kSvgFilter ? QStringLiteral(".svg")
                                       : QStringLiteral(".png");
    m_lastName = name;
    const qreal ratio = filter == kPng2Filter ? 2 : 1;
    m_lastWriteFailed = true;
    dispatchEvent([&] {
        checkWrite(writeFile(name, ratio), name.toStdString());
        m_lastWriteFailed = false;
        m_goodFolder = QFileInfo(name).absolutePath();
    });
}

void StudyPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFigure(painter, m_figure, QSizeF(size()));
    if (m_index < 0)
        return;
    for (const FigureCurve &curve : m_figure.curves) {
        if (curve.style.model || curve.style.faded)
            continue;
        const QRectF area = figurePlotArea(m_figure, QSizeF(size()));
        const double across = curve.points[m_index].h;
        const qreal x = figurePlace(m_figure, QSizeF(size()), across, 1).x();
        painter.setPen(QPen(QColor(90, 90, 90), 1, hasFocus() ? Qt::SolidLine : Qt::DotLine));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        break;
    }
}

void StudyPlot::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (const std::optional<double> value = valueAt(event->position()))
        emit clicked(*value);
}

void StudyPlot::mouseMoveEvent(QMouseEvent *event)
{
    if (const std::optional<double> value = valueAt(event->position()))
        setReadoutIndex(nearestPointIndex(m_figure, *value));
}

// Left and right move the read-out a point, Page Up and Down ten, Home
// and End to the ends; Enter chooses the point as a click would.
void StudyPlot::keyPressEvent(QKeyEvent *event)
{
    const int last = pointCount() - 1;
    const int from = m_index < 0 ? 0 : m_index;
    switch (event->key()) {
    case Qt::Key_Left:
        setReadoutIndex(std::max(0, from - 1));
        return;
    case Qt::Key_Right:
        setReadoutIndex(m_index < 0 ? 0 : std::min(last, from + 1));
        return;
    case Qt::Key_PageDown:
        setReadoutIndex(std::max(0, from - 10));
        return;
    case Qt::Key_PageUp:
        setReadoutIndex(std::min(last, from + 10));
        return;
    case Qt::Key_Home:
        setReadoutIndex(0);
        return;
    case Qt::Key_End:
        setReadoutIndex(last);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        for (const FigureCurve &curve : m_figure.curves)
            if (!curve.style.model && !curve.style.faded && m_index >= 0) {
                emit clicked(curve.points[m_index].h);
                return;
            }
        return;
    default:
        break;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        m_menu->popup(mapToGlobal(rect().center()));
        return;
    }
    QWidget::keyPressEvent(event);
}

void StudyPlot::contextMenuEvent(QContextMenuEvent *event)
{
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().center())
                                                                     : event->globalPos();
    m_menu->popup(at);
}

StudyWindow::StudyWindow(double x, std::optional<double> meshH, double x0, double x1,
                         char separator, QWidget *parent)
    : QWidget(parent, Qt::Window), m_separator(separator), m_meshH(meshH),
      m_typing(new QTimer(this))
{
    installPlotInterface();
    setWindowTitle(QStringLiteral("Error study"));
    setAccessibleName(windowTitle());
    m_typing->setSingleShot(true);
    m_typing->setInterval(kTypingPause);
    connect(m_typing, &QTimer::timeout, this, &StudyWindow::recompute);

    hPlot = new StudyPlot(this);
    xPlot = new StudyPlot(this);
    readout = new QLabel(this);
    readout->setAccessibleName(QStringLiteral("Read-out"));
    readout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *plots = new QSplitter(Qt::Vertical, this);
    plots->addWidget(hPlot);
    plots->addWidget(xPlot);
    plots->addWidget(buildSelectorSection());
    plots->setStretchFactor(0, 3);
    plots->setStretchFactor(1, 2);
    plots->setStretchFactor(2, 3);

    auto *right = new QVBoxLayout;
    right->addWidget(plots, 1);
    right->addWidget(readout);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(buildControls());
    layout->addLayout(right, 1);
    // Tab walks the panel's controls first, then the plots, then the
    // selectors' controls and table.
    setTabOrder(clearKeptButton, hPlot);
    setTabOrder(hPlot, xPlot);
    setTabOrder(xPlot, selectorPlot);
    setTabOrder(selectorPlot, selectorList);
    setTabOrder(selectorList, selectorIntervalsField);
    setTabOrder(selectorIntervalsField, selectorTable);

    hField->setText(qt(FloatToStr(meshH.value_or(1E-3), separator)));

    connect(hPlot, &StudyPlot::clicked, this, [this](double h) {
        const std::string text = meshTextFor(h, m_separator);
        hField->setText(qt(text));
        m_meshH = storeDouble(StrToFloat(text, m_separator));
        recompute();
        emit meshChosen(*m_meshH);
    });
    // A click in a plot along x sets x to the nearest point's.
    for (StudyPlot *plot : {xPlot, selectorPlot})
        connect(plot, &StudyPlot::clicked, this, [this, plot](double value) {
            const int index = nearestPointIndex(plot->figure(), value);
            if (index < 0)
                return;
            for (const FigureCurve &curve : plot->figure().curves)
                if (!curve.style.faded) {
                    xField->setText(qt(FloatToStr(curve.points[index].h, m_separator)));
                    break;
                }
            recompute();
        });
    for (StudyPlot *plot : {hPlot, xPlot, selectorPlot})
        connect(plot, &StudyPlot::readoutMoved, this,
                [this, plot](int i) { showReadout(plot, i); });
    // A resize may change a legend's columns, so the plots along x align
    // again.
    xPlot->installEventFilter(this);
    selectorPlot->installEventFilter(this);

    resize(1280, 1060);
    setPlace(x, x0, x1);
}

QWidget *StudyWindow::buildControls()
{
    auto *panel = new QWidget(this);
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
    functionBox->setToolTip(QStringLiteral("A listed function or an expression in x"));
    row(QStringLiteral("&Function:"), functionBox);
    // An editable box is read through its edit field.
    functionBox->lineEdit()->setAccessibleName(functionBox->accessibleName());
    functionProblem = new QLabel(panel);
    functionProblem->setStyleSheet(QStringLiteral("color: #b00000"));
    functionProblem->setWordWrap(true);
    functionProblem->hide();
    form->addRow(functionProblem);
    connect(functionBox, &QComboBox::editTextChanged, m_typing, qOverload<>(&QTimer::start));
    connect(functionBox, &QComboBox::activated, this, &StudyWindow::recompute);

    auto *derivatives = new QWidget(panel);
    auto *derivativeRow = new QHBoxLayout(derivatives);
    derivativeRow->setContentsMargins(0, 0, 0, 0);
    derivatives->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    firstDerivative = new QCheckBox(QStringLiteral("f\u2032 fi&rst"), derivatives);
    secondDerivative = new QCheckBox(QStringLiteral("f\u2033 &second"), derivatives);
    firstDerivative->setAccessibleName(QStringLiteral("First derivative"));
    secondDerivative->setAccessibleName(QStringLiteral("Second derivative"));
    for (QCheckBox *box : {firstDerivative, secondDerivative}) {
        box->setChecked(true);
        derivativeRow->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &StudyWindow::recompute);
    }
    form->addRow(new QLabel(QStringLiteral("Derivative:"), panel), derivatives);

    const StudyChoice defaults;
    formulaList = new QListWidget(panel);
    const auto allFormulas = formulas();
    for (const Formula &formula : allFormulas)
        checkItem(
            formulaList,
            qt((formula.derivative == 1 ? "f\u2032 " : "f\u2033 ") + std::string(formula.name)),
            int(formula.id),
            std::find(defaults.formulas.begin(), defaults.formulas.end(), formula.id) !=
                defaults.formulas.end());
    formulaList->setMaximumHeight(formulaList->sizeHintForRow(0) * int(allFormulas.size()) +
                                  2 * formulaList->frameWidth());
    row(QStringLiteral("F&ormulas:"), formulaList);

    precisionList = new QListWidget(panel);
    for (const PrecisionInfo &precision : precisions())
        checkItem(precisionList, qt(std::string(precision.caption)), int(precision.id),
                  precision.id == Precision::X87);
    precisionList->setMaximumHeight(precisionList->sizeHintForRow(0) * int(precisions().size()) +
                                    2 * precisionList->frameWidth());
    row(QStringLiteral("&Precisions:"), precisionList);
    for (QListWidget *list : {formulaList, precisionList})
        connect(list, &QListWidget::itemChanged, this, &StudyWindow::recompute);

    xField = new QLineEdit(panel);
    row(QStringLiteral("&x:"), xField);
    hField = new QLineEdit(panel);
    row(QStringLiteral("&h (along x):"), hField);
    hFromField = new QLineEdit(qt(FloatToStr(defaults.hFrom, m_separator)), panel);
    row(QStringLiteral("h fro&m:"), hFromField);
    hToField = new QLineEdit(qt(FloatToStr(defaults.hTo, m_separator)), panel);
    row(QStringLiteral("h &to:"), hToField);
    hPointsField = new QLineEdit(QString::number(defaults.hPoints), panel);
    row(QStringLiteral("&Number of h:"), hPointsField);
    x0Field = new QLineEdit(panel);
    row(QStringLiteral("x&0:"), x0Field);
    x1Field = new QLineEdit(panel);
    row(QStringLiteral("x&1 (along x):"), x1Field);
    for (QLineEdit *field : {xField, hField, hFromField, hToField, hPointsField, x0Field, x1Field})
        connect(field, &QLineEdit::editingFinished, this, &StudyWindow::recompute);

    relativeBox = new QCheckBox(QStringLiteral("R&elative error"), panel);
    modelsBox = new QCheckBox(QStringLiteral("Mo&dels"), panel);
    modelsBox->setChecked(true);
    form->addRow(relativeBox);
    form->addRow(modelsBox);
    connect(relativeBox, &QCheckBox::toggled, this, &StudyWindow::recompute);
    connect(modelsBox, &QCheckBox::toggled, this, &StudyWindow::redraw);

    keepButton = new QPushButton(QStringLiteral("&Keep"), panel);
    clearKeptButton = new QPushButton(QStringLiteral("&Clear kept"), panel);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(keepButton);
    buttons->addWidget(clearKeptButton);
    form->addRow(buttons);
    connect(keepButton, &QPushButton::clicked, this, &StudyWindow::keep);
    connect(clearKeptButton, &QPushButton::clicked, this, &StudyWindow::clearKept);
    panel->setMaximumWidth(300);
    return panel;
}

QWidget *StudyWindow::buildSelectorSection()
{
    auto *section = new QWidget(this);
    selectorPlot = new StudyPlot(section);
    // Tall enough for the legend's single column.
    selectorPlot->setMinimumHeight(280);

    selectorList = new QListWidget(section);
    const auto all = stepSelectors();
    for (std::size_t row = 0; row < all.size(); ++row)
        checkItem(selectorList, qt(std::string(all[row].caption)), int(row), true);
    selectorList->setMaximumHeight(selectorList->sizeHintForRow(0) * int(all.size()) +
                                   2 * selectorList->frameWidth());
    selectorList->setAccessibleName(QStringLiteral("Selectors"));
    connect(selectorList, &QListWidget::itemChanged, this, &StudyWindow::recomputeSelectors);
    selectorIntervalsField = new QLineEdit(QString::number(kSelectorIntervals), section);
    selectorIntervalsField->setAccessibleName(QStringLiteral("Intervals along x"));
    selectorIntervalsField->setToolTip(
        QStringLiteral("Grid intervals N over [x0, x1]: the selectors are judged at N + 1 points"));
    connect(selectorIntervalsField, &QLineEdit::editingFinished, this,
            &StudyWindow::recomputeSelectors);

    selectorTable = new QTableWidget(0, kSelectorColumns, section);
    selectorTable->setAccessibleName(QStringLiteral("Selectors judged along x"));
    QStringList header;
    for (const std::string &title : selectorTableHeader())
        header << qt(title);
    selectorTable->setHorizontalHeaderLabels(header);
    selectorTable->verticalHeader()->hide();
    selectorTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    selectorTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The figures' columns as wide as their texts; the names take the rest.
    selectorTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    selectorTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Room for every selector's row without a scroll bar.
    selectorTable->setFixedHeight(selectorTable->horizontalHeader()->sizeHint().height() +
                                  selectorTable->verticalHeader()->defaultSectionSize() *
                                      int(all.size()) +
                                  2 * selectorTable->frameWidth());
    auto *copy = new QAction(QStringLiteral("&Copy"), selectorTable);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &StudyWindow::copySelectorTable);
    selectorTable->addAction(copy);
    selectorTable->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *choose = new QGridLayout;
    const auto caption = [&](const QString &text, QWidget *buddy) {
        auto *label = new QLabel(text, section);
        label->setBuddy(buddy);
        return label;
    };
    choose->addWidget(caption(QStringLiteral("Se&lectors:"), selectorList), 0, 0, 1, 2);
    choose->addWidget(selectorList, 1, 0, 1, 2);
    choose->addWidget(caption(QStringLiteral("N alon&g x:"), selectorIntervalsField), 2, 0);
    choose->addWidget(selectorIntervalsField, 2, 1);
    // The caption right above its list, the N field under it; spare height
    // goes below them.
    choose->setRowStretch(3, 1);
    auto *below = new QHBoxLayout;
    below->addLayout(choose);
    below->addWidget(selectorTable, 1);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(selectorPlot, 1);
    layout->addLayout(below);
    return section;
}

std::optional<StudyChoice> StudyWindow::choice() const
{
    StudyChoice choice;
    choice.function = functionBox->currentText().trimmed().toStdString();
    choice.firstDerivative = firstDerivative->isChecked();
    choice.secondDerivative = secondDerivative->isChecked();
    choice.formulas.clear();
    for (const int id : checkedIds(formulaList))
        choice.formulas.push_back(FormulaId(id));
    choice.precisions.clear();
    for (const int id : checkedIds(precisionList))
        choice.precisions.push_back(Precision(id));
    choice.relative = relativeBox->isChecked();
    choice.models = modelsBox->isChecked();
    const auto x = fieldNumber(xField, m_separator), h = fieldNumber(hField, m_separator);
    const auto from = fieldNumber(hFromField, m_separator);
    const auto to = fieldNumber(hToField, m_separator);
    const auto x0 = fieldNumber(x0Field, m_separator), x1 = fieldNumber(x1Field, m_separator);
    bool ok = true;
    const auto check = [&](QWidget *field, bool good) {
        markField(field, !good);
        ok = ok && good;
    };
    check(xField, bool(x));
    check(hField, h && *h > 0);
    check(hFromField, from && *from > 0);
    check(hToField, to && from && *to > *from);
    bool whole = false;
    const int points = hPointsField->text().trimmed().toInt(&whole);
    check(hPointsField, whole && points >= 2 && points <= 100000);
    check(x0Field, bool(x0));
    check(x1Field, x1 && x0 && *x1 > *x0);
    if (!ok)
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

void StudyWindow::recompute()
{
    m_typing->stop();
    const std::optional<StudyChoice> chosen = choice();
    if (!chosen)
        return;
    const auto function = TestFunction::parse(chosen->function);
    if (!function) {
        functionProblem->setText(qt(function.error().message));
        functionProblem->show();
        markField(functionBox, true);
        functionBox->setAccessibleDescription(functionProblem->text());
        return;
    }
    functionProblem->hide();
    markField(functionBox, false);
    functionBox->setAccessibleDescription(QString());
    m_curves = computeStudy(*function, *chosen);
    redraw();
    recomputeSelectors();
}

// The first computed curve's experiment judged along [x0, x1] by the
// ticked selectors; the same inputs as last time keep the last study.
void StudyWindow::recomputeSelectors()
{
    bool whole = false;
    const int n = selectorIntervalsField->text().trimmed().toInt(&whole);
    const bool good = whole && n >= 1 && n <= 100000;
    markField(selectorIntervalsField, !good);
    if (!good)
        return;
    std::vector<const StepSelector *> chosen;
    const auto all = stepSelectors();
    for (const int row : checkedIds(selectorList))
        chosen.push_back(&all[std::size_t(row)]);
    const StudyChoice &study = m_curves.choice;
    const bool any = !m_curves.chosen.experiments.empty();
    const std::string name = any ? m_curves.chosen.names.front() : "no formula chosen";
    std::string inputs = m_curves.caption + '\n' + name + '\n' + std::to_string(study.relative) +
                         '\n' + FloatToStr(study.x0, '.') + '\n' + FloatToStr(study.x1, '.') +
                         '\n' + std::to_string(n);
    for (const StepSelector *selector : chosen)
        inputs.append(1, '\n').append(selector->name);
    if (inputs == m_selectorInputs)
        return;
    m_selectorInputs = inputs;
    if (any)
        m_selectors = computeSelectorCurves(m_curves.chosen.experiments.front(), m_curves.caption,
                                            name, study.x0, study.x1, n, chosen);
    else
        m_selectors = {m_curves.caption, name, {}, {}, {}};
    showSelectors();
}

void StudyWindow::showSelectors()
{
    selectorPlot->setFigure(selectorFigure(m_selectors, m_separator));
    const auto rows = selectorTableRows(m_selectors, m_separator);
    selectorTable->clearContents();
    selectorTable->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < kSelectorColumns; ++c) {
            auto *item = new QTableWidgetItem(qt(rows[std::size_t(r)][std::size_t(c)]));
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            selectorTable->setItem(r, c, item);
        }
        // The selector's colour in the plot, as its legend's sample.
        QPixmap sample(16, 4);
        sample.fill(selectorColour(m_selectors.selectors[std::size_t(r)]->id));
        selectorTable->item(r, 0)->setIcon(QIcon(sample));
    }
    alignAlongX();
    if (selectorPlot->hasFocus())
        showReadout(selectorPlot, selectorPlot->readoutIndex());
}

// The plots along x and the selectors' plot, both over [x0, x1], share
// their plot area's edges: each legend takes the wider one's width.
void StudyWindow::alignAlongX()
{
    const qreal width =
        std::max(figureLegendWidth(xPlot->figure(), QSizeF(xPlot->size())),
                 figureLegendWidth(selectorPlot->figure(), QSizeF(selectorPlot->size())));
    for (StudyPlot *plot : {xPlot, selectorPlot})
        if (plot->figure().legendWidth != width) {
            Figure figure = plot->figure();
            figure.legendWidth = width;
            plot->setFigure(std::move(figure));
        }
}

bool StudyWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && (watched == xPlot || watched == selectorPlot))
        alignAlongX();
    return QWidget::eventFilter(watched, event);
}

// The selected rows (every row when none is selected) with the header, a
// tab between cells and a line per row, as a spreadsheet takes them.
void StudyWindow::copySelectorTable() const
{
    std::vector<bool> selected(std::size_t(selectorTable->rowCount()), false);
    bool any = false;
    for (const QTableWidgetItem *item : selectorTable->selectedItems()) {
        selected[std::size_t(item->row())] = true;
        any = true;
    }
    QStringList lines;
    QStringList cells;
    for (int c = 0; c < kSelectorColumns; ++c)
        cells << selectorTable->horizontalHeaderItem(c)->text();
    lines << cells.join(QLatin1Char('\t'));
    for (int r = 0; r < selectorTable->rowCount(); ++r) {
        if (any && !selected[std::size_t(r)])
            continue;
        cells.clear();
        for (int c = 0; c < kSelectorColumns; ++c)
            cells << selectorTable->item(r, c)->text();
        lines << cells.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void StudyWindow::redraw()
{
    m_curves.choice.models = modelsBox->isChecked();
    hPlot->setFigure(studyHFigure(m_curves, m_kept, m_curves.choice.alongH, m_separator));
    xPlot->setFigure(studyXFigure(m_curves, m_kept, m_separator));
    alignAlongX();
    // The read-out names the present curves.
    const StudyPlot *shown = xPlot->hasFocus() ? xPlot : hPlot;
    if (selectorPlot->hasFocus())
        return;
    showReadout(shown, shown->readoutIndex());
}

void StudyWindow::keep()
{
    if (int(m_kept.size()) == kMaxKept)
        m_kept.erase(m_kept.begin());
    m_kept.push_back({m_curves});
    redraw();
}

void StudyWindow::clearKept()
{
    m_kept.clear();
    redraw();
}

void StudyWindow::setX(double x)
{
    xField->setText(qt(FloatToStr(x, m_separator)));
    recompute();
}

void StudyWindow::setMeshH(std::optional<double> h)
{
    if (h == m_meshH)
        return;
    m_meshH = h;
    if (h)
        hField->setText(qt(FloatToStr(*h, m_separator)));
    recompute();
}

void StudyWindow::setPlace(double x, double x0, double x1)
{
    if (!(x1 > x0)) {
        x0 = x - 1;
        x1 = x + 1;
    }
    xField->setText(qt(FloatToStr(x, m_separator)));
    x0Field->setText(qt(FloatToStr(x0, m_separator)));
    x1Field->setText(qt(FloatToStr(x1, m_separator)));
    recompute();
}

void StudyWindow::showReadout(const StudyPlot *plot, int index)
{
    readout->setText(qt(studyReadout(plot->figure(), index, m_separator)));
}

void StudyWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString errorAgainstHActionText(double x, char separator)
{
    return QStringLiteral("Error Against &h at x = ") + qt(FloatToStr(x, separator));
}
