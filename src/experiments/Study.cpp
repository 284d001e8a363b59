#include "experiments/Study.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "compute/DifferenceRun.h"
#include "compute/MainWindowSine.h"

namespace {
// A model value rounded to Double; empty where it does not exist or lies
// beyond the Double range.
std::optional<double> storedModel(long double value)
{
    const double stored = static_cast<double>(value);
    if (!std::isfinite(stored))
        return std::nullopt;
    return stored;
}

// The curves of a sweep over h, their models still empty.
ModelledSweep measured(const std::vector<Experiment> &experiments, double x,
                       const std::vector<double> &widths)
{
    ModelledSweep sweep;
    sweep.x = x;
    sweep.widths = widths;
    for (StudyCurve &curve : sweepOverH(experiments, x, widths))
        sweep.curves.push_back({std::move(curve.points), {}, {}, {}});
    return sweep;
}

// |f^(k)(x)| of the window's sine in its own arithmetic: the reduced sine
// for even k, the reduced cosine for odd k.
long double windowDerivative(int k, double x)
{
    return std::fabs(static_cast<long double>(k % 2 == 0 ? SinMod2Pi(x) : CosMod2Pi(x)));
}

// The models of the window's sweep: the classic pair of its listing, the
// values' rounding alone (models() adds the arguments' and the quotient's),
// with the window's own sine and cosine and each value formed in extended
// and rounded once:
//   truncation(h) = h^p / (1/C) * |f^(p+d)(x)|   (h^2/6 |cos x| for f'),
//   roundOff(h)   = eps * (sum |w_i|) * |f(x)| / h^d   (eps |sin x| / h).
// The engine's models take the exact derivatives; where the window's
// reduction modulo the extended 2 pi no longer holds the argument (sin x
// is 0 in the window from about 1E19 on) the two describe different
// functions, and the picture draws the one its curves measure.
void useWindowModels(ModelledSweep &sweep, const std::vector<Experiment> &experiments)
{
    const long double eps = precisionInfo(Precision::X87).eps;
    for (std::size_t e = 0; e < experiments.size(); ++e) {
        const Formula &formula = *experiments[e].formula;
        const int p = formula.order, d = formula.derivative;
        const long double divisor = std::round(1 / formula.truncationConstant);
        const long double high = windowDerivative(p + d, sweep.x);
        const long double f = windowDerivative(0, sweep.x);
        ModelledCurve &curve = sweep.curves[e];
        for (const double width : sweep.widths) {
            const long double h = width;
            long double hp = 1, hd = 1;
            for (int i = 0; i < p; ++i)
                hp *= h;
            for (int i = 0; i < d; ++i)
                hd *= h;
            curve.truncation.push_back(storedModel(hp / divisor * high));
            curve.roundOff.push_back(storedModel(formula.absWeightSum * eps * f / hd));
        }
    }
}

// The widths where some curve failed, and each curve's smallest error.
void summarise(ModelledSweep &sweep)
{
    for (std::size_t k = 0; k < sweep.widths.size(); ++k)
        sweep.failures += std::any_of(sweep.curves.begin(), sweep.curves.end(),
                                      [k](const ModelledCurve &c) { return c.points[k].failed; });
    for (ModelledCurve &curve : sweep.curves)
        curve.best = smallestError(curve.points);
}

bool stopped(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}
} // namespace

std::vector<StudyCurve> sweepOverH(const std::vector<Experiment> &experiments, double x,
                                   const std::vector<double> &widths,
                                   const std::atomic<bool> *cancel)
{
    std::vector<StudyCurve> curves(experiments.size());
    for (std::size_t e = 0; e < experiments.size(); ++e) {
        const Reference exact = reference(experiments[e], x);
        StudyCurve &curve = curves[e];
        curve.points.reserve(widths.size());
        for (const double h : widths) {
            if (stopped(cancel))
                return curves;
            const PointError point = exact.failed ? PointError{x, h, 0, 0, true, exact.why}
                                                  : pointError(experiments[e], exact, h);
            curve.points.push_back({h, point.error, point.failed, point.reason});
            curve.failures += point.failed;
        }
    }
    return curves;
}

std::vector<Experiment> mainWindowExperiments()
{
    const TestFunction sine = *TestFunction::parse("sin");
    return {{sine, formulaByName("central", 1), Precision::X87, false},
            {sine, formulaByName("three-point", 2), Precision::X87, false}};
}

ModelledSweep mainWindowSweep(double x, const std::vector<double> &widths)
{
    const std::vector<Experiment> experiments = mainWindowExperiments();
    ModelledSweep sweep = measured(experiments, x, widths);
    useWindowModels(sweep, experiments);
    for (std::size_t k = 0; k < widths.size(); ++k) {
        const auto failed =
            std::find_if(sweep.curves.begin(), sweep.curves.end(),
                         [k](const ModelledCurve &c) { return c.points[k].failed; });
        if (failed != sweep.curves.end()) {
            const FailureReason reason = failed->points[k].reason;
            for (ModelledCurve &curve : sweep.curves)
                curve.points[k] = {widths[k], 0, true, reason};
        }
    }
    summarise(sweep);
    return sweep;
}

std::vector<StudyCurve> alongX(const std::vector<Experiment> &experiments, double x0, double x1,
                               int n, double h, const std::atomic<bool> *cancel)
{
    std::vector<double> xs;
    const double dx = gridStep(x0, x1, n);
    for (std::int32_t i = 0; i <= n; ++i)
        xs.push_back(gridPointX(x0, dx, i));
    std::vector<StudyCurve> curves(experiments.size());
    for (std::size_t e = 0; e < experiments.size(); ++e) {
        StudyCurve &curve = curves[e];
        curve.points.reserve(xs.size());
        for (const double x : xs) {
            if (stopped(cancel))
                return curves;
            const PointError point = pointError(experiments[e], x, h);
            curve.points.push_back({x, point.error, point.failed, point.reason});
            curve.failures += point.failed;
        }
    }
    return curves;
}

CurveFigures curveFigures(const Experiment &experiment, double x, const StudyCurve &curve)
{
    return curveFigures(experiment, x, curve, estimateNoise(experiment, x));
}

CurveFigures curveFigures(const Experiment &experiment, double x, const StudyCurve &curve,
                          const NoiseEstimate &estimate)
{
    CurveFigures figures;
    figures.best = robustBestH(curve.points);
    const ModelTerms terms = models(experiment, x);
    if (terms.failed)
        return figures;
    figures.modelH = terms.optimumH();
    figures.modelError = terms.optimumError();

    // Above 0.1, or above the distance over which f's leading derivative
    // holds (1E-3 for exp(1000*x)), the leading term no longer describes the
    // error.
    figures.fitHigh = std::min(kFitLargestH, terms.truncationScale);
    figures.fitLow = INFINITY;
    // Where f's values are noisier than their rounding (a simulation, a
    // noise term), the measured noise sets the floor the fit keeps clear of:
    // (sum |w_i|) s / h^d for a stencil formula's absolute error.
    const Formula &formula = *experiment.formula;
    std::optional<long double> noise;
    if (formula.kind == FormulaKind::Stencil && !experiment.relative)
        noise = estimate.noise;
    const auto roundOff = [&](double h) {
        const long double model = terms.completeRoundOff(h);
        return noise ? std::max(model,
                                formula.absWeightSum * *noise / std::pow(h, formula.derivative))
                     : model;
    };
    for (const CurvePoint &point : curve.points) {
        if (point.at <= figures.fitHigh && terms.truncation(point.at) >= 10 * roundOff(point.at)) {
            figures.fitLow = point.at;
            break;
        }
    }
    if (std::isfinite(figures.fitLow))
        figures.slope = fitSlope(curve.points, figures.fitLow, figures.fitHigh);
    return figures;
}
