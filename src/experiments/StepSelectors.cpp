#include "experiments/StepSelectors.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <string>

#include "experiments/NoiseEstimate.h"

namespace {

using Real = long double;

Real unitRoundoff(const Experiment &e)
{
    return precisionInfo(e.precision).eps;
}

// The scale of x: h rules grow with |x| beyond 1.
Real scaleOf(double x)
{
    return std::max<Real>(1, std::fabs(static_cast<Real>(x)));
}

Real absq(__float128 v)
{
    return static_cast<Real>(v < 0 ? -v : v);
}

// The evaluations of f at one x that a selector makes, counted. f(x) is
// evaluated once and kept.
class Sampler
{
  public:
    // `evaluations` made before (the noise estimate's) count as its own.
    Sampler(const Experiment &e, double x, int evaluations = 0)
        : e_(e), x_(x), evaluations_(evaluations)
    {
    }

    // f(x + k*h) as the experiment forms and stores it; empty on a fault.
    std::optional<__float128> at(double h, double k)
    {
        if (k == 0) {
            if (!haveF0_) {
                haveF0_ = true;
                f0_ = fetch(h, 0);
            }
            note(f0_);
            return f0_;
        }
        const std::optional<__float128> v = fetch(h, k);
        note(v);
        return v;
    }

    // The formula's difference at the stored h, sum w_i f(x + k_i h) / h^d,
    // summed in binary128 with the exact weights scaled to whole numbers, so
    // that sums of nearly equal values cancel exactly as the stored values
    // allow. The scale is the least common multiple of 60 and the weights'
    // denominators: 60 for every built-in formula, whose sums are scaled by
    // it as they always were (a different scale rounds some binary128 sums
    // differently).
    std::optional<__float128> difference(double h)
    {
        const std::span<const StencilPoint> stencil = e_.formula->stencil;
        std::int64_t denominator = 60;
        for (const StencilPoint &point : stencil)
            denominator = std::lcm(denominator, point.exactWeight.denominator());
        __float128 sum = 0;
        for (const StencilPoint &point : stencil) {
            const std::optional<__float128> v = at(h, point.offset);
            if (!v)
                return std::nullopt;
            const Rational whole = point.exactWeight * denominator;
            sum += static_cast<__float128>(whole.numerator()) * *v;
        }
        __float128 scale = denominator;
        for (int i = 0; i < e_.formula->derivative; ++i)
            scale *= h;
        return sum / scale;
    }

    // The central difference (f(x+h) - f(x-h)) / 2h at the stored h.
    std::optional<__float128> central(double h)
    {
        const std::optional<__float128> plus = at(h, 1), minus = at(h, -1);
        if (!plus || !minus)
            return std::nullopt;
        return (*plus - *minus) / (2 * static_cast<__float128>(h));
    }

    int evaluations() const { return evaluations_; }

    // The largest |f| sampled since the last call.
    Real takeLargest()
    {
        const Real largest = largest_;
        largest_ = 0;
        return largest;
    }

  private:
    std::optional<__float128> fetch(double h, double k)
    {
        ++evaluations_;
        return stencilValue(e_, x_, h, k);
    }
    void note(const std::optional<__float128> &v)
    {
        if (v)
            largest_ = std::max(largest_, absq(*v));
    }

    const Experiment &e_;
    double x_;
    int evaluations_ = 0;
    bool haveF0_ = false;
    std::optional<__float128> f0_;
    Real largest_ = 0;
};

StepChoice failed(std::string why, int evaluations)
{
    StepChoice choice;
    choice.failed = true;
    choice.failure = std::move(why);
    choice.evaluations = evaluations;
    return choice;
}

// h rounded to the precision; "out of range" where it is no positive
// finite number there.
StepChoice chosen(const Experiment &e, Real h, int evaluations)
{
    const double stored = storedIn(e.precision, h);
    if (!(stored > 0) || !std::isfinite(stored))
        return failed("out of range", evaluations);
    StepChoice choice;
    choice.h = stored;
    choice.evaluations = evaluations;
    return choice;
}

StepChoice notForThisFormula()
{
    return failed("not for this formula", 0);
}

// f(x) into f0: the failure when f fails at x, or, for a selector that
// measures round-off as eps |f(x)| (`levelOfF`), when f(x) = 0 leaves no
// round-off level.
std::optional<StepChoice> levelOfF(Sampler &f, __float128 &f0, bool levelOfF = true)
{
    const std::optional<__float128> value = f.at(0, 0);
    if (!value)
        return failed("f fails at a sample", f.evaluations());
    if (levelOfF && *value == 0)
        return failed("f(x) = 0", f.evaluations());
    f0 = *value;
    return std::nullopt;
}

// The error level of f at x that a selector weighs: the unit roundoff eps
// (the selector multiplies it by the |f| it samples), or the noise that
// estimateNoise measures at x, an absolute level that replaces eps |f|.
struct Level
{
    Real eps = 0;
    std::optional<Real> noise; // with ErrorLevel::MeasuredNoise
    int evaluations = 0;       // the estimate's
    // The estimate failed: its reason, its evaluations.
    std::optional<StepChoice> failure;
};

Level errorLevel(const Experiment &e, double x, ErrorLevel mode)
{
    Level level;
    level.eps = unitRoundoff(e);
    switch (mode) {
    case ErrorLevel::None:
    case ErrorLevel::UnitRoundoff:
        return level;
    case ErrorLevel::MeasuredNoise:
        break;
    }
    const NoiseEstimate estimate = estimateNoise(e, x);
    level.evaluations = estimate.evaluations;
    if (estimate.noise)
        level.noise = *estimate.noise;
    else
        level.failure = failed(std::string(noiseVerdictText(estimate.verdict)), level.evaluations);
    return level;
}

int orderSum(const Experiment &e)
{
    return e.formula->order + e.formula->derivative;
}

// The fixed rule h = eps^(1/(p+d)) * max(1, |x|), which balances a
// truncation term h^p against a round-off term eps/h^d when f and its
// derivatives are of order 1 (Numerical Recipes 5.7; the default of most
// libraries). No evaluations.
StepChoice fixedRule(const Experiment &e, double x)
{
    return chosen(e, std::pow(unitRoundoff(e), 1.0L / orderSum(e)) * scaleOf(x), 0);
}

// The optimum of the engine's models with the exact derivatives
// (ModelTerms::optimumH, Experiment.h). It needs no evaluations but knows the
// answer; it fails where the models have no optimum (the complex step, or a
// vanishing f^(p+d)(x) or f(x)).
StepChoice modelOptimum(const Experiment &e, double x)
{
    const ModelTerms terms = models(e, x);
    if (terms.failed)
        return failed("no exact derivatives", 0);
    const std::optional<double> h = terms.optimumH();
    if (!h)
        return failed("no optimum", 0);
    return chosen(e, *h, 0);
}

// Curtis, A. R. and Reid, J. K. (1974), "The choice of step lengths when
// using differences to approximate Jacobian matrices", J. Inst. Maths
// Applics 13, 121-126. The ratio r of an estimate of the truncation error to
// an estimate of the round-off error is driven into [t/10, 10 t] around the
// target t (the paper's t = 100: [10, 1000]): r scales as h^(p+d), so
// h <- h * (t / max(r, t/100))^(1/(p+d)).
// - Truncation estimate: for the one-sided formulas, as in the paper,
//   |D(h) - central(h)| (its first term is the one-sided formula's own);
//   for other stencil formulas the halving estimate
//   |D(h) - D(h/2)| / (1 - 2^-p), whose first term is the formula's.
// - Round-off estimate: eps * (sum |w_i|) * max |f| over the samples / h^d;
//   with the measured noise s: s * (sum |w_i|) / h^d.
// - Start at the fixed rule; at most 20 iterations ("no convergence"); h
//   must stay within [eps, 100] * max(1, |x|) ("out of range").
// The paper's target keeps the truncation about 100 times the round-off,
// an h above the valley: its error ratio to the best is typically 14-44 by
// design. The error T h^p + R / h^d is least where p T h^p = d R / h^d,
// where truncation over round-off is d/p: the modified form targets that.
enum class CurtisReidTarget { Published, FormulaOptimum };

StepChoice curtisReidTowards(const Experiment &e, double x, ErrorLevel mode, CurtisReidTarget aim)
{
    const Formula &formula = *e.formula;
    if (formula.kind == FormulaKind::ComplexStep)
        return notForThisFormula();
    const Level level = errorLevel(e, x, mode);
    if (level.failure)
        return *level.failure;
    const bool oneSided = formula.id == FormulaId::Forward || formula.id == FormulaId::Backward;
    const Real eps = level.eps, s = scaleOf(x);
    const int n = orderSum(e), p = formula.order;
    Real target = 100;
    switch (aim) {
    case CurtisReidTarget::Published:
        break;
    case CurtisReidTarget::FormulaOptimum:
        target = static_cast<Real>(formula.derivative) / p;
        break;
    }
    Sampler f(e, x, level.evaluations);
    Real h = std::pow(eps, 1.0L / n) * s;
    for (int iteration = 0; iteration < 20; ++iteration) {
        const double hs = storedIn(e.precision, h);
        if (!(hs >= eps * s) || !(hs <= 100 * s))
            return failed("out of range", f.evaluations());
        f.takeLargest();
        const std::optional<__float128> d = f.difference(hs);
        const std::optional<__float128> other =
            oneSided ? f.central(hs) : f.difference(storedIn(e.precision, hs / 2));
        if (!d || !other)
            return failed("f fails at a sample", f.evaluations());
        const Real truncation = absq(*d - *other) / (oneSided ? 1 : 1 - std::pow(2.0L, -p));
        const Real largest = f.takeLargest();
        const Real roundOff = (level.noise ? formula.absWeightSum * *level.noise
                                           : eps * formula.absWeightSum * largest) /
                              std::pow(static_cast<Real>(hs), formula.derivative);
        if (roundOff == 0)
            return failed("f(x) = 0", f.evaluations());
        const Real ratio = truncation / roundOff;
        if (ratio >= target / 10 && ratio <= target * 10)
            return chosen(e, hs, f.evaluations());
        h = hs * std::pow(target / std::max<Real>(ratio, target / 100), 1.0L / n);
    }
    return failed("no convergence", f.evaluations());
}

StepChoice curtisReid(const Experiment &e, double x, ErrorLevel mode)
{
    return curtisReidTowards(e, x, mode, CurtisReidTarget::Published);
}

StepChoice curtisReidModified(const Experiment &e, double x, ErrorLevel mode)
{
    return curtisReidTowards(e, x, mode, CurtisReidTarget::FormulaOptimum);
}

// Dumontet, J. and Vignes, J. (1977), "Determination du pas optimal dans le
// calcul des derivees sur ordinateur", RAIRO Analyse numerique 11(1),
// 13-25. For the central difference of f': f''' is estimated by the third
// difference (f(x+2k) - f(x-2k) - 2(f(x+k) - f(x-k))) / (2k^3), with its
// lower and upper bounds when each of the four terms moves by its relative
// rounding eps. Their ratio L (>= 1) says whether k is too large (L < 2:
// round-off invisible) or too small (L > 15, or bounds of opposite signs);
// k is bisected in log between eps^(2/3) and 1 (times max(1, |x|)) until
// 2 <= L <= 15, at most 53 times ("no convergence"). Then
// h = (3 eps |f(x)| / |f'''|)^(1/3), the classic optimum (the paper's
// constant is 1.67 instead of 3). f(x) = 0 leaves no round-off level: it
// fails there ("f(x) = 0"). Its bounds know only the rounding of the
// values, eps |f|; where the rounding of the stored points x + k*h moves f
// by more (|x f'(x)| a few times |f(x)|: sin x beyond x = 2.7) the third
// difference's noise outgrows them, L stays below 2 at every k and the
// bisection ends without an answer ("no convergence"). With the measured
// noise s each term moves by s instead (the bounds' spread 6 s), which
// holds the rounding of the arguments too, and h = (3 s / |f'''|)^(1/3).
StepChoice dumontetVignes(const Experiment &e, double x, ErrorLevel mode)
{
    if (e.formula->id != FormulaId::Central)
        return notForThisFormula();
    const Level level = errorLevel(e, x, mode);
    if (level.failure)
        return *level.failure;
    const Real eps = level.eps, s = scaleOf(x);
    Sampler f(e, x, level.evaluations);
    __float128 f0 = 0;
    if (std::optional<StepChoice> failure = levelOfF(f, f0, !level.noise))
        return *failure;
    Real kMin = std::pow(eps, 2.0L / 3) * s, kMax = s;
    for (int iteration = 0; iteration < 53; ++iteration) {
        const double k = storedIn(e.precision, std::sqrt(kMin * kMax));
        const std::optional<__float128> p2 = f.at(k, 2), m2 = f.at(k, -2), p1 = f.at(k, 1),
                                        m1 = f.at(k, -1);
        if (!p2 || !m2 || !p1 || !m1)
            return failed("f fails at a sample", f.evaluations());
        const Real sum = static_cast<Real>((*p2 - *m2) - 2 * (*p1 - *m1));
        const Real spread = level.noise
                                ? 6 * *level.noise
                                : eps * (absq(*p2) + absq(*m2) + 2 * absq(*p1) + 2 * absq(*m1));
        const Real k3 = 2 * static_cast<Real>(k) * k * k;
        const Real lower = (sum - spread) / k3, upper = (sum + spread) / k3;
        if (!(lower * upper > 0)) {
            kMin = k;
            continue;
        }
        const Real ratio = lower > 0 ? upper / lower : lower / upper;
        if (ratio < 2)
            kMax = k;
        else if (ratio > 15)
            kMin = k;
        else {
            const Real third = std::fabs((lower + upper) / 2);
            const Real error = level.noise ? 3 * *level.noise : 3 * eps * absq(f0);
            return chosen(e, std::cbrt(error / third), f.evaluations());
        }
    }
    return failed("no convergence", f.evaluations());
}

// Stepleman, R. S. and Winarsky, N. D. (1979), "Adaptive numerical
// differentiation", Math. Comp. 33(148), 1257-1264. The differences
// D(h_i) at h_i = h_0 / 4^i shrink while truncation dominates; the first i
// where |D(h_{i+1}) - D(h_i)| >= |D(h_i) - D(h_{i-1})| (monotonicity lost:
// round-off has come in) gives h_i. Written for the central difference and
// applied to every stencil formula through its own D. h_0 = min(1/4,
// 64 eps^(1/(p+d))) * max(1, |x|), three steps above the fixed rule, in its
// truncation range for functions of order 1; "no convergence" when h falls
// below eps * max(1, |x|) with monotonicity kept. A stray equality of the
// first differences (f(x+h) = f(x-h) at h_0 and h_1) stops it at once.
StepChoice steplemanWinarsky(const Experiment &e, double x)
{
    if (e.formula->kind == FormulaKind::ComplexStep)
        return notForThisFormula();
    const Real eps = unitRoundoff(e), s = scaleOf(x);
    Sampler f(e, x);
    double h =
        storedIn(e.precision, std::min<Real>(0.25L, 64 * std::pow(eps, 1.0L / orderSum(e))) * s);
    const std::optional<__float128> first = f.difference(h);
    double next = storedIn(e.precision, h / 4.0L);
    std::optional<__float128> current = f.difference(next);
    if (!first || !current)
        return failed("f fails at a sample", f.evaluations());
    Real lastStep = absq(*current - *first);
    h = next;
    while (true) {
        next = storedIn(e.precision, h / 4.0L);
        if (!(next >= eps * s))
            return failed("no convergence", f.evaluations());
        const std::optional<__float128> following = f.difference(next);
        if (!following)
            return failed("f fails at a sample", f.evaluations());
        const Real step = absq(*following - *current);
        if (step >= lastStep)
            return chosen(e, h, f.evaluations());
        lastStep = step;
        current = following;
        h = next;
    }
}

// Gill, P. E., Murray, W., Saunders, M. A. and Wright, M. H. (1983),
// "Computing forward-difference intervals for numerical optimization", SIAM
// J. Sci. Stat. Comput. 4(2), 310-321, procedure FD. For the forward (and,
// mirrored, the backward) difference of f'. With the absolute error of f
// eps_A = eps |f(x)|, start at 10 * 2 sqrt(eps_A / (1 + |f(x)|)); estimate
// f'' by Phi = (f(x+h) - 2f(x) + f(x-h)) / h^2 and accept h when its
// relative cancellation error C = 4 eps_A / (h^2 |Phi|) lies in
// [0.001, 0.1]; otherwise multiply h by 10 (C > 0.1) or divide it by 10
// (C < 0.001), taking the bracketing h once the direction turns; at most 6
// tries ("no convergence"). Then h = 2 sqrt(eps_A / |Phi|). f(x) = 0
// leaves eps_A = 0 ("f(x) = 0"); Phi = 0 at the end gives "no convergence".
// With the measured noise s, eps_A = s (the paper's own reading of eps_A:
// the absolute error of the computed f).
StepChoice gillMurraySaundersWright(const Experiment &e, double x, ErrorLevel mode)
{
    const FormulaId id = e.formula->id;
    if (id != FormulaId::Forward && id != FormulaId::Backward)
        return notForThisFormula();
    const Level level = errorLevel(e, x, mode);
    if (level.failure)
        return *level.failure;
    const Real eps = level.eps;
    Sampler f(e, x, level.evaluations);
    __float128 f0 = 0;
    if (std::optional<StepChoice> failure = levelOfF(f, f0, !level.noise))
        return *failure;
    const Real absF = absq(f0), epsA = level.noise ? *level.noise : eps * absF;
    Real h = 10 * 2 * std::sqrt(epsA / (1 + absF));
    int direction = 0;
    Real previousPhi = 0;
    const auto accept = [&](Real phi) {
        if (phi == 0)
            return failed("no convergence", f.evaluations());
        return chosen(e, 2 * std::sqrt(epsA / std::fabs(phi)), f.evaluations());
    };
    for (int attempt = 0; attempt < 6; ++attempt) {
        const double hs = storedIn(e.precision, h);
        if (!(hs > 0) || !std::isfinite(hs))
            return failed("out of range", f.evaluations());
        const std::optional<__float128> plus = f.at(hs, 1), minus = f.at(hs, -1);
        if (!plus || !minus)
            return failed("f fails at a sample", f.evaluations());
        const Real h2 = static_cast<Real>(hs) * hs;
        const Real phi = static_cast<Real>((*plus - 2 * f0) + *minus) / h2;
        const Real cancellation =
            phi == 0 ? std::numeric_limits<Real>::infinity() : 4 * epsA / (h2 * std::fabs(phi));
        if (cancellation >= 0.001L && cancellation <= 0.1L)
            return accept(phi);
        if (cancellation > 0.1L) {
            if (direction < 0)
                return accept(previousPhi);
            direction = 1;
            h = hs * 10;
        } else {
            if (direction > 0)
                return accept(phi);
            direction = -1;
            h = hs / 10;
        }
        previousPhi = phi;
    }
    return failed("no convergence", f.evaluations());
}

// Mathur, R. (2012), PhD thesis on finite-difference step sizes, The
// University of Texas at Austin (the AutoDX procedure, as R's pnd carries
// it in step.M). On the grid
// h_j = 2^-j * max(1, |x|), j = 1, 2, ..., the truncation estimates
// E_j = |D(h_j) - D(h_{j+1})| fall as h^p on the truncation branch; their
// log2 slopes are compared with the formula's order p (tolerance 0.1 p),
// and the first run of at least 5 valid slopes is that branch. At its
// smallest h_t the truncation coefficient is T = E_t / ((1 - 2^-p) h_t^p),
// the round-off of the engine's models (modelTerms) with max |f| sampled
// there as |f(x)| and D (f') or the central difference there (f'') as
// |f'(x)|, so that the rounding of the arguments x + kh counts where f(x)
// is small against x f'(x), and h is the models' optimum (for f':
// (d R / (p T))^(1/(p+d))). The walk stops after the branch ends, or
// at h < eps * max(1, |x|). No such run ("no truncation range"): where
// f^(p+d) vanishes the estimates fall as h^(p+2) instead. With the
// measured noise s the round-off is the models' with s in place of
// eps max |f| and no separate rounding of the arguments (the noise, measured
// at stored points, holds it).
StepChoice mathur(const Experiment &e, double x, ErrorLevel mode)
{
    const Formula &formula = *e.formula;
    if (formula.kind == FormulaKind::ComplexStep)
        return notForThisFormula();
    const Level level = errorLevel(e, x, mode);
    if (level.failure)
        return *level.failure;
    const Real eps = level.eps, s = scaleOf(x);
    const int p = formula.order, d = formula.derivative;
    Sampler f(e, x, level.evaluations);
    double h = storedIn(e.precision, s / 2);
    std::optional<__float128> dPrevious = f.difference(h);
    if (!dPrevious)
        return failed("f fails at a sample", f.evaluations());
    Real ePrevious = -1; // E at the previous h, none yet
    int run = 0;
    Real branchE = 0, branchLargest = 0;
    double branchH = 0;
    __float128 branchD = 0;
    while (true) {
        const double next = storedIn(e.precision, h / 2.0L);
        if (!(next >= eps * s))
            break;
        f.takeLargest();
        const std::optional<__float128> dNext = f.difference(next);
        if (!dNext)
            return failed("f fails at a sample", f.evaluations());
        const Real largestAtH = f.takeLargest();
        const Real estimate = absq(*dPrevious - *dNext); // E at h
        bool valid = false;
        if (ePrevious > 0 && estimate > 0) {
            const Real slope = std::log2(ePrevious / estimate);
            valid = std::fabs(slope - p) <= 0.1L * p;
        }
        if (valid) {
            ++run;
            branchE = estimate;
            branchH = h;
            branchLargest = largestAtH;
            branchD = *dPrevious;
        } else if (run >= 5)
            break;
        else
            run = 0;
        ePrevious = estimate;
        dPrevious = dNext;
        h = next;
    }
    if (run < 5)
        return failed("no truncation range", f.evaluations());
    const Real truncation =
        branchE / ((1 - std::pow(2.0L, -p)) * std::pow(static_cast<Real>(branchH), p));
    // |f'(x)| for the rounding of the arguments: D itself for f', the
    // central difference at the branch's h for f''.
    std::optional<__float128> slope = branchD;
    if (d != 1)
        slope = f.central(branchH);
    if (!slope)
        return failed("f fails at a sample", f.evaluations());
    const ModelTerms terms = level.noise
                                 ? modelTerms(formula, eps, storedIn(e.precision, x), truncation,
                                              *level.noise / eps, 0, absq(branchD))
                                 : modelTerms(formula, eps, storedIn(e.precision, x), truncation,
                                              branchLargest, absq(*slope), absq(branchD));
    const std::optional<double> best = terms.optimumH();
    if (!best)
        return failed("f(x) = 0", f.evaluations());
    return chosen(e, *best, f.evaluations());
}

// More, J. J. and Wild, S. M. (2012), "Estimating derivatives of noisy
// simulations", ACM Trans. Math. Softw. 38(3), 19:1-19:21. With the noise
// eps_f measured at x (ECnoise, NoiseEstimate.h), the forward difference's
// error h |mu| / 2 + 2 eps_f / h is least at h = 8^(1/4) sqrt(eps_f / |mu|),
// mu = f''(x) estimated by their procedure: the second difference
// Delta(h) = f(x+h) - 2 f(x) + f(x-h), mu = Delta / h^2, first at
// h_a = eps_f^(1/4), accepted when |Delta| >= 100 eps_f (the noise is small
// against it) and |f(x+-h) - f(x)| <= 0.1 max(|f(x)|, |f(x+-h)|) (h is not
// too large); else again at h_b = (eps_f / |mu_a|)^(1/4), accepted under the
// same tests or when |mu_a - mu_b| <= |mu_b| / 2; otherwise it fails ("no
// derivative estimate"). The backward difference takes the same h. For the
// central difference, the error h^2 |mu3| / 6 + eps_f / h is least at
// h = (3 eps_f / |mu3|)^(1/3), mu3 = f'''(x) estimated the same way by the
// third difference (f(x+2h) - 2 f(x+h) + 2 f(x-h) - f(x-2h)) / (2 h^3) at
// eps_f^(1/5) and (eps_f / |mu3_a|)^(1/5), the powers that balance its
// truncation against its noise. Without a measured noise (a row that takes
// the unit roundoff) eps_f is eps |f(x)|.
StepChoice moreWild(const Experiment &e, double x, ErrorLevel mode)
{
    const FormulaId id = e.formula->id;
    if (id != FormulaId::Forward && id != FormulaId::Backward && id != FormulaId::Central)
        return notForThisFormula();
    const bool central = id == FormulaId::Central;
    const Level level = errorLevel(e, x, mode);
    if (level.failure)
        return *level.failure;
    Sampler f(e, x, level.evaluations);
    __float128 f0 = 0;
    if (std::optional<StepChoice> failure = levelOfF(f, f0, !level.noise))
        return *failure;
    const Real noise = level.noise ? *level.noise : level.eps * absq(f0);
    if (!(noise > 0))
        return failed("f(x) = 0", f.evaluations());
    const Real power = 1.0L / (central ? 5 : 4);
    // The estimate at h, and whether the paper's two tests accept it.
    struct Trial
    {
        Real mu = 0;
        bool accepted = false;
    };
    const auto trial = [&](Real wanted) -> std::optional<Trial> {
        const double h = storedIn(e.precision, wanted);
        if (!(h > 0) || !std::isfinite(h))
            return std::nullopt;
        const std::optional<__float128> p1 = f.at(h, 1), m1 = f.at(h, -1);
        if (!p1 || !m1)
            return std::nullopt;
        const Real hr = h;
        Real delta = 0, mu = 0;
        bool near = true;
        for (const __float128 v : {*p1, *m1})
            near = near && absq(v - f0) <= 0.1L * std::max(absq(f0), absq(v));
        if (central) {
            const std::optional<__float128> p2 = f.at(h, 2), m2 = f.at(h, -2);
            if (!p2 || !m2)
                return std::nullopt;
            delta = static_cast<Real>((*p2 - *m2) - 2 * (*p1 - *m1));
            mu = delta / (2 * hr * hr * hr);
        } else {
            delta = static_cast<Real>((*p1 - 2 * f0) + *m1);
            mu = delta / (hr * hr);
        }
        return Trial{mu, near && std::fabs(delta) >= 100 * noise};
    };
    const std::optional<Trial> a = trial(std::pow(noise, power));
    if (!a)
        return failed("f fails at a sample", f.evaluations());
    Real mu = a->mu;
    if (!a->accepted) {
        if (a->mu == 0)
            return failed("no derivative estimate", f.evaluations());
        const std::optional<Trial> b = trial(std::pow(noise / std::fabs(a->mu), power));
        if (!b)
            return failed("f fails at a sample", f.evaluations());
        if (!b->accepted && !(std::fabs(a->mu - b->mu) <= std::fabs(b->mu) / 2))
            return failed("no derivative estimate", f.evaluations());
        mu = b->mu;
    }
    if (mu == 0)
        return failed("no derivative estimate", f.evaluations());
    const Real h = central ? std::cbrt(3 * noise / std::fabs(mu))
                           : std::pow(8.0L, 0.25L) * std::sqrt(noise / std::fabs(mu));
    return chosen(e, h, f.evaluations());
}

// A rule taking the error level of its row.
template <StepChoice (*rule)(const Experiment &, double, ErrorLevel), ErrorLevel level>
StepChoice atLevel(const Experiment &e, double x)
{
    return rule(e, x, level);
}

constexpr ErrorLevel kEps = ErrorLevel::UnitRoundoff, kNoise = ErrorLevel::MeasuredNoise;
// Olive, dark enough to stand on white (contrast 3.1).
constexpr Rgb kOlive{150, 150, 0};
// Teal (contrast 4.8), apart from Curtis-Reid's green.
constexpr Rgb kTeal{0, 128, 128};

constexpr StepSelector kSelectors[] = {
    {SelectorId::Fixed, "fixed", "fixed eps^(1/(p+d))", ErrorLevel::None, fixedRule, kBlue, {}},
    {SelectorId::Model, "model", "model optimum", ErrorLevel::None, modelOptimum, kRed, {}},
    {SelectorId::CurtisReid, "curtis-reid", "Curtis-Reid", kEps, atLevel<curtisReid, kEps>, kGreen,
     "Curtis and Reid (1974), J. Inst. Maths Applics 13, 121-126",
     "Aims at a truncation 100 times the round-off, as published: an h above the"
     " valley, its median ratio to the best error some 14-44 by design"},
    {SelectorId::CurtisReidModified, "curtis-reid-modified", "Curtis-Reid (modified)", kEps,
     atLevel<curtisReidModified, kEps>, kTeal, "Curtis and Reid (1974), with the target ratio d/p",
     "Aims at the formula's own optimal ratio of truncation to round-off, d/p"
     " (p the order, d the derivative), in place of the published 100"},
    {SelectorId::DumontetVignes, "dumontet-vignes", "Dumontet-Vignes", kEps,
     atLevel<dumontetVignes, kEps>, kOrange,
     "Dumontet and Vignes (1977), RAIRO Analyse numerique 11(1), 13-25"},
    {SelectorId::SteplemanWinarsky, "stepleman-winarsky", "Stepleman-Winarsky", ErrorLevel::None,
     steplemanWinarsky, kPurple, "Stepleman and Winarsky (1979), Math. Comp. 33(148), 1257-1264"},
    {SelectorId::GillMurraySaundersWright, "gill-murray-saunders-wright",
     "Gill-Murray-Saunders-Wright", kEps, atLevel<gillMurraySaundersWright, kEps>, kBrown,
     "Gill, Murray, Saunders and Wright (1983), SIAM J. Sci. Stat. Comput. 4(2), 310-321"},
    {SelectorId::Mathur, "mathur", "Mathur", kEps, atLevel<mathur, kEps>, kPink,
     "Mathur (2012), PhD thesis, The University of Texas at Austin"},
    {SelectorId::MoreWild, "more-wild", "Mor\u00e9-Wild", kNoise, atLevel<moreWild, kNoise>, kOlive,
     "Mor\u00e9 and Wild (2012), ACM Trans. Math. Softw. 38(3), 19:1-19:21"},
};
static_assert(std::size(kSelectors) == kSelectorCount, "a row for every selector");
static_assert(rowsInEnumOrder(kSelectors), "the rows in the order of the enum");

// The measured-noise forms of the rows that take the unit roundoff.
constexpr StepSelector kNoiseSelectors[] = {
    {SelectorId::CurtisReid, "curtis-reid/noise", "Curtis-Reid (noise)", kNoise,
     atLevel<curtisReid, kNoise>, kGreen, "Curtis and Reid (1974), with the measured noise"},
    {SelectorId::CurtisReidModified, "curtis-reid-modified/noise", "Curtis-Reid (modified) (noise)",
     kNoise, atLevel<curtisReidModified, kNoise>, kTeal,
     "Curtis and Reid (1974), with the target ratio d/p and the measured noise"},
    {SelectorId::DumontetVignes, "dumontet-vignes/noise", "Dumontet-Vignes (noise)", kNoise,
     atLevel<dumontetVignes, kNoise>, kOrange,
     "Dumontet and Vignes (1977), with the measured noise"},
    {SelectorId::GillMurraySaundersWright, "gill-murray-saunders-wright/noise",
     "Gill-Murray-Saunders-Wright (noise)", kNoise, atLevel<gillMurraySaundersWright, kNoise>,
     kBrown, "Gill, Murray, Saunders and Wright (1983), with the measured noise"},
    {SelectorId::Mathur, "mathur/noise", "Mathur (noise)", kNoise, atLevel<mathur, kNoise>, kPink,
     "Mathur (2012), with the measured noise"},
};

// Every row that takes the unit roundoff has its measured-noise form, in
// the same order, with its colour; and only those.
constexpr bool noiseFormsMatch()
{
    std::size_t k = 0;
    for (const StepSelector &row : kSelectors) {
        if (row.level != ErrorLevel::UnitRoundoff)
            continue;
        if (k == std::size(kNoiseSelectors))
            return false;
        const StepSelector &noise = kNoiseSelectors[k++];
        if (noise.id != row.id || noise.level != ErrorLevel::MeasuredNoise ||
            !(noise.colour == row.colour))
            return false;
    }
    return k == std::size(kNoiseSelectors);
}
static_assert(noiseFormsMatch(), "a measured-noise form for every row that takes eps");

} // namespace

std::span<const StepSelector> stepSelectors()
{
    return kSelectors;
}

std::span<const StepSelector> noiseAwareSelectors()
{
    return kNoiseSelectors;
}

const StepSelector *noiseFormOf(const StepSelector &selector)
{
    if (selector.level != ErrorLevel::UnitRoundoff)
        return nullptr;
    for (const StepSelector &noise : kNoiseSelectors)
        if (noise.id == selector.id)
            return &noise;
    return nullptr;
}

bool isNoiseForm(const StepSelector &selector)
{
    for (const StepSelector &noise : kNoiseSelectors)
        if (&noise == &selector)
            return true;
    return false;
}

const StepSelector *stepSelectorByName(std::string_view name)
{
    for (const std::span<const StepSelector> table : {stepSelectors(), noiseAwareSelectors()})
        for (const StepSelector &selector : table)
            if (selector.name == name)
                return &selector;
    return nullptr;
}
