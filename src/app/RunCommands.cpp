// The window's commands of a run: Start, Clear and the plot step, each a
// sequence of steps over the engine's functions.
#include <QElapsedTimer>
#include <string>

#include "app/MainWindow.h"
#include "compute/DifferenceRun.h"
#include "display/ErrorPlots.h"
#include "platform/DecimalSeparator.h"
#include "platform/NumberText.h"
#include "views/PaneRecording.h"

namespace {
QString latin1(const std::string &text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Shows the points of a run in the value fields and the listing. The window
// ends up exactly as if each point were shown at once, while the work is
// what the screen can show: the value fields are set and repainted at most
// once per display frame (and always for the last point shown), and the
// listing lines are gathered and handed to the memo in large pieces.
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

    void show(const PointValues &point)
    {
        m_x = point.x;
        m_f = point.f;
        m_valuesBehind = true;
        if (!m_frame.isValid() || m_frame.elapsed() >= kFrameMilliseconds)
            showValues();
        appendListingLines(m_lines, point, m_separator);
        if (m_lines.size() >= kChunkBytes)
            flushLines();
    }

    // Brings the fields and the memo up to the last point shown.
    void finish()
    {
        if (m_valuesBehind)
            showValues();
        flushLines();
    }

  private:
    static constexpr qint64 kFrameMilliseconds = 16;
    static constexpr std::size_t kChunkBytes = std::size_t(1) << 20;

    void showValues()
    {
        m_valueX->setText(latin1(FloatToStr(m_x, m_separator)));
        m_valueX->repaint();
        m_valueF->setText(latin1(FloatToStr(m_f, m_separator)));
        m_valueF->repaint();
        m_valuesBehind = false;
        m_frame.start();
    }

    // One appendPlainText per piece, without the piece's last line end:
    // each line becomes a block of its own, and the first piece goes into the
    // empty memo's first block.
    void flushLines()
    {
        if (m_lines.empty())
            return;
        m_lines.pop_back();
        m_memo->appendPlainText(latin1(m_lines));
        m_lines.clear();
    }

    TEdit *m_valueX;
    TEdit *m_valueF;
    TMemo *m_memo;
    char m_separator;
    QElapsedTimer m_frame;
    double m_x = 0;
    double m_f = 0;
    bool m_valuesBehind = false;
    std::string m_lines; // listing lines not yet in the memo, each ended by '\n'
};
} // namespace

void TForm1::Start1Click(QObject *Sender)
{
    Difference1->Canvas().setPenColor(clBlack);
    Difference2->Canvas().setPenColor(clBlack);
    Clear1Click(Sender);
    StatusBar1->setSimpleText(QStringLiteral("Calculations are in progress"));

    const char separator = DecimalSeparator();
    convertParameters(*this, parameterTexts(), separator);
    if (const char *problem = parameterProblem(*this)) {
        StatusBar1->setSimpleText(QString::fromLatin1(problem));
        return;
    }
    prepareResults(*this);

    // The run never returns to the event loop, so "Hide results" cannot
    // change while it goes on: reading the box once is reading it at every
    // point.
    if (CheckBox1->isChecked()) {
        differenceLoop(*this, [](std::int32_t, const PointModel &) {});
    } else {
        PointDisplay display(ValueX, ValueF, Memo1, separator);
        try {
            differenceLoop(*this, [&](std::int32_t i, const PointModel &model) {
                display.show(pointValues(*this, i, model));
            });
        } catch (...) {
            // An error ends the run here; the window keeps what it had shown.
            display.finish();
            throw;
        }
        display.finish();
    }

    PlotErrors();
    releaseResults(*this);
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
    resetPane(recording(Difference1).canvas());
    resetPane(recording(Difference2).canvas());
    Difference1->update();
    Difference2->update();
    StatusBar1->setSimpleText(QStringLiteral("Now you could change the parameters"));
}

void TForm1::PlotErrors()
{
    const PlotOptions options{CheckBox2->isChecked(), CheckBox3->isChecked()};
    showAxisLabels(plotErrors(*this, recording(Difference1).canvas(),
                              recording(Difference2).canvas(), options, DecimalSeparator()));
    LastPlot = PlottedGrid{X0, X1, Dx, NGrid};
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
