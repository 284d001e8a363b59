#include <cmath>

#include "app/MainWindow.h"
#include "display/NearestInteger.h"
#include "platform/DecimalSeparator.h"
#include "platform/FloatChecks.h"
#include "platform/NumberText.h"

namespace {
// Replaces every entry by its negative base-10 logarithm: Diff1[i], then
// Diff2[i], for each i. An entry of 0 is a division by zero.
void takeNegativeLogarithms(std::vector<double> &diff1, std::vector<double> &diff2, int count)
{
    for (int i = 0; i < count; ++i) {
        diff1[i] = storeDouble(-checkedLog10(diff1[i]));
        diff2[i] = storeDouble(-checkedLog10(diff2[i]));
    }
}

struct Extremes
{
    double min, max;
};

// Scans upwards from entry 0, replacing the candidate only by a strictly
// smaller (or larger) entry.
Extremes extremesOf(const std::vector<double> &values, int count)
{
    double min = values[0], max = values[0];
    for (int i = 1; i < count; ++i) {
        const double v = values[i];
        min = v < min ? v : min;
        max = v > max ? v : max;
    }
    return {min, max};
}

// Pixels per unit, (extent + 1) / |span|, rounded to Double: a zero span is a
// division by zero, a scale beyond the Double range an overflow.
double scaleFor(int extent, long double span)
{
    return storeDouble(checkedDivide(static_cast<long double>(extent) + 1, std::fabs(span)));
}

// The pixel coordinates of one plot. Products are rounded from extended
// precision straight to the nearest integer, a tie to the even one; the
// smallest value lands on the baseline Height + 2, below the bitmap.
struct PlotGeometry
{
    const std::vector<double> &values;
    double min;
    double scaleX, scaleY;
    int baseline;

    int column(double offset) const
    {
        return static_cast<int>(nearestInteger(static_cast<long double>(scaleX) * offset));
    }
    int row(int i) const
    {
        const long double above = static_cast<long double>(values[i]) - min;
        return baseline - static_cast<int>(nearestInteger(scaleY * above));
    }
};

QString text(const std::string &s)
{
    return QString::fromStdString(s);
}
} // namespace

// The plot step of a run: Diff1 in red on Difference1 and Diff2 in blue on
// Difference2 against the offset from X0, as lines or single pixels, then the
// eight axis labels. Every failure arises before anything is drawn.
void TForm1::PlotErrors()
{
    const int count = NGrid + 1;
    if (CheckBox2->isChecked())
        takeNegativeLogarithms(Diff1, Diff2, count);

    const auto [Diff1Min, Diff1Max] = extremesOf(Diff1, count);
    const auto [Diff2Min, Diff2Max] = extremesOf(Diff2, count);

    const long double interval = static_cast<long double>(X1) - X0;
    const double ScaleX1 = scaleFor(Difference1->Width(), interval);
    const double ScaleX2 = scaleFor(Difference2->Width(), interval);
    const double ScaleY1 =
        scaleFor(Difference1->Height(), static_cast<long double>(Diff1Max) - Diff1Min);
    const double ScaleY2 =
        scaleFor(Difference2->Height(), static_cast<long double>(Diff2Max) - Diff2Min);

    const PlotGeometry plot1{Diff1, Diff1Min, ScaleX1, ScaleY1, Difference1->Height() + 2};
    const PlotGeometry plot2{Diff2, Diff2Min, ScaleX2, ScaleY2, Difference2->Height() + 2};
    TCanvas &canvas1 = Difference1->Canvas();
    TCanvas &canvas2 = Difference2->Canvas();
    canvas1.MoveTo(0, plot1.row(0));
    canvas2.MoveTo(0, plot2.row(0));

    // Panes of equal width have equal horizontal scales and so equal columns.
    const bool sameColumns = ScaleX1 == ScaleX2;
    if (CheckBox3->isChecked()) {
        // Every point sets the same pen colours, so setting them once before
        // the first point leaves the same pens and the same picture.
        canvas1.setPenColor(clRed);
        canvas2.setPenColor(clBlue);
        PolylineDrawer line1(canvas1), line2(canvas2);
        for (int i = 0; i < count; ++i) {
            X = storeDouble(static_cast<long double>(i) * Dx);
            const int column1 = plot1.column(X);
            line1.lineTo(column1, plot1.row(i));
            line2.lineTo(sameColumns ? column1 : plot2.column(X), plot2.row(i));
        }
        line1.finish();
        line2.finish();
    } else {
        for (int i = 0; i < count; ++i) {
            X = storeDouble(static_cast<long double>(i) * Dx);
            const int column1 = plot1.column(X);
            canvas1.setPixel(column1, plot1.row(i), clRed);
            canvas2.setPixel(sameColumns ? column1 : plot2.column(X), plot2.row(i), clBlue);
        }
    }

    const char separator = DecimalSeparator();
    L_D1xmin->setText(text(FloatToStr(X0, separator)));
    L_D1xmax->setText(text(FloatToStr(X1, separator)));
    L_D2xmin->setText(text(FloatToStr(X0, separator)));
    L_D2xmax->setText(text(FloatToStr(X1, separator)));
    L_D1min->setText(text(Format("%10.1e", {Diff1Min}, separator)));
    L_D1max->setText(text(Format("%10.1e", {Diff1Max}, separator)));
    L_D2min->setText(text(Format("%10.1e", {Diff2Min}, separator)));
    L_D2max->setText(text(Format("%10.1e", {Diff2Max}, separator)));
    Difference1->update();
    Difference2->update();
}
