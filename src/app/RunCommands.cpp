// The window's commands of a run: Start, Clear and the plot step, each a
// sequence of steps over the engine's functions.
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <new>
#include <optional>
#include <string>

#include "app/MainWindow.h"
#include "app/RunGuard.h"
#include "compute/DifferenceRun.h"
#include "compute/ParallelRun.h"
#include "display/ErrorPlots.h"
#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"
#include "platform/MemoryRoom.h"
#include "platform/NumberText.h"
#include "views/PaneRecording.h"

namespace {
// Shows the points of a run in the value fields and the listing. The window
// ends up exactly as if each point were shown at once, while the work is
// what the screen can show: the listing takes the run's lines in large
// pieces, and the value fields are set and repainted at most once per
// display frame (and always for the last point shown).
class PointDisplay
{
  public:
    PointDisplay(TEdit *valueX, TEdit *valueF, TMemo *memo, char separator)
        : m_valueX(valueX), m_valueF(valueF), m_memo(memo), m_separator(separator)
    {
        // The run's lines are no user edit to undo; recording them would
        // take a third of the time of filling the memo. The memo was just
        // emptied, so its undo history is empty either way.
        m_memo->setUndoRedoEnabled(false);
    }
    ~PointDisplay() { m_memo->setUndoRedoEnabled(true); }
    PointDisplay(const PointDisplay &) = delete;
    PointDisplay &operator=(const PointDisplay &) = delete;

    // Appends the lines of consecutive points, each ended by '\n', and
    // takes the last of them into the value fields when a frame has passed.
    // Raises EOutOfMemory, appending nothing, when the listing would grow
    // beyond the memory there is.
    void show(const std::string &lines, std::int64_t points, double x, double f)
    {
        if (points == 0)
            return;
        appendLines(lines, points);
        m_x = x;
        m_f = f;
        m_valuesBehind = true;
        if (!m_frame.isValid() || m_frame.elapsed() >= kFrameMilliseconds)
            showValues();
    }

    // Brings the fields up to the last point shown.
    void finish()
    {
        if (m_valuesBehind)
            showValues();
    }

  private:
    static constexpr qint64 kFrameMilliseconds = 16;
    // What a listing line costs in the memo: about 90 bytes where a point's
    // lines share a block, about 190 where they cannot (bench_long_runs),
    // their characters in UTF-16 and the tree nodes of the blocks. The
    // memo's buffers grow by doubling, so the lines it holds may want about
    // as much again at any append. And the headroom the window keeps for
    // itself.
    static constexpr std::uint64_t kLineBytes = 128;
    static constexpr std::uint64_t kGrowthBytes = 96;
    static constexpr std::uint64_t kReserveBytes = std::uint64_t(64) << 20;

    void showValues()
    {
        m_valueX->setText(latin1(FloatToStr(m_x, m_separator)));
        m_valueX->repaint();
        m_valueF->setText(latin1(FloatToStr(m_f, m_separator)));
        m_valueF->repaint();
        m_valuesBehind = false;
        m_frame.start();
    }

    // The lines of `points` points, three lines each.
    void appendLines(const std::string &lines, std::int64_t points)
    {
        const auto count = 3 * static_cast<std::uint64_t>(points);
        const std::uint64_t need =
            count * kLineBytes + m_listed * kGrowthBytes + 4 * lines.size() + kReserveBytes;
        if (need > memoryRoom())
            throw EOutOfMemory();
        m_memo->appendListing(lines);
        m_listed += count;
    }

    TEdit *m_valueX;
    TEdit *m_valueF;
    TMemo *m_memo;
    char m_separator;
    QElapsedTimer m_frame;
    double m_x = 0;
    double m_f = 0;
    bool m_valuesBehind = false;
    std::uint64_t m_listed = 0; // lines in the memo
};

// Computes the grid points of a run on all cores while the window stays
// alive, showing the points when `show` is set. Ends as the loop over the
// points on one thread ends, an error included; Esc or closing the window
// cancels: the points shown so far stay, and it returns false.
bool computeGrid(TForm1 &form, bool show, char separator)
{
    // A piece of the listing handed to the memo at once: large enough that
    // the memo's work per line dominates, small enough that Esc and paint
    // events wait no longer than a few hundredths of a second.
    constexpr std::size_t kPieceBytes = std::size_t(256) << 10;
    // What the window needs while the run goes on: it paints with helper
    // threads of Qt's own, which must still be able to start, and a thread
    // that cannot start leaves a paint waiting for it for good.
    constexpr std::uint64_t kWindowReserveBytes = std::uint64_t(48) << 20;
    ParallelRun work(form.Run, show, separator);
    // The arrays are sized and the workers started: what is left must still
    // carry the window before it paints anything.
    if (memoryRoom() < kWindowReserveBytes) {
        work.cancel();
        throw EOutOfMemory();
    }
    RunGuard guard(&form, form.StatusBar1->progressBar());
    std::optional<PointDisplay> display;
    if (show)
        display.emplace(form.ValueX, form.ValueF, form.Memo1, separator);
    try {
        bool more = false;
        for (;;) {
            // Ready lines go to the memo without waiting.
            const bool ended = work.wait(std::chrono::milliseconds(more ? 0 : 10));
            more = false;
            if (display) {
                ParallelRun::Shown shown;
                more = work.takeShown(shown, kPieceBytes);
                display->show(shown.lines, shown.count, shown.x, shown.f);
            }
            guard.keepAlive(work.pointsDone(), work.points());
            if (guard.cancelled()) {
                work.cancel();
                break;
            }
            if (ended && !more)
                break;
        }
        if (display)
            display->finish();
        if (guard.cancelled())
            return false;
    } catch (...) {
        // An error ends the run here; the window keeps what it had shown.
        if (display)
            display->finish();
        throw;
    }
    work.finish();
    return true;
}
} // namespace

void TForm1::Start1Click(QObject *Sender)
{
    Difference1->Canvas().setPenColor(clBlack);
    Difference2->Canvas().setPenColor(clBlack);
    Clear1Click(Sender);
    StatusBar1->setSimpleText(QStringLiteral("Calculations are in progress"));

    const char separator = DecimalSeparator();
    convertParameters(Run, parameterTexts(), separator);
    if (const char *problem = parameterProblem(Run)) {
        StatusBar1->setSimpleText(QString::fromLatin1(problem));
        return;
    }
    prepareResults(Run);

    // The window takes no input during a run, so "Hide results" cannot
    // change while it goes on: reading the box once is reading it at every
    // point.
    bool completed = false;
    try {
        completed = computeGrid(*this, !CheckBox1->isChecked(), separator);
    } catch (const EOutOfMemory &) {
        // Short of memory, the arrays go back at once: the error box that
        // follows needs room to be painted at all.
        releaseResults(Run);
        throw;
    } catch (const std::bad_alloc &) {
        releaseResults(Run);
        throw;
    }
    if (!completed) {
        releaseResults(Run);
        StatusBar1->setSimpleText(QStringLiteral("Calculations cancelled"));
        throw EAbort();
    }

    PlotErrors();
    releaseResults(Run);
    StatusBar1->setSimpleText(QStringLiteral("Now you could change the parameters"));
}

// The display reset: blank value fields, an empty listing, blank axis labels,
// both panes framed in black on white, both pens black.
void TForm1::Clear1Click(QObject *)
{
    ValueX->setText(QStringLiteral(" "));
    ValueF->setText(QStringLiteral(" "));
    Memo1->clear();
    showAxisLabels(blankAxisLabels());
    resetPane(Difference1->recording().canvas());
    resetPane(Difference2->recording().canvas());
    Difference1->update();
    Difference2->update();
    StatusBar1->setSimpleText(QStringLiteral("Now you could change the parameters"));
}

void TForm1::PlotErrors()
{
    const PlotOptions options{CheckBox2->isChecked(), CheckBox3->isChecked()};
    showAxisLabels(plotErrors(Run, Difference1->recording().canvas(),
                              Difference2->recording().canvas(), options, DecimalSeparator()));
    LastPlot = PlottedGrid{Run.X0, Run.X1, Run.Dx, Run.NGrid};
    Difference1->update();
    Difference2->update();
}

ParameterTexts TForm1::parameterTexts() const
{
    return {BegX->text().toStdString(), EndX->text().toStdString(), GridN->text().toStdString(),
            Mesh->text().toStdString()};
}

void TForm1::showAxisLabels(const AxisLabels &labels)
{
    const auto show = [](TLabel *label, const std::string &text) {
        label->setText(QString::fromStdString(text));
    };
    show(L_D1xmin, labels.D1xmin);
    show(L_D1xmax, labels.D1xmax);
    show(L_D2xmin, labels.D2xmin);
    show(L_D2xmax, labels.D2xmax);
    show(L_D1min, labels.D1min);
    show(L_D1max, labels.D1max);
    show(L_D2min, labels.D2min);
    show(L_D2max, labels.D2max);
}
