#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "display/SelectorPlot.h"
#include "display/StudyJob.h"
#include "display/StudyPlots.h"
#include "experiments/StudyFile.h"
#include "views/StudyPlot.h"
#include "widgets/ElidedLabel.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QThreadPool;
class QTimer;

class NoiseSweepDialog;
class OrderSweepDialog;
class RichardsonDialog;
class StudyControls;

// The window "Error study": at one x, the errors of chosen formulas in
// chosen precisions against h (log-log), and along x over [x0, x1] at the
// chosen h, with controls for the function (a typed expression too), the
// derivatives, formulas, precisions, x, h, the h range, absolute or
// relative error and the models; Keep pins the present curves faded (up
// to four sets), Clear kept removes them. It opens on the main window's
// own experiment (sin, central f' and three-point f'', x87).
//
// A third plot, "Chosen h along x", judges the ticked step selectors at
// N + 1 points of [x0, x1] for one computed curve (its function, formula
// and precision; chosen in a list, binary64's by default): the h each picks against the band of
// good h a sweep measures there, and a table beside the figure of each selector's median and
// 90th-percentile ratio of its error to the best, its failures and its mean evaluations of f.
//
// Built from plain inputs and talking back only by signals: a click in the
// h plot sets its h, rounded to two digits, and emits meshChosen; it never
// starts a run. Esc closes it.
class StudyWindow : public QWidget
{
    Q_OBJECT

  public:
    // At most this many kept sets; a fifth Keep drops the oldest.
    static constexpr int kMaxKept = 4;
    // Typed expressions are computed after this pause (ms).
    static constexpr int kTypingPause = 300;
    // The selectors' grid intervals along x by default: 201 points compute
    // in a few hundredths of a second with every selector.
    static constexpr int kSelectorIntervals = 200;
    // The room the window fits with every control reachable.
    static constexpr QSize kFitSize{1000, 700};
    // N along x at most.
    static constexpr int kMaxSelectorIntervals = 100000;

    // A computation that takes longer than this (ms) shows a mark in the
    // plots.
    static constexpr int kProgressDelay = 300;

    // The presentation sizes View > Zoom In and Zoom Out step through: every
    // text of the plots and of the controls at this many times its size.
    static constexpr double kScaleSteps[] = {1, 1.1, 1.25, 1.5, 1.75, 2};
    // Where the size is kept for the next opening.
    static constexpr const char *kScaleKey = "study/scale";

    StudyWindow(double x, std::optional<double> meshH, double x0, double x1, char separator,
                QWidget *parent = nullptr);
    ~StudyWindow() override;

    // Studies are computed on a worker thread, the newest request winning
    // and cancelling the one in progress; when this is off (tests that read
    // a study right after a change), at once on the window's thread.
    static void setComputingInBackground(bool on);
    // True while a requested study is being computed.
    bool computing() const { return m_computing; }
    // Stops the computation in progress; the plots keep the last study and
    // say so.
    void cancelComputation();

    // Moves to another x (keeps the other choices) and recomputes.
    void setX(double x);
    double x() const { return m_curves.choice.x; }
    // The main window's Mesh h: the dashed line and the along-x plot's h.
    void setMeshH(std::optional<double> h);
    // Moves to another x and the along-x plot to the main window's interval
    // [x0, x1] (an empty or reversed one becomes [x - 1, x + 1]).
    void setPlace(double x, double x0, double x1);

    // What the controls choose; empty when a field holds no number.
    std::optional<StudyChoice> choice() const;
    const StudyCurves &curves() const { return m_curves; }
    const SelectorCurves &selectorCurves() const { return m_selectors; }
    int keptCount() const { return int(m_kept.size()); }

    // The presentation size: 1 for the texts' own size, up to 2. A value
    // between the steps is taken as it is, one outside them is brought to
    // the nearest end (a value that is no number to 1); the size is kept
    // in the settings for the next window.
    double presentationScale() const { return m_scale; }
    void setPresentationScale(double scale);
    void zoomIn();
    void zoomOut();

    // The plot Study > Export Figure… exports: the focused plot, else the
    // one the plot chooser shows alone, else the h plot.
    StudyPlot *exportedPlot() const;

    // The menus, public so that more commands can be added to them.
    QMenuBar *menuBar;
    QMenu *studyMenu, *viewMenu, *lessonsMenu;
    QAction *openStudyAction, *saveStudyAction, *exportAction, *copyCommandAction,
        *richardsonAction, *closeAction, *zoomInAction, *zoomOutAction, *actualSizeAction;
    QAction *noiseSweepAction;
    QAction *orderSweepAction;

    // The study as a file holds it (views/StudyWindowFiles.cpp): every
    // control, the kept sets' choices, the judged curve and the
    // presentation scale. Taken from the last computed study where a field
    // holds no number.
    StudyFile study() const;
    // The slopewise-batch command that writes each plot's SVG and CSV as
    // Save Image As and Save Data As CSV write them now, into files named
    // after the last study file (else "study"): study-h.svg, study-h.csv...
    QString command() const;
    // Puts command() on the clipboard and says so in the read-out line.
    void copyCommand();
    // Shows the Richardson table of the study's curves (made on first use),
    // which follows the study while it is open.
    RichardsonDialog *showRichardson();
    // Shows the best h against the noise level for the study's function and
    // curves (made on first use), which follows the study while it is open.
    NoiseSweepDialog *showNoiseSweep();
    // Shows the best error of the central stencils against their number of
    // points for the study's function, x, h range and precisions.
    OrderSweepDialog *showOrderSweep();
    // Draws the stencils ("-1,0,1; -2,-1,0,1,2") for f^(d) alone in the
    // study: f^(d) the only derivative ticked, the stencils in the Stencils
    // field.
    void showStencilCurves(int derivative, const QString &stencils);
    // Sets every control to the study, recomputes the kept sets from their
    // choices and the present study; false (and nothing changed) for a
    // study no file could hold.
    bool loadStudy(const StudyFile &study);
    // Reads the study file at `path` and loads it; a file that cannot be
    // read or holds no study is named in the error box, and the window
    // stays as it was.
    bool openStudyFile(const QString &path);
    // Opens the lesson of that name (experiments/Lessons.h) as Open Study
    // opens a file; an unknown name is named in the error box with the
    // known ones.
    bool openLesson(const QString &name);

    // The controls, named for tests and for the reader.
    QComboBox *functionBox;
    QLabel *functionProblem;
    std::array<QCheckBox *, kMaxDerivative> derivativeBoxes;
    QCheckBox *firstDerivative, *secondDerivative;
    QListWidget *formulaList, *precisionList;
    QLineEdit *stencilField;
    QLineEdit *xField, *hField, *hFromField, *hToField, *hPointsField, *x0Field, *x1Field;
    QCheckBox *relativeBox, *modelsBox;
    QDoubleSpinBox *seedBox;
    QPushButton *keepButton, *clearKeptButton;
    QListWidget *selectorList;
    // Each ticked selector that takes the unit roundoff judged also in its
    // measured-noise form.
    QCheckBox *noiseFormsBox;
    QLineEdit *selectorIntervalsField;
    // Which computed curve the selectors are judged on: "automatic" (the
    // first in binary64, else in the most precise format below binary128)
    // or one by name.
    QComboBox *judgeBox;
    StudyPlot *hPlot, *xPlot, *selectorPlot;
    QTableWidget *selectorTable;
    ElidedLabel *readout;
    QComboBox *plotChooser;
    // The study's caption above the plots, word-wrapped, hidden when the
    // study has none; a long one scrolls within a few lines' height.
    QLabel *captionLabel;

  public slots:
    // Reads the controls and recomputes; a bad expression or field is
    // marked and the last good curves stay.
    void recompute();
    void keep();
    void clearKept();
    // Save Study and Open Study: a file dialog, then the file written
    // (replaced whole, after asking) or read; a failure in the error box.
    void saveStudy();
    void openStudy();

  signals:
    void meshChosen(double h);
    // A requested study was computed and is shown.
    void studyShown();

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void buildMenus();
    static double boundedScale(double scale);
    void applyScale();
    QWidget *buildSelectorSection();
    void recomputeSelectors();
    std::optional<int> selectorIntervals();
    void start();
    static std::optional<StudyResult> runJob(const StudyJob &job, const std::atomic<bool> &cancel);
    void showResult(quint64 generation, std::optional<StudyResult> result);
    void showNotice(const QString &text);
    void showNotice();
    void showSelectors();
    void alignAlongX();
    void copySelectorTable() const;
    QString askStudyName(bool save);
    void redraw();
    void showReadout(const StudyPlot *plot, int index);
    void listJudgedCurves();

    char m_separator;
    StudyControls *m_controls;
    QWidget *m_panel;
    double m_scale = 1;
    // The window's font at a scale of 1.
    QFont m_baseFont;
    std::optional<double> m_meshH;
    StudyCurves m_curves;
    SelectorCurves m_selectors;
    // The inputs m_selectors was computed from; equal ones skip the work.
    std::string m_selectorInputs;
    std::vector<KeptCurves> m_kept;
    // The curve chosen in judgeBox by its column's name ("central/binary64");
    // empty for the automatic one.
    std::string m_judged;
    QTimer *m_typing;
    QTimer *m_progress;
    QThreadPool *m_pool;
    // The study asked for and not yet shown.
    std::optional<std::pair<TestFunction, StudyChoice>> m_pending;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    quint64 m_generation = 0;
    bool m_computing = false;
    // Why the controls' study or the selectors' N is not computed; empty
    // when they are good.
    QString m_studyProblem, m_selectorProblem;
    QString m_studyFileName; // the last study file saved or opened
    RichardsonDialog *m_richardson = nullptr;
    NoiseSweepDialog *m_noiseSweep = nullptr;
    OrderSweepDialog *m_orderSweep = nullptr;
    QScrollArea *m_captionArea;
    std::string m_caption; // the study's caption, as its file holds it
    static const QString kSelectorIntervalsTip;
    static bool s_background;
};

// The caption of the main window's pane menu item that opens the study, h
// its access key: "Error Against &h at x = 1.5".
QString errorAgainstHActionText(double x, char separator);
