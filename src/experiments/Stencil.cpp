/*
 * Turns typed offsets, or a typed quotient, into a compiled difference formula that callers hold
 * by pointer. Offsets go through exact rational weights, the first nonzero moment past the
 * derivative (which gives order and truncation constant) and a canonical quotient text. A typed
 * quotient takes the opposite way: it is compiled first, and its points and weights are read back
 * to get the same moments. Both paths end in keptFormula, whose mutex-guarded map is the only
 * shared state. Failures travel as text in Expected, and overflow in the wide rationals is caught
 * and turned into such a text.
 */
#include "experiments/Stencil.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace {
// An offset as the quotients and the batch write it: "2", "-1/2".
std::string offsetText(Rational k)
{
    return k.text();
}

// The same with a typographic minus, for legends: "−1/2".
std::string offsetCaption(Rational k)
{
    return k.numerator() < 0 ? "\u2212" + abs(k).text() : k.text();
}

// Why an offset cannot be a point of a typed stencil, or empty.
std::string offsetFault(Rational k)
{
    if (k.denominator() > 2)
        return "offset " + offsetText(k) + " is no whole or half step";
    // The bound is inclusive: 16 passes, 33/2 does not.
    if (kMaxStencilOffset < abs(k))
        return "offset " + offsetText(k) + " is more than " + std::to_string(kMaxStencilOffset) +
               " steps from x";
    return {};
}

// One typed number: "-2", "3/2", "-1.5", "+.5"; nullopt when it does not
// read or has more digits than 64 bits hold.
std::optional<Rational> readOffset(std::string_view text)
{
    // The sign is only remembered here and applied to the finished value, so "-1.5" is read as 1 +
    // 5/10 = 3/2 and then negated to -3/2. A sign with no digits after it ends as nullopt.
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        ++at;
    const auto digits = [&text, &at](std::int64_t &value, std::int64_t &scale) {
        const std::size_t start = at;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            // Seventeen digits keep both value and scale at or below 10^17, well inside 64 bits.
            // An 18th digit stops the scan with `at` still on it, so the number is refused further
            // down, at the latest by the check that all text was used.
            if (at - start >= 17)
                return false;
            value = value * 10 + (text[at] - '0');
            scale *= 10;
        }
        return at > start;
    };
    std::int64_t whole = 0, scale = 1;
    const bool hasWhole = digits(whole, scale);
    Rational value = whole;
    if (at < text.size() && text[at] == '/') {
        ++at;
        std::int64_t denominator = 0;
        // The zero test must come before the Rational is built, as a fraction needs a nonzero
        // denominator.
        if (!hasWhole || !digits(denominator, scale) || denominator == 0)
            return std::nullopt;
        value = Rational(whole, denominator);
    } else if (at < text.size() && text[at] == '.') {
        ++at;
        std::int64_t fraction = 0, fractionScale = 1;
        // Digits are needed on one side of the point only: "3." reads as 3 and ".5" as 1/2, but
        // "." alone is refused.
        if (!digits(fraction, fractionScale) && !hasWhole)
            return std::nullopt;
        value = value + Rational(fraction, fractionScale);
    } else if (!hasWhole) {
        return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    return negative ? -value : value;
}

// Strips spaces only, not tabs. The result is a view into the caller's characters and lives no
// longer than they do.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Fornberg's weights (Math. Comp. 51, 1988): c[i][m] is the weight of
// point i in the approximation of the m-th derivative at 0 from the points
// 0..n, built up one point at a time; exact in rationals.
std::vector<WideRational> fornberg(std::span<const Rational> points, int derivative)
{
    // Needs at least one point, since points[0] is read, and points that all differ, since each
    // difference of two points is a divisor. stencilWeights checks both before calling. For points
    // -1, 0, 1 and derivative 1 the result is -1/2, 0, 1/2.
    const std::size_t n = points.size();
    const int m = derivative;
    std::vector<std::vector<WideRational>> c(n, std::vector<WideRational>(std::size_t(m) + 1));
    WideRational c1 = 1;
    WideRational c4 = points[0];
    c[0][0] = 1;
    for (std::size_t i = 1; i < n; ++i) {
        // With i + 1 points, derivatives above the i-th have no approximation yet, so their
        // weights stay 0 and are not touched.
        const int mn = std::min(int(i), m);
        WideRational c2 = 1;
        const WideRational c5 = c4;
        c4 = points[i];
        for (std::size_t j = 0; j < i; ++j) {
            const WideRational c3 = WideRational(points[i]) - points[j];
            c2 *= c3;
            // The new point's weights are built from those of point i - 1 as they stood before
            // this round, so this block has to run before c[j] is updated below. By now c2 is the
            // product of the differences from point i to all earlier points, and c1 is the same
            // product from the round before.
            if (j == i - 1) {
                for (int k = mn; k >= 1; --k)
                    c[i][std::size_t(k)] = c1 *
                                           (WideRational(k) * c[i - 1][std::size_t(k) - 1] -
                                            c5 * c[i - 1][std::size_t(k)]) /
                                           c2;
                c[i][0] = -c1 * c5 * c[i - 1][0] / c2;
            }
            // k runs downward because c[j][k] needs the old c[j][k - 1]; going up would read a
            // value already overwritten. c[j][0] comes last for the same reason.
            for (int k = mn; k >= 1; --k)
                c[j][std::size_t(k)] =
                    (c4 * c[j][std::size_t(k)] - WideRational(k) * c[j][std::size_t(k) - 1]) / c3;
            c[j][0] = c4 * c[j][0] / c3;
        }
        c1 = c2;
    }
    std::vector<WideRational> weights;
    for (std::size_t i = 0; i < n; ++i)
        weights.push_back(c[i][std::size_t(m)]);
    return weights;
}

// The first moment past M_d that is not 0, and its index; a stencil of n
// points has one by j = n + d + 1 (as formulaRowFault looks for it).
std::optional<std::pair<int, WideRational>> firstMomentPast(const StencilWeights &s)
{
    // Example: offsets -1, 0, 1 with weights -1/2, 0, 1/2 and derivative 1. The search starts at j
    // = 2, where the sum is -1/2 + 1/2 = 0, and stops at j = 3 with 1/2 + 1/2 = 1, giving the pair
    // (3, 1). Moment d itself is not examined here.
    const int last = int(s.offsets.size()) + s.derivative + 1;
    for (int j = s.derivative + 1; j <= last; ++j) {
        WideRational sum = 0;
        for (std::size_t i = 0; i < s.offsets.size(); ++i)
            sum += WideRational(s.weights[i]) * power(WideRational(s.offsets[i]), j);
        if (!(sum == 0))
            return std::pair{j, sum};
    }
    return std::nullopt;
}

// A typed stencil's names, quotient and formula, kept for the program's
// life at a stable address (the formula's texts point into it).
struct TypedStencil
{
    std::string name;
    std::string caption;
    std::string quotient;
    Formula formula{};
};
} // namespace

Expected<std::vector<Rational>, std::string> parseStencilOffsets(std::string_view text)
{
    std::vector<Rational> offsets;
    // Only a wholly blank list gets this message. An empty item, as in "1,,2" or after a trailing
    // comma, reaches readOffset and is reported as not reading as a number.
    if (trimmed(text).empty())
        return std::string("no offsets");
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view item = trimmed(text.substr(0, comma));
        const std::optional<Rational> k = readOffset(item);
        if (!k)
            return "offset '" + std::string(item) + "' does not read as a number";
        // Checked here as well as in stencilWeights so that the message can quote the item as it
        // was typed. Range and repeats are left to stencilWeights.
        if (k->denominator() > 2)
            return "offset " + std::string(item) + " is no whole or half step";
        offsets.push_back(*k);
        if (comma == std::string_view::npos)
            return offsets;
        text.remove_prefix(comma + 1);
    }
}

Expected<StencilWeights, std::string> stencilWeights(std::span<const Rational> offsets,
                                                     int derivative)
{
    if (derivative < 1 || derivative > kMaxStencilDerivative)
        return "derivative order " + std::to_string(derivative) + " is not 1 to " +
               std::to_string(kMaxStencilDerivative);
    if (offsets.size() > kMaxStencilPoints)
        return std::to_string(offsets.size()) + " points: at most " +
               std::to_string(kMaxStencilPoints);
    StencilWeights s;
    s.derivative = derivative;
    s.offsets.assign(offsets.begin(), offsets.end());
    // Sorting puts equal offsets side by side, so comparing neighbours finds every repeat. It also
    // makes the result independent of the order in which the offsets came.
    std::sort(s.offsets.begin(), s.offsets.end());
    for (std::size_t i = 0; i < s.offsets.size(); ++i) {
        if (const std::string fault = offsetFault(s.offsets[i]); !fault.empty())
            return fault;
        if (i > 0 && s.offsets[i] == s.offsets[i - 1])
            return "offset " + offsetText(s.offsets[i]) + " is repeated";
    }
    const std::string mark = "f^(" + std::to_string(derivative) + ")";
    // Fewer than d + 1 points cannot determine a d-th derivative. This also catches an empty list,
    // which passes the loop above untouched, before fornberg reads its first point.
    if (s.offsets.size() < std::size_t(derivative) + 1)
        return std::to_string(s.offsets.size()) + (s.offsets.size() == 1 ? " point" : " points") +
               " cannot give " + mark + ": it needs " + std::to_string(derivative + 1);
    try {
        for (const WideRational &w : fornberg(s.offsets, derivative)) {
            if (!w.fitsRational())
                return std::string("its weights are beyond 64-bit fractions");
            s.weights.push_back(w.narrow());
            s.absWeightSum += abs(w);
        }
        const auto moment = firstMomentPast(s);
        if (!moment)
            return "no moment past " + std::to_string(derivative) + " is nonzero";
        // For offsets -1, 0, 1 and derivative 1 the first moment past M_1 is M_3 = 1, so the order
        // is 3 - 1 = 2 and the constant 1 / 3! = 1/6.
        s.order = moment->first - derivative;
        WideRational factorial = 1;
        for (int j = 2; j <= moment->first; ++j)
            factorial *= j;
        s.truncationConstant = abs(moment->second) / factorial;
    } catch (const std::overflow_error &) {
        return std::string("its weights or moments are beyond 128-bit fractions");
    }
    return s;
}

Expected<StencilQuotient, std::string> stencilQuotient(const StencilWeights &stencil)
{
    // The weights over their common denominator L, as whole numbers.
    constexpr std::int64_t kLargest = INT_MAX;
    std::int64_t common = 1;
    for (const Rational &w : stencil.weights) {
        // Both arguments of lcm are at most 2^31 - 1 here, so the result fits 64 bits. The test
        // below then returns before a larger value could enter the next round.
        if (w.denominator() <= kLargest)
            common = std::lcm(common, w.denominator());
        if (w.denominator() > kLargest || common > kLargest)
            return "its common denominator exceeds " + std::to_string(kLargest);
    }
    std::map<Rational, std::int64_t, bool (*)(Rational, Rational)> whole(
        [](Rational a, Rational b) { return a < b; });
    for (std::size_t i = 0; i < stencil.offsets.size(); ++i) {
        // Skipped before the half-step test, so a point such as 3/2 is no obstacle when its weight
        // is 0.
        if (stencil.weights[i] == 0)
            continue;
        const Rational k = stencil.offsets[i];
        if (k.denominator() == 2 && std::abs(k.numerator()) != 1)
            return "the point x " + std::string(k.numerator() < 0 ? "- " : "+ ") + abs(k).text() +
                   "*h is not formed: half steps are +-1/2 only";
        // `common` is a multiple of this weight's denominator, so the product is whole and its
        // numerator is all of it. For offsets -2 to 2 and derivative 1, `common` is 12 and the
        // numbers are 1, -8, 8, -1, with the 0 at x left out.
        const Rational c = stencil.weights[i] * Rational(common);
        if (std::abs(c.numerator()) > kLargest)
            return "its whole number " + c.text() + " exceeds " + std::to_string(kLargest);
        whole[k] = c.numerator();
    }
    // The terms: pairs (k, -k) with equal |w| first, then single points;
    // each from the largest |w| down, ties by offset ascending.
    struct Term
    {
        bool pair;
        std::int64_t magnitude;
        Rational key;
        // False when the term is subtracted; `magnitude` holds no sign.
        bool adds;
        std::string body;
    };
    std::vector<Term> terms;
    const auto f = [](Rational k) { return "f(" + offsetText(k) + ")"; };
    for (const auto &[k, c] : whole) {
        const auto mirror = whole.find(-k);
        // Offset 0 is its own mirror and would pair with itself, hence the explicit exclusion.
        const bool paired =
            !(k == 0) && mirror != whole.end() && std::abs(mirror->second) == std::abs(c);
        if (paired && k < 0)
            continue; // written with its positive partner
        if (!paired) {
            terms.push_back({false, std::abs(c), k, c > 0, f(k)});
        } else if (mirror->second == c) {
            terms.push_back({true, std::abs(c), k, c > 0, "(" + f(k) + " + " + f(-k) + ")"});
        } else {
            // With opposite signs the point of positive weight is written first, so the pair
            // always adds: 8 and -8 at 1 and -1 give 8*(f(1) - f(-1)), while -1 and 1 at 2 and -2
            // give (f(-2) - f(2)).
            const Rational plus = c > 0 ? k : -k;
            terms.push_back({true, std::abs(c), k, true, "(" + f(plus) + " - " + f(-plus) + ")"});
        }
    }
    std::stable_sort(terms.begin(), terms.end(), [](const Term &a, const Term &b) {
        if (a.pair != b.pair)
            return a.pair;
        if (a.magnitude != b.magnitude)
            return a.magnitude > b.magnitude;
        return a.key < b.key;
    });
    // A quotient starts with no minus: the first term that adds leads.
    const auto lead =
        std::find_if(terms.begin(), terms.end(), [](const Term &t) { return t.adds; });
    // Only the leading term moves; the others keep their order. Offsets 0 to 3 with derivative 2
    // have weights 2, -5, 4, -1, sorted as -5, 4, 2, -1, and become 4*f(2) - 5*f(1) + 2*f(0) -
    // f(3).
    if (lead != terms.end())
        std::rotate(terms.begin(), lead, lead + 1);
    const auto termText = [](const Term &t) {
        return t.magnitude == 1 ? t.body : std::to_string(t.magnitude) + "*" + t.body;
    };
    // Needs at least one nonzero weight. The weights from stencilWeights have one, as their moment
    // d is d! and not 0.
    std::string sum = termText(terms.front());
    for (std::size_t i = 1; i < terms.size(); ++i)
        sum += (terms[i].adds ? " + " : " - ") + termText(terms[i]);
    // A lone pair of weight 1 already carries its own parentheses; any other sum needs them so
    // that the division applies to the whole of it.
    if (terms.size() > 1 || terms.front().magnitude != 1 || !terms.front().pair)
        sum = "(" + sum + ")";
    std::string hPower = "h";
    for (int j = 1; j < stencil.derivative; ++j)
        hPower += "*h";
    // The parentheses make the power of h come first, before the factor: derivative 2 with common
    // denominator 12 divides by (12*(h*h)).
    if (stencil.derivative > 1)
        hPower = "(" + hPower + ")";
    return StencilQuotient{
        sum + " / " + (common == 1 ? hPower : "(" + std::to_string(common) + "*" + hPower + ")")};
}

std::string stencilName(std::span<const Rational> offsets)
{
    std::string name = "stencil(";
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        if (i > 0)
            name += ',';
        name += offsetText(offsets[i]);
    }
    return name + ")";
}

std::string stencilCaption(std::span<const Rational> offsets, int derivative)
{
    // The short form needs at least three whole offsets, each one more than the last, so a
    // descending list is written out one by one. An empty list is no run, which keeps front() and
    // back() from being called on it.
    bool run = offsets.size() >= 3;
    for (std::size_t i = 0; i < offsets.size() && run; ++i)
        run =
            offsets[i].denominator() == 1 && (i == 0 || offsets[i] == offsets[i - 1] + Rational(1));
    std::string text = "stencil ";
    if (run) {
        text += offsetCaption(offsets.front()) + "\u2026" + offsetCaption(offsets.back());
    } else {
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            if (i > 0)
                text += ' ';
            text += offsetCaption(offsets[i]);
        }
    }
    const bool known = derivative >= 1 && derivative <= kMaxStencilDerivative;
    return text + ", " +
           (known ? std::string(derivativeNames(derivative).mark)
                  : "f^(" + std::to_string(derivative) + ")");
}

namespace {
// The formula of a typed stencil or quotient, compiled from its row and
// checked as a row of the table is (formulaRowFault), kept for the
// program's life: the same key gives the same pointer, from any thread.
Expected<const Formula *, std::string> keptFormula(const std::string &key, std::string name,
                                                   std::string caption, std::string quotient,
                                                   int derivative, int order, double constant)
{
    // The lock is held through lookup, compilation and insertion, so two threads asking for the
    // same key cannot both compile it.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<TypedStencil>> kept;
    const std::lock_guard lock(mutex);
    // A hit ignores the other arguments, so the key has to determine all of them.
    if (const auto found = kept.find(key); found != kept.end())
        return &found->second->formula;
    // The strings are put in their final place on the heap before the row is made from them,
    // because the compiled formula points into them. They must not be changed or moved afterwards.
    auto entry = std::make_unique<TypedStencil>();
    entry->name = std::move(name);
    entry->caption = std::move(caption);
    entry->quotient = std::move(quotient);
    const FormulaRow row{entry->name,     entry->caption, derivative, order,
                         entry->quotient, constant,       kPink};
    // A refused row is not stored; the entry is dropped and the same request is checked anew next
    // time.
    if (const std::string fault = formulaRowFault(row); !fault.empty())
        return fault;
    entry->formula = compileFormula(row, kTypedStencilId);
    const Formula *formula = &entry->formula;
    // This moves only the owning pointer, not the entry, so the address taken above stays valid.
    // Nothing erases from the map.
    kept.emplace(key, std::move(entry));
    return formula;
}
} // namespace

Expected<const Formula *, std::string> stencilFormula(std::span<const Rational> offsets,
                                                      int derivative)
{
    const Expected<StencilWeights, std::string> weights = stencilWeights(offsets, derivative);
    if (!weights)
        return weights.error();
    const Expected<StencilQuotient, std::string> quotient = stencilQuotient(*weights);
    if (!quotient)
        return quotient.error();
    // The name uses the sorted offsets from the weights, not the argument, so 1,0,-1 and -1,0,1
    // share one key and one formula. The derivative is added because the same offsets serve
    // several.
    const std::string name = stencilName(weights->offsets);
    return keptFormula(name + " d=" + std::to_string(derivative), name,
                       stencilCaption(weights->offsets, derivative), quotient->text, derivative,
                       weights->order, weights->truncationConstant.toDouble());
}

Expected<const Formula *, std::string> quotientFormula(std::string_view text, int derivative)
{
    if (derivative < 1 || derivative > kMaxStencilDerivative)
        return "derivative order " + std::to_string(derivative) + " is not 1 to " +
               std::to_string(kMaxStencilDerivative);
    // Only the outer spaces go. Quotients that differ in inner spacing have different keys and are
    // kept as separate formulas.
    const std::string quotient(trimmed(text));
    // Compiling reads the quotient's points and their exact weights; the
    // order and constant it is given here are not checked yet.
    Formula probe;
    try {
        probe = compileFormula(
            FormulaRow{"quotient", "quotient", derivative, 1, quotient, 0, kPink}, kTypedStencilId);
    } catch (const std::invalid_argument &fault) {
        return std::string(fault.what());
    }
    StencilWeights stencil;
    stencil.derivative = derivative;
    for (const StencilPoint &point : probe.stencil) {
        // Doubling turns a half step into a whole number before the cast: 0.5 becomes 1 and then
        // 1/2, and -2 becomes -4/2 = -2.
        stencil.offsets.push_back(Rational(std::int64_t(2 * point.offset), 2));
        stencil.weights.push_back(point.exactWeight);
    }
    // The order and constant from the moments, as a typed stencil's; a
    // quotient that is no stencil of f^(d) (a multiple of it, another
    // derivative) is refused by the row's check with the reason.
    int order = 0;
    WideRational constant = 0;
    try {
        const auto moment = firstMomentPast(stencil);
        if (!moment)
            return "no moment past " + std::to_string(derivative) + " is nonzero";
        // A multiple passes this step: (f(1) - f(-1)) / h for derivative 1 has M_3 = 2, so order 2
        // and constant 1/3, though it computes twice the derivative. The refusal comes from
        // formulaRowFault inside keptFormula.
        order = moment->first - derivative;
        WideRational factorial = 1;
        for (int j = 2; j <= moment->first; ++j)
            factorial *= j;
        constant = abs(moment->second) / factorial;
    } catch (const std::overflow_error &) {
        return std::string("its weights or moments are beyond 128-bit fractions");
    }
    // The "quotient " prefix keeps these keys apart from those of typed stencils, which begin with
    // "stencil(", in the map both share.
    return keptFormula("quotient " + quotient + " d=" + std::to_string(derivative),
                       "quotient(" + quotient + ")",
                       quotient + ", " + std::string(derivativeNames(derivative).mark), quotient,
                       derivative, order, constant.toDouble());
}
