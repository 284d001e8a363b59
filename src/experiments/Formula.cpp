#include "experiments/Formula.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

namespace {
// The table. A new stencil formula is a new row with its quotient; the
// order of operations is the row's text. Each row states its order and its
// truncation constant, which the table checks against the stencil
// (formulaRowFault).
constexpr FormulaRow kRows[] = {
    {"forward", "forward (f(x+h)-f(x))/h", 1, 1, "(f(1) - f(0)) / h", 1.0 / 2, kBlue},
    {"backward", "backward (f(x)-f(x-h))/h", 1, 1, "(f(0) - f(-1)) / h", 1.0 / 2, kRed},
    {"central", "central (f(x+h)-f(x-h))/2h", 1, 2, "(f(1) - f(-1)) / (2*h)", 1.0 / 6, kGreen},
    {"five-point", "five-point", 1, 4, "((f(-2) - f(2)) + 8*(f(1) - f(-1))) / (12*h)", 1.0 / 30,
     kOrange},
    {"seven-point", "seven-point", 1, 6,
     "((f(3) - f(-3)) + (9*(f(-2) - f(2)) + 45*(f(1) - f(-1)))) / (60*h)", 1.0 / 140, kPurple},
    // (4 c(h/2) - c(h)) / 3 with c the central difference.
    {"richardson", "Richardson (central at h, h/2)", 1, 4,
     "(4*((f(1/2) - f(-1/2)) / h) - (f(1) - f(-1)) / (2*h)) / 3", 1.0 / 480, kBrown},
    // Im f(x+ih)/h = f'(x) - h^2 f'''(x)/6 + ...; no cancellation.
    {"complex-step", "complex step Im f(x+ih)/h", 1, 2, "", 1.0 / 6, kBlack,
     FormulaKind::ComplexStep},
    {"three-point", "three-point (f(x+h)-2f(x)+f(x-h))/h^2", 2, 2,
     "(f(-1) + (f(1) - 2*f(0))) / (h*h)", 1.0 / 12, kBlue},
    {"five-point", "five-point", 2, 4,
     "((16*(f(1) + f(-1)) - 30*f(0)) - (f(2) + f(-2))) / (12*(h*h))", 1.0 / 90, kRed},
    {"forward", "forward (f(x+2h)-2f(x+h)+f(x))/h^2", 2, 1, "((f(2) - 2*f(1)) + f(0)) / (h*h)", 1.0,
     kGreen},
    // The central rows of the higher derivatives, each on the fewest points
    // that give order 2, written in the canonical order of a typed stencil
    // (stencilQuotient), so that typing their offsets computes the same bits.
    {"central3", "central3 (f(x+2h)-2f(x+h)+2f(x-h)-f(x-2h))/2h^3", 3, 2,
     "(2*(f(-1) - f(1)) + (f(2) - f(-2))) / (2*(h*h*h))", 1.0 / 4, kPurple},
    {"central4", "central4 (f(x+2h)-4f(x+h)+6f(x)-4f(x-h)+f(x-2h))/h^4", 4, 2,
     "((f(2) + f(-2)) - 4*(f(1) + f(-1)) + 6*f(0)) / (h*h*h*h)", 1.0 / 6, kOrange},
    {"central5", "central5 on x-3h...x+3h", 5, 2,
     "(5*(f(1) - f(-1)) + 4*(f(-2) - f(2)) + (f(3) - f(-3))) / (2*(h*h*h*h*h))", 1.0 / 3, kBrown},
    {"central6", "central6 on x-3h...x+3h", 6, 2,
     "(15*(f(1) + f(-1)) - 6*(f(2) + f(-2)) + (f(3) + f(-3)) - 20*f(0)) / (h*h*h*h*h*h)", 1.0 / 4,
     kPink},
};
static_assert(std::size(kRows) == kFormulaCount, "a row for every formula");

// A quotient read into postfix steps; Value steps hold the offset's place
// in `offsets` until the stencil is sorted.
class QuotientReader
{
  public:
    explicit QuotientReader(std::string_view text) : text_(text) {}

    void read()
    {
        sum();
        skipBlanks();
        if (at_ != text_.size())
            fail("unexpected text");
    }

    std::vector<QuotientStep> steps;
    std::vector<double> offsets;

  private:
    // Operands joined by + and -, left to right.
    void sum() { chain('+', QuotientStep::Add, '-', QuotientStep::Sub, &QuotientReader::product); }
    // Factors joined by * and /, left to right.
    void product()
    {
        chain('*', QuotientStep::Mul, '/', QuotientStep::Div, &QuotientReader::factor);
    }
    void chain(char one, QuotientStep::Op oneOp, char other, QuotientStep::Op otherOp,
               void (QuotientReader::*operand)())
    {
        (this->*operand)();
        for (;;) {
            const bool first = take(one);
            if (!first && !take(other))
                return;
            (this->*operand)();
            steps.push_back({first ? oneOp : otherOp});
        }
    }
    void factor()
    {
        if (take('(')) {
            sum();
            expect(')');
        } else if (take('h')) {
            steps.push_back({QuotientStep::H});
        } else if (take('f')) {
            expect('(');
            steps.push_back({QuotientStep::Value, place(offset())});
            expect(')');
        } else {
            steps.push_back({QuotientStep::Whole, whole()});
        }
    }
    // k or k/2 with an optional sign.
    double offset()
    {
        skipBlanks();
        const bool negative = at_ < text_.size() && text_[at_] == '-';
        if (negative)
            ++at_;
        double k = whole();
        if (take('/')) {
            if (k != 1 || whole() != 2)
                fail("a stencil offset is whole or a half");
            k = 0.5;
        }
        return negative ? -k : k;
    }
    int whole()
    {
        skipBlanks();
        int value = 0;
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            const int digit = text_[at_] - '0';
            if (value > (INT_MAX - digit) / 10)
                fail("a whole number beyond " + std::to_string(INT_MAX));
            value = value * 10 + digit;
            ++at_;
        }
        if (at_ == start)
            fail("a number, h, f(k) or '(' expected");
        return value;
    }
    int place(double k)
    {
        const auto found = std::find(offsets.begin(), offsets.end(), k);
        if (found != offsets.end())
            return int(found - offsets.begin());
        offsets.push_back(k);
        return int(offsets.size()) - 1;
    }
    void skipBlanks()
    {
        while (at_ < text_.size() && text_[at_] == ' ')
            ++at_;
    }
    bool take(char c)
    {
        skipBlanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void expect(char c)
    {
        if (!take(c))
            fail(std::string("'") + c + "' expected");
    }
    [[noreturn]] void fail(const std::string &what) const
    {
        throw std::invalid_argument("formula quotient '" + std::string(text_) + "': " + what +
                                    " at position " + std::to_string(at_ + 1));
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// A value of the quotient read symbolically: sum of coefficient * f(k),
// or a number, times h^power; the numbers Doubles or exact rationals.
template <typename Number> struct Form
{
    std::map<double, Number> terms; // offset -> coefficient; empty for a number
    Number number = 1;
    int power = 0;
    bool isNumber() const { return terms.empty(); }
};

// The stencil of a quotient: run its steps on forms. In Doubles the
// weights come out as the quotient's own whole numbers combined, so 8/12 is
// the Double of 8/12; in rationals they are exact.
template <typename Number>
std::map<double, Number> weightsOf(const QuotientReader &read, int derivative)
{
    std::vector<Form<Number>> stack;
    const auto bad = [] { throw std::invalid_argument("formula quotient is not a stencil"); };
    for (const QuotientStep &step : read.steps) {
        if (step.op == QuotientStep::Value) {
            Form<Number> f;
            f.terms[read.offsets[std::size_t(step.index)]] = 1;
            stack.push_back(f);
            continue;
        }
        if (step.op == QuotientStep::Whole || step.op == QuotientStep::H) {
            Form<Number> n;
            n.number = step.op == QuotientStep::Whole ? step.index : 1;
            n.power = step.op == QuotientStep::H;
            stack.push_back(n);
            continue;
        }
        Form<Number> b = stack.back();
        stack.pop_back();
        Form<Number> &a = stack.back();
        switch (step.op) {
        case QuotientStep::Add:
        case QuotientStep::Sub:
            if (a.isNumber() || b.isNumber() || a.power != b.power)
                bad();
            for (const auto &[k, w] : b.terms)
                a.terms[k] += step.op == QuotientStep::Add ? w : -w;
            break;
        case QuotientStep::Mul:
            if (!a.isNumber() && !b.isNumber())
                bad();
            if (a.isNumber())
                std::swap(a, b);
            for (auto &term : a.terms)
                term.second *= b.number;
            if (a.isNumber())
                a.number *= b.number;
            a.power += b.power;
            break;
        case QuotientStep::Div:
            if (!b.isNumber())
                bad();
            for (auto &term : a.terms)
                term.second /= b.number;
            if (a.isNumber())
                a.number /= b.number;
            a.power -= b.power;
            break;
        case QuotientStep::Value:
        case QuotientStep::Whole:
        case QuotientStep::H:
            break; // pushed above
        }
    }
    if (stack.size() != 1 || stack.back().isNumber())
        bad();
    if (const int divisor = -stack.back().power; divisor != derivative)
        throw std::invalid_argument("formula quotient divides by h^" + std::to_string(divisor) +
                                    ", not by h^" + std::to_string(derivative));
    return stack.back().terms;
}

double absWeightSum(std::span<const StencilPoint> stencil)
{
    double sum = 0;
    for (const StencilPoint &point : stencil)
        sum += std::fabs(point.weight);
    return sum;
}

// C = |sum w_i k_i^(p+d)| / (p+d)!: the first term of the Taylor expansion
// that the stencil does not cancel.
double truncationConstant(std::span<const StencilPoint> stencil, int p, int d)
{
    const int n = p + d;
    double sum = 0;
    double factorial = 1;
    for (int i = 2; i <= n; ++i)
        factorial *= i;
    for (const StencilPoint &point : stencil)
        sum += point.weight * std::pow(point.offset, n);
    return std::fabs(sum) / factorial;
}

// The compiled table, built on first use. A row that is not what it states
// stops a debug build here; the tests check every row in every build.
const std::vector<Formula> &table()
{
    static const std::vector<Formula> all = [] {
        std::vector<Formula> compiled;
        for (const FormulaRow &row : kRows) {
            assert(formulaRowFault(row).empty());
            compiled.push_back(compileFormula(row, FormulaId(compiled.size())));
        }
        return compiled;
    }();
    return all;
}

[[noreturn]] void refuse(const FormulaRow &row, const std::string &why)
{
    throw std::invalid_argument("formula quotient '" + std::string(row.quotient) + "': " + why);
}

// The exact weights of a read quotient; a quotient whose numbers leave the
// rationals' range, or that divides by 0, is refused.
std::map<double, Rational> exactWeightsOf(const FormulaRow &row, const QuotientReader &read)
{
    try {
        return weightsOf<Rational>(read, row.derivative);
    } catch (const std::overflow_error &) {
        refuse(row, "its weights are too large");
    } catch (const std::domain_error &) {
        refuse(row, "it divides by 0");
    }
}

// What the exact weights of a stencil say against its row: empty when M_j
// = sum w_i k_i^j is 0 for j < p + d except M_d = d!, M_(p+d) is not 0, and
// |M_(p+d)| / (p+d)! is the stated constant.
std::string stencilFault(const FormulaRow &row, std::span<const StencilPoint> stencil)
{
    // In 128 bits: k^j of a wide stencil (14^22) leaves 64 bits.
    const auto moment = [stencil](int j) {
        WideRational sum = 0;
        for (const StencilPoint &point : stencil)
            sum += WideRational(point.exactWeight) *
                   power(WideRational(Rational(std::int64_t(2 * point.offset), 2)), j);
        return sum;
    };
    const int d = row.derivative;
    const std::string derivative = "f^(" + std::to_string(d) + ")";
    WideRational factorial = 1;
    for (int j = 0; j < d; ++j) {
        if (!(moment(j) == 0))
            return "no multiple of " + derivative + ": moment " + std::to_string(j) + " is " +
                   moment(j).text();
        factorial *= std::int64_t(j) + 1;
    }
    if (!(moment(d) == factorial))
        return "computes " + (moment(d) / factorial).text() + " " + derivative;
    // The first moment past d that does not vanish gives the order; a
    // stencil of n points has one by j = n + d + 1.
    int n = d + 1;
    const int last = int(stencil.size()) + d + 1;
    for (; n <= last && moment(n) == 0; ++n)
        factorial *= n;
    if (n > last)
        return "no moment past " + std::to_string(d) + " is nonzero";
    factorial *= n;
    if (n - d != row.order)
        return "order " + std::to_string(n - d) + ", not " + std::to_string(row.order);
    const WideRational constant = abs(moment(n)) / factorial;
    if (constant.toDouble() != row.truncationConstant) {
        char stated[32];
        std::snprintf(stated, sizeof stated, "%.17g", row.truncationConstant);
        return "truncation constant " + constant.text() + ", not " + stated;
    }
    return {};
}
} // namespace

Formula compileFormula(const FormulaRow &row, FormulaId id)
{
    Formula formula{
        id, row.name, row.caption, row.derivative,         row.order, row.kind, row.quotient, {},
        {}, false,    0,           row.truncationConstant, row.colour};
    if (row.kind != FormulaKind::Stencil)
        return formula;
    QuotientReader read(row.quotient);
    read.read();
    const std::map<double, double> weights = weightsOf<double>(read, row.derivative);
    for (const auto &[offset, exact] : exactWeightsOf(row, read))
        if (exact != 0)
            formula.stencil.push_back({offset, weights.at(offset), exact});
    // The Value steps name their point's place in the ascending stencil.
    formula.quotient = read.steps;
    for (QuotientStep &step : formula.quotient) {
        if (step.op != QuotientStep::Value)
            continue;
        const double k = read.offsets[std::size_t(step.index)];
        const auto at = std::find_if(formula.stencil.begin(), formula.stencil.end(),
                                     [k](const StencilPoint &p) { return p.offset == k; });
        if (at == formula.stencil.end())
            refuse(row, "f(" + std::to_string(k) + ") cancels out");
        step.index = int(at - formula.stencil.begin());
    }
    int depth = 0, deepest = 0;
    for (const QuotientStep &step : formula.quotient) {
        depth += step.op <= QuotientStep::H ? 1 : -1;
        deepest = std::max(deepest, depth);
    }
    if (formula.stencil.size() > kMaxQuotientSize || deepest > int(kMaxQuotientSize))
        throw std::invalid_argument("formula quotient '" + std::string(row.quotient) +
                                    "' is too long");
    for (const StencilPoint &point : formula.stencil)
        formula.hasHalfSteps = formula.hasHalfSteps || point.offset != std::trunc(point.offset);
    formula.absWeightSum = absWeightSum(formula.stencil);
    formula.truncationConstant = truncationConstant(formula.stencil, row.order, row.derivative);
    return formula;
}

std::string formulaRowFault(const FormulaRow &row)
{
    // The complex step is no quotient of stored values: Im f(x + i*h) / h
    // has no weights whose moments could be taken. Its order and constant
    // come from the expansion Im f(x + i*h) = h f'(x) - h^3 f'''(x) / 6 + ...
    // and stand in its row.
    switch (row.kind) {
    case FormulaKind::ComplexStep:
        return {};
    case FormulaKind::Stencil:
        break;
    }
    try {
        const Formula formula = compileFormula(row, FormulaId(0));
        return stencilFault(row, formula.stencil);
    } catch (const std::exception &fault) {
        return fault.what();
    }
}

std::span<const FormulaRow> formulaRows()
{
    return kRows;
}

std::span<const Formula> formulas()
{
    return table();
}

const Formula *formulaByName(std::string_view name, int derivative)
{
    for (const Formula &formula : table())
        if (formula.name == name && formula.derivative == derivative)
            return &formula;
    return nullptr;
}
