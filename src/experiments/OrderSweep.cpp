/*
 * Builds the central stencils that can form one derivative and measures how small an error each
 * reaches in each precision. orderSweep gets the family from centralStencils, then gives every
 * pair of stencil and precision to a parallel task, which sweeps one experiment over the widths
 * and keeps only the best point and the slope. The family is shared read-only, and the curves get
 * their full size before the tasks start.
 */
#include "experiments/OrderSweep.h"

#include "experiments/Stencil.h"
#include "experiments/Study.h"
#include "platform/ParallelFor.h"

Expected<std::vector<OrderSweepStencil>, std::string> centralStencils(int derivative)
{
    if (derivative < 1 || derivative > kMaxStencilDerivative)
        return std::string("derivative order ")
            .append(std::to_string(derivative))
            .append(" is not 1 to ")
            .append(std::to_string(kMaxStencilDerivative));
    std::vector<OrderSweepStencil> family;
    // Odd n only: n = d + 1 points when that is odd, else d + 2.
    const int fewest = std::max(kOrderSweepFewestPoints, derivative + 1 + derivative % 2);
    for (int n = fewest; n <= kOrderSweepMostPoints; n += 2) {
        OrderSweepStencil stencil;
        stencil.points = n;
        // n is odd, so n - 1 halves exactly: n = 5 gives -2 to 2.
        for (int k = -(n - 1) / 2; k <= (n - 1) / 2; ++k)
            stencil.offsets.emplace_back(k);
        const auto weights = stencilWeights(stencil.offsets, derivative);
        if (!weights)
            return weights.error();
        const auto formula = stencilFormula(stencil.offsets, derivative);
        if (!formula)
            return formula.error();
        stencil.order = weights->order;
        stencil.formula = *formula;
        family.push_back(std::move(stencil));
    }
    return family;
}

std::string offsetsText(const OrderSweepStencil &stencil)
{
    // Appended, not added up: GCC 12 at -O3 warns wrongly on a short
    // literal added before a string.
    std::string text;
    for (const Rational &offset : stencil.offsets) {
        if (!text.empty())
            text.push_back(',');
        // The numerator alone is enough because centralStencils makes whole offsets; a half would
        // lose its denominator.
        text.append(std::to_string(offset.numerator()));
    }
    return text;
}

Expected<std::vector<OrderSweepCurve>, std::string>
orderSweep(const TestFunction &function, double x, int derivative,
           const std::vector<Precision> &precisions, const std::vector<double> &widths,
           bool relative, unsigned threads, const std::atomic<bool> *cancel)
{
    const auto family = centralStencils(derivative);
    if (!family)
        return family.error();
    const std::size_t stencils = family->size();
    std::vector<OrderSweepCurve> curves(precisions.size());
    for (std::size_t p = 0; p < precisions.size(); ++p) {
        curves[p].precision = precisions[p];
        curves[p].best.resize(stencils);
        curves[p].slopes.resize(stencils);
    }
    // One task per stencil and precision; each writes its own cells.
    parallelFor(stencils * precisions.size(), threads, [&](std::size_t task) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return;
        // Stencils vary fastest: with 7 of them, task 9 is precision 1, stencil 2.
        const std::size_t p = task / stencils, s = task % stencils;
        const OrderSweepStencil &stencil = (*family)[s];
        const std::vector<Experiment> one{{function, stencil.formula, precisions[p], relative}};
        const std::vector<StudyCurve> swept = sweepOverH(one, x, widths, cancel);
        // A sweep cut short leaves the cell at its default rather than a best taken from part of
        // the range.
        if (swept.front().points.size() != widths.size())
            return;
        const CurveFigures figures = curveFigures(one.front(), x, swept.front());
        const double n = stencil.points;
        // A negative index means no best was found; the point keeps its n, and the 0 is a filler,
        // not an error.
        curves[p].best[s] = figures.best.index < 0 ? CurvePoint{n, 0, true}
                                                   : CurvePoint{n, figures.best.median, false};
        curves[p].slopes[s] = figures.slope;
    });
    return curves;
}
