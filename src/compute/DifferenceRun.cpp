#include "compute/DifferenceRun.h"

#include <QElapsedTimer>
#include <new>
#include <string>

#include "app/MainWindow.h"
#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

void setResultLength(std::vector<double> &array, std::int32_t nGrid)
{
    // nGrid + 1 elements of 8 bytes must stay below 2^31 bytes.
    if (nGrid >= 268435455)
        throw ERangeError();
    try {
        std::vector<double> sized(static_cast<std::size_t>(nGrid) + 1);
        array.swap(sized);
    } catch (const std::bad_alloc &) {
        throw EOutOfMemory();
    }
}

void releaseResults(std::vector<double> &array)
{
    std::vector<double>().swap(array);
}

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

    void show(double x, double f, double d1, double g1, double diff1, double d2, double g2,
              double diff2)
    {
        m_x = x;
        m_f = f;
        m_valuesBehind = true;
        if (!m_frame.isValid() || m_frame.elapsed() >= kFrameMilliseconds)
            showValues();
        addLine(Format("f' : %2.7f  %2.7f  %1.10f", {d1, g1, diff1}, m_separator));
        addLine(Format("f'': %2.7f  %2.7f  %1.10f", {d2, g2, diff2}, m_separator));
        addLine(" ");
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

    void addLine(const std::string &line)
    {
        if (!m_lines.empty())
            m_lines += '\n';
        m_lines += line;
        m_linesPending = true;
    }

    // One appendPlainText per piece: each line becomes a block of its own,
    // and the first piece goes into the empty memo's first block.
    void flushLines()
    {
        if (!m_linesPending)
            return;
        m_memo->appendPlainText(latin1(m_lines));
        m_lines.clear();
        m_linesPending = false;
    }

    TEdit *m_valueX;
    TEdit *m_valueF;
    TMemo *m_memo;
    char m_separator;
    QElapsedTimer m_frame;
    double m_x = 0;
    double m_f = 0;
    bool m_valuesBehind = false;
    std::string m_lines;
    bool m_linesPending = false;
};
} // namespace

void TForm1::Start1Click(QObject *Sender)
{
    Difference1->Canvas().setPenColor(clBlack);
    Difference2->Canvas().setPenColor(clBlack);
    Clear1Click(Sender);
    StatusBar1->setSimpleText(QStringLiteral("Calculations are in progress"));

    // Each parameter is converted and stored before the next field is read,
    // so a failing field leaves the earlier parameters with their new values.
    const char separator = DecimalSeparator();
    X0 = storeDouble(StrToFloat(BegX->text().toStdString(), separator));
    X1 = storeDouble(StrToFloat(EndX->text().toStdString(), separator));
    NGrid = StrToInt(GridN->text().toStdString());
    H = storeDouble(StrToFloat(Mesh->text().toStdString(), separator));

    if (!(X1 > X0)) {
        StatusBar1->setSimpleText(QStringLiteral("Please check starting and final points for X"));
        return;
    }
    if (!(NGrid > 0)) {
        StatusBar1->setSimpleText(
            QStringLiteral("Number of grid points has to be positive non-zero integer"));
        return;
    }
    if (!(H > 0)) {
        StatusBar1->setSimpleText(
            QStringLiteral("Mesh width has to be positive non-zero real number"));
        return;
    }

    setResultLength(Diff1, NGrid);
    setResultLength(Diff2, NGrid);
    Dx = gridStep(X0, X1, NGrid);

    // The run never returns to the event loop, so "Hide results" cannot
    // change while it goes on: reading the box once is reading it at every
    // point.
    if (CheckBox1->isChecked()) {
        differenceLoop(*this, [](std::int32_t, const PointModel &) {});
    } else {
        PointDisplay display(ValueX, ValueF, Memo1, separator);
        try {
            differenceLoop(*this, [&](std::int32_t i, const PointModel &model) {
                display.show(X, model.f, D1, model.g1, Diff1[i], D2, -model.f, Diff2[i]);
            });
        } catch (...) {
            // An error ends the run here; the window keeps what it had shown.
            display.finish();
            throw;
        }
        display.finish();
    }

    PlotErrors();
    releaseResults(Diff1);
    releaseResults(Diff2);
    StatusBar1->setSimpleText(QStringLiteral("Now you could change the parameters"));
}
