#include "experiments/Formula.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

namespace {
// The table. A new stencil formula is a new row with its quotient; the
// order of operations is the row's text.
const FormulaRow kRows[] = {
    {"forward", "forward (f(x+h)-f(x))/h", 1, 1, "(f(1) - f(0)) / h"},
    {"backward", "backward (f(x)-f(x-h))/h", 1, 1, "(f(0) - f(-1)) / h"},
    {"central", "central (f(x+h)-f(x-h))/2h", 1, 2, "(f(1) - f(-1)) / (2*h)"},
    {"five-point", "five-point", 1, 4, "((f(-2) - f(2)) + 8*(f(1) - f(-1))) / (12*h)"},
    {"seven-point", "seven-point", 1, 6,
     "((f(3) - f(-3)) + (9*(f(-2) - f(2)) + 45*(f(1) - f(-1)))) / (60*h)"},
    // (4 c(h/2) - c(h)) / 3 with c the central difference.
    {"richardson", "Richardson (central at h, h/2)", 1, 4,
     "(4*((f(1/2) - f(-1/2)) / h) - (f(1) - f(-1)) / (2*h)) / 3"},
    // Im f(x+ih)/h = f'(x) - h^2 f'''(x)/6 + ...; no cancellation.
    {"complex-step", "complex step Im f(x+ih)/h", 1, 2, "", FormulaKind::ComplexStep, 1.0 / 6},
    {"three-point", "three-point (f(x+h)-2f(x)+f(x-h))/h^2", 2, 2,
     "(f(-1) + (f(1) - 2*f(0))) / (h*h)"},
    {"five-point", "five-point", 2, 4,
     "((16*(f(1) + f(-1)) - 30*f(0)) - (f(2) + f(-2))) / (12*(h*h))"},
    {"forward", "forward (f(x+2h)-2f(x+h)+f(x))/h^2", 2, 1, "((f(2) - 2*f(1)) + f(0)) / (h*h)"},
};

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
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
            value = value * 10 + (text_[at_++] - '0');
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
// or a number, times h^power.
struct Form
{
    std::map<double, double> terms; // offset -> coefficient; empty for a number
    double number = 1;
    int power = 0;
    bool isNumber() const { return terms.empty(); }
};

// The stencil of a quotient: run its steps on forms. The weights come out
// as the quotient's own whole numbers combined, so 8/12 is the Double of
// 8/12.
std::map<double, double> weightsOf(const QuotientReader &read, int derivative)
{
    std::vector<Form> stack;
    const auto bad = [] { throw std::invalid_argument("formula quotient is not a stencil"); };
    for (const QuotientStep &step : read.steps) {
        if (step.op == QuotientStep::Value) {
            Form f;
            f.terms[read.offsets[std::size_t(step.index)]] = 1;
            stack.push_back(f);
            continue;
        }
        if (step.op == QuotientStep::Whole || step.op == QuotientStep::H) {
            Form n;
            n.number = step.op == QuotientStep::Whole ? step.index : 1;
            n.power = step.op == QuotientStep::H;
            stack.push_back(n);
            continue;
        }
        Form b = stack.back();
        stack.pop_back();
        Form &a = stack.back();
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
        default: // Div
            if (!b.isNumber())
                bad();
            for (auto &term : a.terms)
                term.second /= b.number;
            if (a.isNumber())
                a.number /= b.number;
            a.power -= b.power;
            break;
        }
    }
    if (stack.size() != 1 || stack.back().isNumber() || stack.back().power != -derivative)
        bad();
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

// The compiled table, built on first use.
const std::vector<Formula> &table()
{
    static const std::vector<Formula> all = [] {
        std::vector<Formula> compiled;
        for (const FormulaRow &row : kRows)
            compiled.push_back(compileFormula(row, FormulaId(compiled.size())));
        return compiled;
    }();
    return all;
}
} // namespace

Formula compileFormula(const FormulaRow &row, FormulaId id)
{
    Formula formula{
        id,           row.name, row.caption, row.derivative, row.order, row.kind,
        row.quotient, {},       {},          false,          0,         row.truncationConstant};
    if (row.kind != FormulaKind::Stencil)
        return formula;
    QuotientReader read(row.quotient);
    read.read();
    for (const auto &[offset, weight] : weightsOf(read, row.derivative))
        if (weight != 0)
            formula.stencil.push_back({offset, weight});
    // The Value steps name their point's place in the ascending stencil.
    formula.quotient = read.steps;
    for (QuotientStep &step : formula.quotient) {
        if (step.op != QuotientStep::Value)
            continue;
        const double k = read.offsets[std::size_t(step.index)];
        const auto at = std::find_if(formula.stencil.begin(), formula.stencil.end(),
                                     [k](const StencilPoint &p) { return p.offset == k; });
        if (at == formula.stencil.end())
            throw std::invalid_argument("formula quotient '" + std::string(row.quotient) + "': f(" +
                                        std::to_string(k) + ") cancels out");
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
