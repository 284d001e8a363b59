// The window's commands of a run: Start (the run sequence with the window's
// hooks), Clear and the plot step.
#include <QElapsedTimer>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/MainWindow.h"
#include "app/RunGuard.h"
#include "compute/DifferenceRun.h"
#include "compute/RunSequence.h"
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
    void show(const std::string &lines, std::int64_t points, const PointValues &last)
    {
        if (points == 0)
            return;
        appendLines(lines, points);
        m_last = last;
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
        m_valueX->setText(latin1(FloatToStr(m_last.x, m_separator)));
        m_valueX->repaint();
        m_valueF->setText(latin1(FloatToStr(m_last.f, m_separator)));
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
    PointValues m_last{};
    bool m_valuesBehind = false;
    std::uint64_t m_listed = 0; // lines in the memo
};

// The window's part in a run: the status bar, the points shown in the value
// fields and the listing, the window kept alive (Esc or closing it cancels)
// and the plot into the panes.
class WindowRun : public RunHooks
{
  public:
    WindowRun(TForm1 &form, bool show, char separator)
        : m_form(form), m_show(show), m_separator(separator)
    {
    }

    void status(const char *text) override
    {
        m_form.StatusBar1->setSimpleText(QString::fromLatin1(text));
    }

    void computing() override
    {
        // What the window needs while the run goes on: it paints with helper
        // threads of Qt's own, which must still be able to start, and a
        // thread that cannot start leaves a paint waiting for it for good.
        // The arrays are sized and the workers started: what is left must
        // still carry the window before it paints anything.
        constexpr std::uint64_t kWindowReserveBytes = std::uint64_t(48) << 20;
        if (memoryRoom() < kWindowReserveBytes)
            throw EOutOfMemory();
        m_guard.emplace(&m_form, m_form.StatusBar1->progressBar());
        if (m_show)
            m_display.emplace(m_form.ValueX, m_form.ValueF, m_form.Memo1, m_separator);
    }

    void showPoints(const std::string &lines, std::int64_t count, const PointValues &last) override
    {
        m_display->show(lines, count, last);
    }

    bool keepAlive(std::int64_t done, std::int64_t total) override
    {
        m_guard->keepAlive(done, total);
        return m_guard->cancelled();
    }

    // The window keeps what it had shown, whichever way the run ended.
    void computed() override
    {
        if (m_display)
            m_display->finish();
        m_display.reset();
        m_guard.reset();
    }

    void plot(RunVariables &) override { m_form.PlotErrors(); }

  private:
    TForm1 &m_form;
    bool m_show;
    char m_separator;
    std::optional<RunGuard> m_guard;
    std::optional<PointDisplay> m_display;
};
} // namespace

void TForm1::Start1Click(QObject *Sender)
{
    Difference1->Canvas().setPenColor(clBlack);
    Difference2->Canvas().setPenColor(clBlack);
    Clear1Click(Sender);

    RunRequest request;
    request.texts = parameterTexts();
    request.readSeparator = request.separator = DecimalSeparator();
    // The window takes no input during a run, so "Hide results" cannot
    // change while it goes on: reading the box once is reading it at every
    // point.
    request.show = !CheckBox1->isChecked();
    // A piece of the listing handed to the memo at once: large enough that
    // the memo's work per line dominates, small enough that Esc and paint
    // events wait no longer than a few hundredths of a second.
    request.pieceBytes = std::size_t(256) << 10;
    request.idleWait = std::chrono::milliseconds(10);
    WindowRun hooks(*this, request.show, request.separator);
    runSequence(Run, request, hooks);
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
