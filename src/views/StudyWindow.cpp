#include "views/StudyWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "display/MeshText.h"
#include "display/StudyFigures.h"
#include "display/StudyJob.h"
#include "experiments/Lessons.h"
#include "platform/FloatChecks.h"
#include "platform/NumberText.h"
#include "views/AccessibleRole.h"
#include "views/NoiseSweepDialog.h"
#include "views/OrderSweepDialog.h"
#include "views/RichardsonDialog.h"
#include "views/StudyControls.h"
#include "views/StudyFields.h"
#include "widgets/ElidedLabel.h"

namespace {
// The caption's room above the plots: as high as the wrapped caption, up to
// its maximum height (four lines, set with the font), and down to one line
// when the window is low; what does not fit scrolls. The plots take the
// rest, so the window's least size grows by one line at most.
class CaptionArea : public QScrollArea
{
  public:
    CaptionArea(QLabel *label, QWidget *parent) : QScrollArea(parent), m_label(label)
    {
        setWidget(label);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }

    QSize sizeHint() const override
    {
        const int wanted = m_label->heightForWidth(viewport()->width()) + 2 * frameWidth();
        return {QScrollArea::sizeHint().width(), std::min(wanted, maximumHeight())};
    }

    QSize minimumSizeHint() const override
    {
        return {0, std::min(fontMetrics().lineSpacing() + 2 * frameWidth(), sizeHint().height())};
    }

  protected:
    // The wrapped caption's height follows the width.
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        if (event->size().width() != event->oldSize().width())
            updateGeometry();
    }

  private:
    QLabel *m_label;
};
} // namespace

bool StudyWindow::s_background = true;
const QString StudyWindow::kSelectorIntervalsTip =
    QStringLiteral("Grid intervals N over [x0, x1]: the selectors are judged at N + 1 points");

StudyWindow::StudyWindow(double x, std::optional<double> meshH, double x0, double x1,
                         char separator, QWidget *parent)
    : QWidget(parent, Qt::Window), m_separator(separator), m_meshH(meshH),
      m_typing(new QTimer(this)), m_progress(new QTimer(this)), m_pool(new QThreadPool(this))
{
    installAccessibleRole<StudyWindow, QAccessible::Window>();
    setWindowTitle(QStringLiteral("Error study"));
    setAccessibleName(windowTitle());
    m_typing->setSingleShot(true);
    m_typing->setInterval(kTypingPause);
    connect(m_typing, &QTimer::timeout, this, &StudyWindow::recompute);
    // One computation at a time; its curves share the cores among them.
    m_pool->setMaxThreadCount(1);
    m_progress->setSingleShot(true);
    m_progress->setInterval(kProgressDelay);
    connect(m_progress, &QTimer::timeout, this, [this] {
        for (StudyPlot *plot : {hPlot, xPlot, selectorPlot})
            plot->setBusy(true);
    });

    m_controls = new StudyControls(separator, this);
    functionBox = m_controls->functionBox;
    functionProblem = m_controls->functionProblem;
    derivativeBoxes = m_controls->derivativeBoxes;
    firstDerivative = m_controls->firstDerivative;
    secondDerivative = m_controls->secondDerivative;
    formulaList = m_controls->formulaList;
    precisionList = m_controls->precisionList;
    stencilField = m_controls->stencilField;
    xField = m_controls->xField;
    hField = m_controls->hField;
    hFromField = m_controls->hFromField;
    hToField = m_controls->hToField;
    hPointsField = m_controls->hPointsField;
    x0Field = m_controls->x0Field;
    x1Field = m_controls->x1Field;
    relativeBox = m_controls->relativeBox;
    modelsBox = m_controls->modelsBox;
    seedBox = m_controls->seedBox;
    keepButton = m_controls->keepButton;
    clearKeptButton = m_controls->clearKeptButton;
    connect(m_controls, &StudyControls::functionEdited, m_typing, qOverload<>(&QTimer::start));
    connect(functionBox, &QComboBox::activated, this, &StudyWindow::recompute);
    for (QCheckBox *box : derivativeBoxes)
        connect(box, &QCheckBox::toggled, this, &StudyWindow::recompute);
    connect(relativeBox, &QCheckBox::toggled, this, &StudyWindow::recompute);
    for (QListWidget *list : {formulaList, precisionList})
        connect(list, &QListWidget::itemChanged, this, &StudyWindow::recompute);
    for (QLineEdit *field :
         {stencilField, xField, hField, hFromField, hToField, hPointsField, x0Field, x1Field})
        connect(field, &QLineEdit::editingFinished, this, &StudyWindow::recompute);
    connect(modelsBox, &QCheckBox::toggled, this, &StudyWindow::redraw);
    connect(seedBox, &QDoubleSpinBox::valueChanged, this, &StudyWindow::recompute);
    connect(keepButton, &QPushButton::clicked, this, &StudyWindow::keep);
    connect(clearKeptButton, &QPushButton::clicked, this, &StudyWindow::clearKept);

    hPlot = new StudyPlot(this);
    xPlot = new StudyPlot(this);
    // The read-out never widens the window: a long one is cut with an
    // ellipsis, whole in its tooltip.
    readout = new ElidedLabel(this);
    readout->setAccessibleName(QStringLiteral("Read-out"));
    auto *plots = new QSplitter(Qt::Vertical, this);
    plots->addWidget(hPlot);
    plots->addWidget(xPlot);
    plots->addWidget(buildSelectorSection());
    plots->setStretchFactor(0, 3);
    plots->setStretchFactor(1, 2);
    plots->setStretchFactor(2, 3);

    // The plots shown: all three, or one at a time on a small screen.
    plotChooser = new QComboBox(this);
    for (const QString &name :
         {QStringLiteral("All three plots"), QStringLiteral("Error against h"),
          QStringLiteral("Error along x"), QStringLiteral("Chosen h along x")})
        plotChooser->addItem(name);
    plotChooser->setAccessibleName(QStringLiteral("Plots shown"));
    connect(plotChooser, &QComboBox::currentIndexChanged, this, [plots](int chosen) {
        for (int k = 0; k < plots->count(); ++k)
            plots->widget(k)->setVisible(chosen == 0 || chosen == k + 1);
    });
    auto *show = new QLabel(QStringLiteral("Sho&w:"), this);
    show->setBuddy(plotChooser);
    auto *top = new QHBoxLayout;
    top->addWidget(show);
    top->addWidget(plotChooser);
    top->addStretch(1);

    // The caption takes the room above the plots when there is one; the
    // controls stay where they are.
    captionLabel = new QLabel(this);
    captionLabel->setTextFormat(Qt::PlainText);
    captionLabel->setWordWrap(true);
    captionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    captionLabel->setAccessibleName(QStringLiteral("Caption"));
    m_captionArea = new CaptionArea(captionLabel, this);
    m_captionArea->hide();

    auto *right = new QVBoxLayout;
    right->addLayout(top);
    right->addWidget(m_captionArea);
    right->addWidget(plots, 1);
    right->addWidget(readout);
    // The panel scrolls when the window is too low for it.
    auto *panel = new QScrollArea(this);
    panel->setWidget(m_controls);
    panel->setWidgetResizable(true);
    panel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panel->setFrameShape(QFrame::NoFrame);
    m_panel = panel;
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(right, 1);
    buildMenus();
    layout->setMenuBar(menuBar);
    // Tab walks the panel's controls first, then the plots, then the
    // selectors' controls and table.
    setTabOrder(clearKeptButton, hPlot);
    setTabOrder(hPlot, xPlot);
    setTabOrder(xPlot, selectorPlot);
    setTabOrder(selectorPlot, selectorList);
    setTabOrder(selectorList, noiseFormsBox);
    setTabOrder(noiseFormsBox, selectorIntervalsField);
    setTabOrder(selectorIntervalsField, selectorTable);
    setTabOrder(selectorTable, plotChooser);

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
                    xField->setText(qt(FloatToStr(curve.points[index].at, m_separator)));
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

    // Tall enough for every plot and the whole panel; within the screen on
    // one of at least kFitSize (a 1024 x 768 projector's room), where the
    // window's minimum size fits.
    QSize size(1280, 1060);
    if (const QScreen *room = screen()) {
        const QSize available = room->availableGeometry().size();
        if (available.width() >= kFitSize.width() && available.height() >= kFitSize.height())
            size = size.boundedTo(available);
    }
    resize(size);
    m_baseFont = font();
    m_scale = boundedScale(QSettings().value(QLatin1String(kScaleKey), 1.0).toDouble());
    applyScale();
    setPlace(x, x0, x1);
}

// Study: Open Study…, Save Study…, Export Figure…, Copy as Command,
// Richardson Table…, Best h Against Noise…, Best Error Against Points…,
// Close; View: the
// presentation size; Lessons: the ready-made studies, by title. The
// shortcuts work wherever the focus is in the window, a plot or a list
// included. Study's access key is U: Alt+S is f″ second's.
void StudyWindow::buildMenus()
{
    menuBar = new QMenuBar(this);
    studyMenu = menuBar->addMenu(QStringLiteral("St&udy"));
    openStudyAction =
        studyMenu->addAction(QStringLiteral("&Open Study\u2026"), this, &StudyWindow::openStudy);
    openStudyAction->setShortcut(QKeySequence::Open);
    saveStudyAction =
        studyMenu->addAction(QStringLiteral("&Save Study\u2026"), this, &StudyWindow::saveStudy);
    saveStudyAction->setShortcut(QKeySequence::Save);
    studyMenu->addSeparator();
    exportAction = studyMenu->addAction(QStringLiteral("&Export Figure\u2026"), this,
                                        [this] { exportedPlot()->exportFigure(); });
    copyCommandAction =
        studyMenu->addAction(QStringLiteral("Copy as Co&mmand"), this, &StudyWindow::copyCommand);
    richardsonAction = studyMenu->addAction(QStringLiteral("&Richardson Table\u2026"), this,
                                            &StudyWindow::showRichardson);
    noiseSweepAction = studyMenu->addAction(QStringLiteral("Best h &Against Noise\u2026"), this,
                                            &StudyWindow::showNoiseSweep);
    orderSweepAction = studyMenu->addAction(QStringLiteral("Best Error Against &Points\u2026"),
                                            this, &StudyWindow::showOrderSweep);
    studyMenu->addSeparator();
    closeAction = studyMenu->addAction(QStringLiteral("&Close"), this, &QWidget::close);
    closeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    viewMenu = menuBar->addMenu(QStringLiteral("&View"));
    zoomInAction = viewMenu->addAction(QStringLiteral("Zoom &In"), this, &StudyWindow::zoomIn);
    // Ctrl+= as well: the key of + without Shift on many keyboards.
    zoomInAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    zoomOutAction = viewMenu->addAction(QStringLiteral("Zoom &Out"), this, &StudyWindow::zoomOut);
    zoomOutAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    actualSizeAction = viewMenu->addAction(QStringLiteral("&Actual Size"), this,
                                           [this] { setPresentationScale(1); });
    actualSizeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    lessonsMenu = menuBar->addMenu(QStringLiteral("&Lessons"));
    int number = 0;
    for (const Lesson &lesson : kLessons)
        lessonsMenu->addAction(
            QStringLiteral("&%1 %2").arg(++number).arg(qt(std::string(lesson.title))), this,
            [this, name = qt(std::string(lesson.name))] { openLesson(name); });
}

double StudyWindow::boundedScale(double scale)
{
    const double least = kScaleSteps[0], most = kScaleSteps[std::size(kScaleSteps) - 1];
    return std::isnan(scale) ? least : std::clamp(scale, least, most);
}

void StudyWindow::setPresentationScale(double scale)
{
    scale = boundedScale(scale);
    QSettings().setValue(QLatin1String(kScaleKey), scale);
    if (scale == m_scale)
        return;
    m_scale = scale;
    applyScale();
}

// The next step above the present size (from between two steps, the upper
// one); the largest stays.
void StudyWindow::zoomIn()
{
    const auto next = std::upper_bound(std::begin(kScaleSteps), std::end(kScaleSteps), m_scale);
    if (next != std::end(kScaleSteps))
        setPresentationScale(*next);
}

void StudyWindow::zoomOut()
{
    const auto below = std::lower_bound(std::begin(kScaleSteps), std::end(kScaleSteps), m_scale);
    if (below != std::begin(kScaleSteps))
        setPresentationScale(*std::prev(below));
}

// The controls' font and every plot's texts at the scale; the panel's
// width and the lists' heights follow the font, the plots along x align
// their legends again.
void StudyWindow::applyScale()
{
    QFont scaled = m_baseFont;
    if (m_baseFont.pointSizeF() > 0)
        scaled.setPointSizeF(m_baseFont.pointSizeF() * m_scale);
    else
        scaled.setPixelSize(int(std::lround(m_baseFont.pixelSize() * m_scale)));
    setFont(scaled);
    // The panel widens to 150 % at most, so that the plots keep most of a
    // projector's 1024 pixels; its captions and fields share the room.
    m_controls->fitToFont(std::min(m_scale, 1.5));
    m_panel->setFixedWidth(m_controls->maximumWidth() +
                           m_panel->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    for (StudyPlot *plot : {hPlot, xPlot, selectorPlot})
        plot->setTextScale(m_scale);
    // Four lines of the caption at most; a longer one scrolls.
    m_captionArea->setMaximumHeight(4 * QFontMetrics(scaled).lineSpacing() +
                                    2 * m_captionArea->frameWidth());
    alignAlongX();
    zoomInAction->setEnabled(m_scale < kScaleSteps[std::size(kScaleSteps) - 1]);
    zoomOutAction->setEnabled(m_scale > kScaleSteps[0]);
}

StudyPlot *StudyWindow::exportedPlot() const
{
    for (StudyPlot *plot : {hPlot, xPlot, selectorPlot})
        if (plot->hasFocus())
            return plot;
    switch (plotChooser->currentIndex()) {
    case 2:
        return xPlot;
    case 3:
        return selectorPlot;
    default:
        return hPlot;
    }
}

QWidget *StudyWindow::buildSelectorSection()
{
    auto *section = new QWidget(this);
    selectorPlot = new StudyPlot(section);

    selectorList = new QListWidget(section);
    const auto all = stepSelectors();
    for (std::size_t row = 0; row < all.size(); ++row) {
        QListWidgetItem *item =
            checkItem(selectorList, qt(std::string(all[row].caption)), int(row), true);
        // Its paper, and what to expect of it where the row says.
        std::string tip(all[row].paper);
        if (!all[row].note.empty())
            tip.append(tip.empty() ? "" : ". ").append(all[row].note);
        item->setToolTip(qt(tip));
    }
    selectorList->setMaximumHeight(selectorList->sizeHintForRow(0) * int(all.size()) +
                                   2 * selectorList->frameWidth());
    selectorList->setAccessibleName(QStringLiteral("Selectors"));
    connect(selectorList, &QListWidget::itemChanged, this, &StudyWindow::recomputeSelectors);
    noiseFormsBox = new QCheckBox(QStringLiteral("Also b&y noise"), section);
    noiseFormsBox->setToolTip(
        QStringLiteral("Judge each ticked selector that weighs the unit roundoff also with the"
                       " noise measured at x in its place (dashed, \"(noise)\")"));
    connect(noiseFormsBox, &QCheckBox::toggled, this, &StudyWindow::recomputeSelectors);
    selectorIntervalsField = new QLineEdit(QString::number(kSelectorIntervals), section);
    selectorIntervalsField->setAccessibleName(QStringLiteral("Intervals along x"));
    selectorIntervalsField->setToolTip(kSelectorIntervalsTip);
    connect(selectorIntervalsField, &QLineEdit::editingFinished, this,
            &StudyWindow::recomputeSelectors);
    judgeBox = new QComboBox(section);
    judgeBox->setAccessibleName(QStringLiteral("Curve judged"));
    judgeBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    judgeBox->setMinimumContentsLength(12);
    connect(judgeBox, &QComboBox::activated, this, [this](int index) {
        // By its column's name, as study files keep it.
        const std::size_t curve = std::size_t(index - 1);
        m_judged = index <= 0 || curve >= m_curves.chosen.columns.size()
                       ? std::string()
                       : m_curves.chosen.columns[curve];
        recomputeSelectors();
    });

    selectorTable = new QTableWidget(0, kSelectorColumns, section);
    selectorTable->setAccessibleName(QStringLiteral("Selectors judged along x"));
    // The figures' titles in two lines ("Median" over "ratio"), which leaves
    // the selectors' names their room in a narrow window.
    QStringList header;
    for (const std::string &title : selectorTableHeader())
        header << (header.isEmpty() ? qt(title) : qt(title).replace(QLatin1Char(' '), u'\n'));
    selectorTable->setHorizontalHeaderLabels(header);
    const auto tips = selectorTableHeaderTips();
    for (int column = 0; column < kSelectorColumns; ++column)
        selectorTable->horizontalHeaderItem(column)->setToolTip(qt(tips[std::size_t(column)]));
    selectorTable->verticalHeader()->hide();
    selectorTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    selectorTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The figures' columns as wide as their texts; the names take the rest.
    selectorTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    selectorTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The failures' reasons would push the last column out of sight: that
    // column is as wide as a count ("201 of 201") and its reason is cut
    // short, whole in the cell's tooltip.
    selectorTable->horizontalHeader()->setSectionResizeMode(kSelectorFailuresColumn,
                                                            QHeaderView::Interactive);
    // Room for every selector's row without a scroll bar where the window
    // has it; three rows and a scroll bar in a low window.
    const int chrome =
        selectorTable->horizontalHeader()->sizeHint().height() + 2 * selectorTable->frameWidth();
    const int rowHeight = selectorTable->verticalHeader()->defaultSectionSize();
    selectorTable->setMinimumHeight(chrome + 3 * rowHeight);
    selectorTable->setMaximumHeight(chrome +
                                    rowHeight * int(all.size() + noiseAwareSelectors().size()));
    selectorList->setMinimumHeight(3 * selectorList->sizeHintForRow(0) +
                                   2 * selectorList->frameWidth());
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
    choose->addWidget(caption(QStringLiteral("S&electors:"), selectorList), 0, 0, 1, 3);
    choose->addWidget(selectorList, 1, 0, 1, 3);
    choose->addWidget(caption(QStringLiteral("N alon&g x:"), selectorIntervalsField), 2, 0);
    choose->addWidget(selectorIntervalsField, 2, 1);
    // The noise switch beside the N field, lower than it: no height added.
    choose->addWidget(noiseFormsBox, 2, 2);
    choose->addWidget(caption(QStringLiteral("&Judge:"), judgeBox), 3, 0);
    choose->addWidget(judgeBox, 3, 1, 1, 2);
    // The caption right above its list, the N field and the judged curve
    // under it; spare height goes below them.
    choose->setRowStretch(4, 1);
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

void StudyWindow::setComputingInBackground(bool on)
{
    s_background = on;
}

void StudyWindow::recompute()
{
    m_typing->stop();
    QString problem;
    const std::optional<StudyChoice> chosen = m_controls->choice(&problem);
    if (!chosen) {
        m_controls->showProblem(problem);
        m_studyProblem = problem;
        showNotice();
        return;
    }
    const auto function = TestFunction::parse(chosen->function);
    if (!function) {
        m_controls->showProblem(qt(function.error().message));
        markField(functionBox, true);
        functionBox->setAccessibleDescription(functionProblem->text());
        m_studyProblem = functionProblem->text();
        showNotice();
        return;
    }
    m_controls->showProblem(QString());
    markField(functionBox, false);
    functionBox->setAccessibleDescription(QString());
    m_studyProblem.clear();
    m_pending.emplace(*function, *chosen);
    start();
}

// The first computed curve's experiment judged along [x0, x1] by the
// ticked selectors; the same inputs as last time keep the last study.
void StudyWindow::recomputeSelectors()
{
    if (selectorIntervals())
        start();
    else
        showNotice();
}

std::optional<int> StudyWindow::selectorIntervals()
{
    bool whole = false;
    const int n = selectorIntervalsField->text().trimmed().toInt(&whole);
    const bool good = whole && n >= 1 && n <= kMaxSelectorIntervals;
    markField(selectorIntervalsField, !good);
    m_selectorProblem = good ? QString()
                             : QStringLiteral("N along x must be a whole number from 1 to %1")
                                   .arg(kMaxSelectorIntervals);
    selectorIntervalsField->setToolTip(good ? kSelectorIntervalsTip : m_selectorProblem);
    if (!good)
        return std::nullopt;
    return n;
}

// Cancels the computation in progress and starts one of the newest
// request: the pending study (if any) and the selectors. Its result is
// shown only if no newer one was asked for meanwhile.
void StudyWindow::start()
{
    const std::optional<int> n = selectorIntervals();
    StudyJob job;
    if (m_pending) {
        job.function = m_pending->first;
        job.choice = m_pending->second;
    } else {
        job.curves = m_curves;
    }
    const auto all = stepSelectors();
    for (const int row : checkedIds(selectorList))
        job.selectors.push_back(&all[std::size_t(row)]);
    if (noiseFormsBox->isChecked())
        addNoiseForms(job.selectors);
    // A bad N keeps the selectors' last study.
    job.judge = bool(n);
    job.selectorIntervals = n.value_or(0);
    job.judged = m_judged;
    job.selectorInputs = m_selectorInputs;
    job.threads = unsigned(std::max(1, QThread::idealThreadCount()));
    if (m_cancel)
        m_cancel->store(true);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    const quint64 generation = ++m_generation;
    if (!s_background) {
        showResult(generation, runJob(job, *cancel));
        return;
    }
    m_computing = true;
    m_progress->start();
    m_pool->start([this, job = std::move(job), cancel, generation] {
        auto result = std::make_shared<std::optional<StudyResult>>(runJob(job, *cancel));
        if (cancel->load())
            return;
        QMetaObject::invokeMethod(
            this, [this, generation, result] { showResult(generation, std::move(*result)); },
            Qt::QueuedConnection);
    });
}

// The job's result, or none with the reason in m_failure when it threw.
std::optional<StudyResult> StudyWindow::runJob(const StudyJob &job, const std::atomic<bool> &cancel)
{
    try {
        return runStudyJob(job, cancel);
    } catch (const std::exception &error) {
        StudyResult failed;
        failed.failure = error.what();
        return failed;
    }
}

void StudyWindow::showResult(quint64 generation, std::optional<StudyResult> result)
{
    if (generation != m_generation || !result)
        return;
    m_computing = false;
    m_progress->stop();
    for (StudyPlot *plot : {hPlot, xPlot, selectorPlot})
        plot->setBusy(false);
    if (!result->failure.empty()) {
        showNotice(QStringLiteral("showing the last study: the new one could not be computed (") +
                   qt(result->failure) + QLatin1Char(')'));
        return;
    }
    m_pending.reset();
    if (result->curves) {
        m_curves = std::move(*result->curves);
        listJudgedCurves();
        redraw();
    }
    if (result->selectors) {
        m_selectors = std::move(*result->selectors);
        m_selectorInputs = result->selectorInputs;
        showSelectors();
    }
    showNotice();
    emit studyShown();
}

// The judge list: "automatic" with the curve it stands for, then every
// computed curve; the chosen one stays chosen while it is computed.
void StudyWindow::listJudgedCurves()
{
    const QSignalBlocker blocker(judgeBox);
    judgeBox->clear();
    const int automatic = judgedCurve(m_curves.chosen, std::string());
    judgeBox->addItem(automatic < 0 ? QStringLiteral("automatic")
                                    : QStringLiteral("automatic (") +
                                          qt(m_curves.chosen.names[std::size_t(automatic)]) +
                                          QLatin1Char(')'));
    for (const std::string &name : m_curves.chosen.names)
        judgeBox->addItem(qt(name));
    const auto named = [&](const std::vector<std::string> &names) {
        return std::find(names.begin(), names.end(), m_judged) != names.end();
    };
    const bool chosen =
        !m_judged.empty() && (named(m_curves.chosen.names) || named(m_curves.chosen.columns));
    judgeBox->setCurrentIndex(chosen ? judgedCurve(m_curves.chosen, m_judged) + 1 : 0);
}

void StudyWindow::cancelComputation()
{
    if (!m_computing)
        return;
    m_cancel->store(true);
    ++m_generation;
    m_computing = false;
    m_progress->stop();
    for (StudyPlot *plot : {hPlot, xPlot, selectorPlot})
        plot->setBusy(false);
    showNotice(QStringLiteral("showing the last study: the computation was cancelled"));
}

void StudyWindow::showNotice(const QString &text)
{
    for (StudyPlot *plot : {hPlot, xPlot, selectorPlot})
        plot->setNotice(text);
}

// While a field is invalid the plots say that they show the last valid
// study, and why the present one is not.
void StudyWindow::showNotice()
{
    const QString &problem = m_studyProblem.isEmpty() ? m_selectorProblem : m_studyProblem;
    showNotice(problem.isEmpty() ? QString()
                                 : QStringLiteral("showing the last valid study: ") + problem);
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
            // A cell cut short (a long name, a failure's reason) shows whole
            // in its tooltip.
            item->setToolTip(item->text());
            selectorTable->setItem(r, c, item);
        }
        // The selector's colour in the plot, as its legend's sample.
        QPixmap sample(16, 4);
        sample.fill(selectorColour(m_selectors.selectors[std::size_t(r)]->id));
        selectorTable->item(r, 0)->setIcon(QIcon(sample));
    }
    const QFontMetrics metrics(selectorTable->font());
    selectorTable->setColumnWidth(kSelectorFailuresColumn, metrics.horizontalAdvance(QStringLiteral(
                                                               "1000 of 1000: f\u2026")));
    alignAlongX();
    if (selectorPlot->hasFocus())
        showReadout(selectorPlot, selectorPlot->readoutIndex());
}

// The plots along x and the selectors' plot, both over [x0, x1], share
// their plot area's edges: each legend takes the wider one's width.
void StudyWindow::alignAlongX()
{
    const qreal width = alongXLegendWidth(xPlot->figure(), QSizeF(xPlot->size()),
                                          selectorPlot->figure(), QSizeF(selectorPlot->size()));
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
        cells << qt(selectorTableHeader()[std::size_t(c)]);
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

RichardsonDialog *StudyWindow::showRichardson()
{
    if (!m_richardson)
        m_richardson = new RichardsonDialog(m_separator, this);
    m_richardson->setCurves(m_curves.chosen.experiments, m_curves.chosen.names, m_curves.choice.x);
    m_richardson->show();
    m_richardson->raise();
    return m_richardson;
}

NoiseSweepDialog *StudyWindow::showNoiseSweep()
{
    if (!m_noiseSweep)
        m_noiseSweep = new NoiseSweepDialog(m_separator, s_background, this);
    if (const auto function = TestFunction::parse(m_curves.choice.function))
        m_noiseSweep->setStudy(*function, m_curves.choice);
    m_noiseSweep->show();
    m_noiseSweep->raise();
    return m_noiseSweep;
}

OrderSweepDialog *StudyWindow::showOrderSweep()
{
    if (!m_orderSweep) {
        m_orderSweep = new OrderSweepDialog(m_separator, s_background, this);
        connect(m_orderSweep, &OrderSweepDialog::showCurves, this, &StudyWindow::showStencilCurves);
    }
    if (const auto function = TestFunction::parse(m_curves.choice.function))
        m_orderSweep->setStudy(*function, m_curves.choice);
    m_orderSweep->show();
    m_orderSweep->raise();
    return m_orderSweep;
}

void StudyWindow::showStencilCurves(int derivative, const QString &stencils)
{
    for (int d = 1; d <= kMaxDerivative; ++d) {
        const QSignalBlocker quiet(derivativeBoxes[std::size_t(d) - 1]);
        derivativeBoxes[std::size_t(d) - 1]->setChecked(d == derivative);
    }
    stencilField->setText(stencils);
    recompute();
}

void StudyWindow::redraw()
{
    if (m_richardson && m_richardson->isVisible())
        m_richardson->setCurves(m_curves.chosen.experiments, m_curves.chosen.names,
                                m_curves.choice.x);
    if (m_noiseSweep && m_noiseSweep->isVisible())
        if (const auto function = TestFunction::parse(m_curves.choice.function))
            m_noiseSweep->setStudy(*function, m_curves.choice);
    if (m_orderSweep && m_orderSweep->isVisible())
        if (const auto function = TestFunction::parse(m_curves.choice.function))
            m_orderSweep->setStudy(*function, m_curves.choice);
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

StudyWindow::~StudyWindow()
{
    // QWidget's destructor hides a shown window, which takes the focus from
    // a field: its signals would recompute with this window's members gone.
    for (QObject *child : findChildren<QObject *>())
        child->blockSignals(true);
    if (m_cancel)
        m_cancel->store(true);
    m_pool->waitForDone();
}

// A closed window computes nothing: the computation in progress stops, and
// the next opening asks for the study again.
void StudyWindow::closeEvent(QCloseEvent *event)
{
    cancelComputation();
    QWidget::closeEvent(event);
}

// Esc cancels a computation in progress, and closes the window otherwise.
void StudyWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_computing)
            cancelComputation();
        else
            close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString errorAgainstHActionText(double x, char separator)
{
    return QStringLiteral("Error Against &h at x = ") + qt(FloatToStr(x, separator));
}
