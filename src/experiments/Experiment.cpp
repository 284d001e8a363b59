#include "experiments/Experiment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "compute/MainWindowSine.h"
#include "experiments/Arithmetic.h"
#include "experiments/ComplexMath.h"
#include "experiments/CorrectRounding.h"
#include "experiments/MpfrMath.h"
#include "experiments/TestFunctionImpl.h"
#include "experiments/WideMath.h"

namespace {
// A number of precision A whose every operation is rounded to it.
template <typename A> struct Num
{
    typename A::Work v;

    friend Num operator+(Num a, Num b) { return {A::round(a.v + b.v)}; }
    friend Num operator-(Num a, Num b) { return {A::round(a.v - b.v)}; }
    friend Num operator*(Num a, Num b) { return {A::round(a.v * b.v)}; }
    friend Num operator/(Num a, Num b) { return {A::round(a.v / b.v)}; }
};

template <typename A> Num<A> num(typename A::Store v)
{
    return {static_cast<typename A::Work>(v)};
}
template <typename A> Num<A> whole(int n)
{
    return {static_cast<typename A::Work>(n)};
}

// The bits of a stored value (only the 80 significant bits of an extended
// number), folded into 64.
template <typename T> std::uint64_t valueBits(T value)
{
    constexpr std::size_t size = std::is_same_v<T, long double> ? 10 : sizeof(T);
    unsigned char bytes[16] = {};
    std::memcpy(bytes, &value, size);
    std::uint64_t low = 0, high = 0;
    std::memcpy(&low, bytes, 8);
    std::memcpy(&high, bytes + 8, 8);
    return low ^ (high * 0x9E3779B97F4A7C15ull);
}

// f at a stored point computed in A's Wide type (each operation rounded to
// it) and stored in A's precision; the fault, if any. The wide value tells
// the fault: NaN from outside a domain (ln -1, sqrt -1, 0/0), an infinity
// from a pole or a zero divisor, a finite value from a part that overflowed
// on the way or a value beyond the precision's range. The values of a
// function with noise terms, which are defined by this arithmetic.
template <typename A>
std::optional<FailureReason> arithmeticValue(const FunctionImpl &f, typename A::Store x,
                                             typename A::Store &out, typename A::Wide &wide)
{
    using Wide = typename A::Wide;
    WideMath<Wide> m;
    m.noisePoint = NoisePoint::at(valueBits(x), f.seed);
    wide = functionValue(f, static_cast<Wide>(x), m);
    if (m.failed) {
        if (wide != wide)
            return FailureReason::OutsideDomain;
        return isFiniteValue(wide) ? FailureReason::FOverflows : FailureReason::FNotFinite;
    }
    out = A::toStore(wide);
    if (!isFiniteValue(out))
        return FailureReason::FOverflows;
    return std::nullopt;
}

// A bound on the relative error of a built-in's value at x computed in W
// (extended or binary128), in units of W's last place: the C library's
// and libquadmath's functions are within 1 or 2 units, each operation adds
// half a unit, and a wide margin covers both; exp(x^2) adds the rounding of
// x^2 grown by x^2.
long double wideErrorBound(BuiltIn id, long double x)
{
    constexpr long double kUnits = 16;
    return id == BuiltIn::ExpX2 ? kUnits + 2 * x * x : kUnits;
}

// A built-in's value at a stored point rounded to A's format, decided by
// its value in the wider type W where every value within W's error bound
// rounds alike (nearly always, and fast); false where it is not decided.
template <typename A, typename W>
bool decidedByWiderValue(const FunctionImpl &f, typename A::Store x, typename A::Store &out)
{
    WideMath<W> m;
    const W v = builtInValue(f.builtIn, static_cast<W>(x), m);
    if (m.failed || !isFiniteValue(v) || v == 0)
        return false;
    const W unit = std::is_same_v<W, __float128> ? static_cast<W>(0x1p-112L) : 0x1p-63L;
    const W margin = wideFabs(v) * static_cast<W>(wideErrorBound(f.builtIn, x)) * unit;
    out = A::toStore(v);
    return isFiniteValue(out) && A::toStore(v - margin) == out && A::toStore(v + margin) == out;
}

// A built-in's value at a stored point rounded to binary128, decided by its
// value in 160-bit MPFR where every value within that value's error bound
// rounds alike (a few operations, each within half a unit of 2^-160: the
// built-ins subtract nothing); false where it is not decided.
bool decidedInMpfr(const FunctionImpl &f, __float128 x, __float128 &out)
{
    constexpr mpfr_prec_t kBits = 160;
    MpfrMath m(kBits);
    Mp at(kBits);
    mpfr_set_float128(at.get(), x, MPFR_RNDN);
    const Mp v = builtInValue(f.builtIn, at, m);
    if (m.failed || !mpfr_regular_p(v.get()))
        return false;
    Mp margin(kBits), low(kBits), high(kBits);
    mpfr_mul_2si(margin.get(), v.get(), static_cast<long>(-kBits + 8), MPFR_RNDN);
    mpfr_sub(low.get(), v.get(), margin.get(), MPFR_RNDN);
    mpfr_add(high.get(), v.get(), margin.get(), MPFR_RNDN);
    out = mpfr_get_float128(v.get(), MPFR_RNDN);
    return finiteq(out) && mpfr_get_float128(low.get(), MPFR_RNDN) == out &&
           mpfr_get_float128(high.get(), MPFR_RNDN) == out;
}

// f at a stored point, correctly rounded to A's precision: its exact value
// rounded once. A built-in's value in extended (for formats up to 53 bits),
// in binary128 (for extended) or in 160-bit MPFR (for binary128) decides
// it where that is certain; otherwise, and for expressions, the exact
// value from 256-bit arithmetic is rounded. A function with noise terms keeps its
// arithmetic's values, as does a point whose exact value is refused as too
// slow (sin(1E4000) in binary128). The main window's sine in x87 is F.
template <typename A>
std::optional<FailureReason> storedValue(const FunctionImpl &f, typename A::Store x,
                                         typename A::Store &out)
{
    using Store = typename A::Store;
    if constexpr (std::is_same_v<A, X87Arith>) {
        if (f.builtIn == BuiltIn::Sin) {
            out = F(x);
            return std::nullopt;
        }
    }
    typename A::Wide wide{};
    if (f.noisy)
        return arithmeticValue<A>(f, x, out, wide);
    if (f.builtIn != BuiltIn::None) {
        if constexpr (sizeof(Store) < sizeof(long double)) {
            if (decidedByWiderValue<A, long double>(f, x, out))
                return std::nullopt;
        } else if constexpr (std::is_same_v<Store, long double>) {
            if (decidedByWiderValue<A, __float128>(f, x, out))
                return std::nullopt;
        } else {
            if (decidedInMpfr(f, x, out))
                return std::nullopt;
        }
    }
    const Expected<ExactValue, ExactValueFault> exact = exactValue(f, static_cast<__float128>(x));
    if (!exact) {
        switch (exact.error()) {
        case ExactValueFault::NotDefined: {
            // The arithmetic tells a pole (f not finite) from a domain.
            const std::optional<FailureReason> fault = arithmeticValue<A>(f, x, out, wide);
            return fault ? *fault : FailureReason::OutsideDomain;
        }
        case ExactValueFault::Beyond:
            return FailureReason::FOverflows;
        case ExactValueFault::Refused:
            return arithmeticValue<A>(f, x, out, wide);
        }
        unnamedEnumValue("exact value fault");
    }
    out = correctlyRounded<A>(*exact);
    if (!isFiniteValue(out))
        return FailureReason::FOverflows;
    return std::nullopt;
}

// The formula's quotient over the stored values of its stencil points, in
// the order of its steps.
template <typename A>
typename A::Work quotient(const std::vector<QuotientStep> &steps, const Num<A> *values, Num<A> h)
{
    Num<A> stack[kMaxQuotientSize];
    int top = -1;
    for (const QuotientStep &step : steps) {
        switch (step.op) {
        case QuotientStep::Value:
            stack[++top] = values[step.index];
            break;
        case QuotientStep::Whole:
            stack[++top] = whole<A>(step.index);
            break;
        case QuotientStep::H:
            stack[++top] = h;
            break;
        case QuotientStep::Add:
            --top;
            stack[top] = stack[top] + stack[top + 1];
            break;
        case QuotientStep::Sub:
            --top;
            stack[top] = stack[top] - stack[top + 1];
            break;
        case QuotientStep::Mul:
            --top;
            stack[top] = stack[top] * stack[top + 1];
            break;
        case QuotientStep::Div:
            --top;
            stack[top] = stack[top] / stack[top + 1];
            break;
        }
    }
    return stack[0].v;
}

// D in precision A, stored; the fault, if any. `vanishing`: a difference
// whose stencil points x + kh all round to x fails (StepVanishes) rather
// than give D = 0.
template <typename A>
std::optional<FailureReason> difference(const Experiment &e, typename A::Store x,
                                        typename A::Store h, typename A::Store &out,
                                        bool vanishing = false)
{
    using Store = typename A::Store;
    const FunctionImpl &f = e.function.impl();
    const Formula &formula = *e.formula;
    const Num<A> hn = num<A>(h);
    typename A::Work d;
    if (formula.kind == FormulaKind::ComplexStep) {
        ComplexMath<A> m;
        m.noisePoint = NoisePoint::at(valueBits(x), f.seed);
        const Cx<A> z{static_cast<typename A::Work>(x), hn.v};
        const Cx<A> w = functionValue(f, z, m);
        if (m.failed)
            return FailureReason::FNotFinite;
        const Store im = static_cast<Store>(w.im);
        d = (num<A>(im) / hn).v;
    } else {
        Num<A> values[kMaxQuotientSize];
        const Num<A> xn = num<A>(x);
        // h/2 is formed once for every half step.
        Num<A> half{};
        if (formula.hasHalfSteps)
            half = num<A>(static_cast<Store>((hn / whole<A>(2)).v));
        bool moved = false;
        for (std::size_t i = 0; i < formula.stencil.size(); ++i) {
            const double offset = formula.stencil[i].offset;
            const int k = static_cast<int>(offset);
            Store at = x;
            if (k != offset)
                at = static_cast<Store>((offset > 0 ? xn + half : xn - half).v);
            else if (k != 0)
                at = static_cast<Store>((xn + whole<A>(k) * hn).v);
            if (!isFiniteValue(at))
                return FailureReason::PointBeyondRange;
            moved = moved || at != x;
            Store stored{};
            if (const std::optional<FailureReason> fault = storedValue<A>(f, at, stored))
                return fault;
            values[i] = num<A>(stored);
        }
        if (vanishing && !moved)
            return FailureReason::StepVanishes;
        d = quotient<A>(formula.quotient, values, hn);
    }
    out = static_cast<Store>(d);
    if (!isFiniteValue(out))
        return FailureReason::DOverflows;
    return std::nullopt;
}

// A literal as precision A's operations read it, rounded to their format
// (binary16: 1e5 is beyond its largest finite value, 65504).
template <typename A> typename A::Work literalInPrecision(const TapeConstant &c)
{
    using Work = typename A::Work;
    if constexpr (std::is_same_v<Work, __float128>)
        return c.quad;
    else
        return A::round(static_cast<Work>(c.extended));
}

// Why the function cannot be computed in the precision at any x: a literal
// beyond the precision's range ("the number 1e400 is beyond binary64's
// range"); empty when there is none. Found before any exact reference is
// computed, which such a literal can make slow (sin(1e99999999)).
std::optional<std::string> literalBeyondRange(const Experiment &e)
{
    for (const TapeConstant &c : e.function.impl().tape.constants) {
        if (c.kind != TapeConstant::Number)
            continue;
        const bool finite = withArithmetic(
            e.precision, [&c]<typename A>(A) { return isFiniteValue(literalInPrecision<A>(c)); });
        if (!finite)
            return "the number " + c.text + " is beyond " +
                   std::string(precisionInfo(e.precision).name) + "'s range";
    }
    return std::nullopt;
}

// The window's own experiments: sin in x87 with central f' (Diff1) or
// three-point f'' (Diff2). Every other formula of sin in x87 computes its
// values with F as well, but is measured against the exact derivative.
bool isMainWindowInstance(const Experiment &e)
{
    const FormulaId id = e.formula->id;
    return e.precision == Precision::X87 && e.function.isMainWindowSine() &&
           (id == FormulaId::Central || id == FormulaId::ThreePoint2);
}

// The class of the exact derivatives' reason for failing: "f is not defined
// at x = -1", "f′ does not exist at x = 0", a refusal ("too large for an
// exact reference: ..."), or none (a derivative that is not finite).
FailureReason referenceFault(std::string_view reason)
{
    if (reason.starts_with("f is not defined"))
        return FailureReason::OutsideDomain;
    if (reason.find(" does not exist") != std::string_view::npos)
        return FailureReason::NoDerivative;
    return FailureReason::NoExactReference;
}

// A failed point at the stored x and h.
PointError failedPoint(double x, double h, FailureReason reason)
{
    return {x, h, 0, 0, true, reason};
}

// v rounded to Double where the Double range holds it, else v itself: the
// models keep a Double's bits wherever a Double holds them.
long double doubleWhereItFits(long double v)
{
    const double narrow = static_cast<double>(v);
    return std::isfinite(narrow) ? narrow : v;
}

} // namespace

__float128 distance(__float128 q, const ExactValue &g)
{
    const __float128 s = q - g.hi;
    const __float128 qv = s + g.hi;
    const __float128 gv = s - qv;
    const __float128 t = (q - qv) + (-g.hi - gv);
    return fabsq(s + (t - g.lo));
}

Reference reference(const Experiment &experiment, double x)
{
    Reference ref;
    ref.x = storedIn(experiment.precision, x);
    if (!std::isfinite(ref.x)) {
        ref.failed = true;
        ref.why = FailureReason::XBeyondRange;
        return ref;
    }
    if (std::optional<std::string> reason = literalBeyondRange(experiment)) {
        ref.failed = true;
        ref.why = FailureReason::NumberBeyondRange;
        ref.reason = std::move(*reason);
        return ref;
    }
    // A function with a part that has no complex form fails every point of
    // the complex step, and says why.
    if (experiment.formula->kind == FormulaKind::ComplexStep)
        if (std::optional<std::string> problem = experiment.function.complexStepProblem()) {
            ref.failed = true;
            ref.why = FailureReason::NoComplexForm;
            ref.reason = std::move(*problem);
            return ref;
        }
    const int d = experiment.formula->derivative;
    if (isMainWindowInstance(experiment)) {
        ref.g.hi = d == 1 ? G1(ref.x) : G2(ref.x);
        return ref;
    }
    const Expected<std::vector<ExactValue>, std::string> exact =
        experiment.function.exactDerivativesOrReason(ref.x, d);
    if (!exact) {
        ref.failed = true;
        ref.why = referenceFault(exact.error());
        ref.reason = exact.error();
        return ref;
    }
    ref.g = (*exact)[static_cast<std::size_t>(d)];
    return ref;
}

PointError pointError(const Experiment &experiment, const Reference &ref, double h)
{
    PointError result;
    result.x = ref.x;
    result.h = storedIn(experiment.precision, h);
    if (ref.failed)
        return failedPoint(result.x, result.h, ref.why);
    if (result.h == 0)
        return failedPoint(result.x, result.h, FailureReason::StepIsZero);
    // The window's instance keeps its own D where x + h rounds to x.
    const bool vanishing = !isMainWindowInstance(experiment);
    std::optional<FailureReason> fault;
    __float128 dq = 0;
    withArithmetic(experiment.precision, [&]<typename A>(A) {
        using Store = typename A::Store;
        Store d{};
        fault = difference<A>(experiment, static_cast<Store>(ref.x), static_cast<Store>(result.h),
                              d, vanishing);
        if (!fault)
            dq = static_cast<__float128>(d);
        return 0;
    });
    if (fault)
        return failedPoint(result.x, result.h, *fault);
    // Every format's D is finite here (difference checks it in its own
    // format) and exact in binary128.
    result.D = dq;
    if (isMainWindowInstance(experiment)) {
        // As the window compares: the stored D (a Double) against G1 or G2,
        // extended, rounded to Double once.
        const double stored = static_cast<double>(dq);
        const long double g = static_cast<double>(ref.g.hi);
        long double error = std::fabs(stored - g);
        if (experiment.relative) {
            if (g == 0)
                return failedPoint(result.x, result.h, FailureReason::ZeroDerivative);
            error /= std::fabs(g);
        }
        result.error = static_cast<double>(error);
        return result;
    }
    __float128 error = distance(dq, ref.g);
    if (experiment.relative) {
        const __float128 g = ref.g.hi + ref.g.lo;
        if (g == 0)
            return failedPoint(result.x, result.h, FailureReason::ZeroDerivative);
        error /= fabsq(g);
    }
    result.error = storedError(experiment.precision, error);
    if (!finiteq(result.error))
        return failedPoint(result.x, result.h, FailureReason::ErrorOverflows);
    return result;
}

WideReal storedError(Precision precision, WideReal error)
{
    const int bits = precisionInfo(precision).significandBits;
    if (bits <= std::numeric_limits<double>::digits)
        return static_cast<double>(error);
    if (bits <= std::numeric_limits<long double>::digits)
        return static_cast<long double>(error);
    return error;
}

PointError pointError(const Experiment &experiment, double x, double h)
{
    return pointError(experiment, reference(experiment, x), h);
}

long double ModelTerms::truncation(double h) const
{
    return doubleWhereItFits(truncationCoefficient * std::pow(static_cast<long double>(h), p));
}

long double ModelTerms::roundOff(double h) const
{
    const long double wide = h;
    return doubleWhereItFits(roundOffCoefficient / std::pow(wide, d) +
                             stepRoundOffCoefficient / std::pow(wide, d - 1));
}

long double ModelTerms::completeRoundOff(double h) const
{
    return doubleWhereItFits(roundOff(h) + floorError);
}

std::optional<double> ModelTerms::optimumH() const
{
    if (failed || !hasRoundOff || truncationCoefficient <= 0)
        return std::nullopt;
    // The root of phi(h) = p T h^(p+d) - d R - (d-1) S h, which is negative
    // below it and positive above it. With m the larger of the roots of each
    // term alone, (d R / (p T))^(1/(p+d)) and ((d-1) S / (p T))^(1/(p+d-1)),
    // phi(m/2) < 0 <= phi(2m); bisection in log h halves that bracket.
    const long double pT = static_cast<long double>(p) * truncationCoefficient;
    const long double dR = static_cast<long double>(d) * roundOffCoefficient;
    const long double dS = static_cast<long double>(d - 1) * stepRoundOffCoefficient;
    if (!(dR > 0) && !(dS > 0))
        return std::nullopt;
    const long double alone1 = dR > 0 ? std::pow(dR / pT, 1.0L / (p + d)) : 0;
    const long double alone2 = dS > 0 ? std::pow(dS / pT, 1.0L / (p + d - 1)) : 0;
    const long double m = std::max(alone1, alone2);
    long double result = m;
    if (dS > 0) {
        const auto phi = [&](long double h) { return pT * std::pow(h, p + d) - dR - dS * h; };
        long double low = std::log(m / 2), high = std::log(m * 2);
        for (int i = 0; i < 100 && high - low > 1E-18L; ++i) {
            const long double middle = (low + high) / 2;
            (phi(std::exp(middle)) < 0 ? low : high) = middle;
        }
        result = std::exp((low + high) / 2);
    }
    const double h = static_cast<double>(result);
    if (!(h > 0) || !std::isfinite(h))
        return std::nullopt;
    return h;
}

std::optional<long double> ModelTerms::optimumError() const
{
    const std::optional<double> h = optimumH();
    if (!h)
        return std::nullopt;
    return doubleWhereItFits(truncation(*h) + roundOff(*h));
}

ModelTerms modelTerms(const Formula &formula, long double eps, double x, long double truncation,
                      long double f, long double slope, long double g)
{
    ModelTerms terms;
    terms.p = formula.order;
    terms.d = formula.derivative;
    terms.hasRoundOff = formula.kind != FormulaKind::ComplexStep;
    terms.truncationCoefficient = doubleWhereItFits(truncation);
    if (terms.hasRoundOff) {
        long double moved = 0, grown = 0; // sum over k != 0 of |w|, sum of |w k|
        for (const StencilPoint &point : formula.stencil) {
            if (point.offset != 0)
                moved += std::fabs(point.weight);
            grown += std::fabs(point.weight * point.offset);
        }
        terms.roundOffCoefficient =
            doubleWhereItFits(eps * (formula.absWeightSum * f + moved * std::fabs(x * slope)));
        terms.stepRoundOffCoefficient = doubleWhereItFits(2 * eps * grown * slope);
    }
    terms.floorError = doubleWhereItFits(2 * eps * g);
    return terms;
}

ModelTerms models(const Experiment &experiment, double x)
{
    const Formula &formula = *experiment.formula;
    const int p = formula.order, d = formula.derivative;
    const double xs = storedIn(experiment.precision, x);
    // f up to f^(p+d+1) in one pass; where the last does not exist, the
    // models still do without it.
    const bool computable = std::isfinite(xs) && !literalBeyondRange(experiment);
    const std::optional<std::vector<long double>> next =
        computable ? experiment.function.exactDerivatives(xs, p + d + 1) : std::nullopt;
    const std::optional<std::vector<long double>> exact =
        next || !computable ? next : experiment.function.exactDerivatives(xs, p + d);
    const long double g = exact ? std::fabs((*exact)[static_cast<std::size_t>(d)]) : 0;
    if (!exact || (experiment.relative && g == 0)) {
        ModelTerms terms = modelTerms(formula, 0, xs, 0, 0, 0, 0);
        terms.failed = true;
        return terms;
    }
    const std::vector<long double> &f = *exact;
    // With `relative` every level is divided by |g|, and so every term.
    const long double scale = experiment.relative ? g : 1;
    ModelTerms terms = modelTerms(formula, precisionInfo(experiment.precision).eps, xs,
                                  formula.truncationConstant *
                                      std::fabs(f[static_cast<std::size_t>(p + d)]) / scale,
                                  std::fabs(f[0]) / scale, std::fabs(f[1]) / scale, g / scale);
    if (next) {
        const long double beyond = std::fabs(next->back());
        if (beyond > 0)
            terms.truncationScale =
                static_cast<double>(std::fabs(f[static_cast<std::size_t>(p + d)]) / beyond);
    }
    return terms;
}

double storedIn(Precision precision, double value)
{
    return withArithmetic(
        precision, [value]<typename A>(A) { return static_cast<double>(A::toStore(value)); });
}

std::optional<__float128> stencilValue(const Experiment &experiment, double x, double h, double k)
{
    return withArithmetic(experiment.precision, [&]<typename A>(A) -> std::optional<__float128> {
        using Store = typename A::Store;
        const Store xs = A::toStore(x);
        const Num<A> xn = num<A>(xs), hn = num<A>(A::toStore(h));
        Store at = xs;
        if (k == 0.5 || k == -0.5) {
            const Num<A> half = num<A>(static_cast<Store>((hn / whole<A>(2)).v));
            at = static_cast<Store>((k > 0 ? xn + half : xn - half).v);
        } else if (k != 0)
            at = static_cast<Store>((xn + whole<A>(static_cast<int>(k)) * hn).v);
        Store value{};
        if (!isFiniteValue(at) || storedValue<A>(experiment.function.impl(), at, value))
            return std::nullopt;
        if constexpr (std::is_same_v<Store, __float128>)
            return value;
        else
            return static_cast<__float128>(static_cast<long double>(value));
    });
}

std::optional<__float128> differenceValue(const Experiment &experiment, double x, double h)
{
    return withArithmetic(experiment.precision, [&]<typename A>(A) -> std::optional<__float128> {
        using Store = typename A::Store;
        Store d{};
        if (difference<A>(experiment, A::toStore(x), A::toStore(h), d))
            return std::nullopt;
        return static_cast<__float128>(d);
    });
}
