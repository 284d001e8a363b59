#include "views/StudyWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "display/ErrorAgainstHPlot.h"
#include "platform/FloatChecks.h"
#include "platform/NumberText.h"
#include "views/StudyControls.h"
#include "views/StudyFields.h"

namespace {
// A screen reader sees the study as a window as it sees the main window.
QAccessibleInterface *windowInterface(const QString &, QObject *object)
{
    if (auto *window = dynamic_cast<StudyWindow *>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

// Before the first accessibility event, which makes Qt look up and keep
// the widgets' interfaces.
void installWindowInterface()
{
    static const bool installed = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    (void)installed;
}
} // namespace

StudyWindow::StudyWindow(double x, std::optional<double> meshH, double x0, double x1,
                         char separator, QWidget *parent)
    : QWidget(parent, Qt::Window), m_separator(separator), m_meshH(meshH),
      m_typing(new QTimer(this))
{
    installWindowInterface();
    setWindowTitle(QStringLiteral("Error study"));
    setAccessibleName(windowTitle());
    m_typing->setSingleShot(true);
    m_typing->setInterval(kTypingPause);
    connect(m_typing, &QTimer::timeout, this, &StudyWindow::recompute);

    m_controls = new StudyControls(separator, this);
    functionBox = m_controls->functionBox;
    functionProblem = m_controls->functionProblem;
    firstDerivative = m_controls->firstDerivative;
    secondDerivative = m_controls->secondDerivative;
    formulaList = m_controls->formulaList;
    precisionList = m_controls->precisionList;
    xField = m_controls->xField;
    hField = m_controls->hField;
    hFromField = m_controls->hFromField;
    hToField = m_controls->hToField;
    hPointsField = m_controls->hPointsField;
    x0Field = m_controls->x0Field;
    x1Field = m_controls->x1Field;
    relativeBox = m_controls->relativeBox;
    modelsBox = m_controls->modelsBox;
    keepButton = m_controls->keepButton;
    clearKeptButton = m_controls->clearKeptButton;
    connect(functionBox, &QComboBox::editTextChanged, m_typing, qOverload<>(&QTimer::start));
    connect(functionBox, &QComboBox::activated, this, &StudyWindow::recompute);
    for (QCheckBox *box : {firstDerivative, secondDerivative, relativeBox})
        connect(box, &QCheckBox::toggled, this, &StudyWindow::recompute);
    for (QListWidget *list : {formulaList, precisionList})
        connect(list, &QListWidget::itemChanged, this, &StudyWindow::recompute);
    for (QLineEdit *field : {xField, hField, hFromField, hToField, hPointsField, x0Field, x1Field})
        connect(field, &QLineEdit::editingFinished, this, &StudyWindow::recompute);
    connect(modelsBox, &QCheckBox::toggled, this, &StudyWindow::redraw);
    connect(keepButton, &QPushButton::clicked, this, &StudyWindow::keep);
    connect(clearKeptButton, &QPushButton::clicked, this, &StudyWindow::clearKept);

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
    layout->addWidget(m_controls);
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
    return m_controls->choice();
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
