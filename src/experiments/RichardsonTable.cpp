/*
 * Builds a triangular table of extrapolated difference quotients, row by row, and turns it into
 * text. richardsonStep finds from the exact stencil moments which powers of h the error holds, and
 * richardsonTable uses them to combine each value with its neighbour to the left and the one above
 * that. Only the previous row's values are needed, and a failed value passes its failure on to
 * those built from it. A missing reference derivative gives a table with a failure text and no
 * rows.
 */
#include "experiments/RichardsonTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "experiments/Arithmetic.h"

namespace {
// The moment sum of w_i k_i^n of the stencil, exactly.
Rational moment(const Formula &formula, int n)
{
    Rational sum;
    for (const StencilPoint &point : formula.stencil) {
        // Offsets are whole or halves: 2k is whole.
        const Rational k(std::int64_t(std::lround(2 * point.offset)), 2);
        // n = 0 leaves the power at 1 even for offset 0, so the zeroth moment is the plain sum of
        // the weights.
        Rational power(1);
        for (int i = 0; i < n; ++i)
            power *= k;
        sum += point.exactWeight * power;
    }
    return sum;
}

std::string numberText(double value)
{
    // 17 significant digits read back as the same Double; sign, point and exponent included, that
    // fits in 32 characters.
    char text[32];
    return std::string(text,
                       std::to_chars(text, text + 32, value, std::chars_format::general, 17).ptr);
}
} // namespace

// The offsets -1, 0, 1 with weights -1/2, 0, 1/2 have d = 1 and p = 2; their fourth moment is -1/2
// + 1/2 = 0, so the step is 2. The forward difference on 0, 1 has p = 1 and third moment 1, so the
// step is 1. The test is exact because the moments are rationals.
int richardsonStep(const Formula &formula)
{
    if (formula.kind == FormulaKind::ComplexStep)
        return 2;
    // The term after the leading one: absent in a symmetric stencil.
    return moment(formula, formula.derivative + formula.order + 1) == Rational(0) ? 2 : 1;
}

RichardsonTable richardsonTable(const Experiment &experiment, double x, double h0, int rowCount)
{
    RichardsonTable table;
    const Reference ref = reference(experiment, x);
    if (ref.failed) {
        table.failure = ref.reason.empty() ? "no exact derivative at x" : ref.reason;
        return table;
    }
    rowCount = std::clamp(rowCount, 1, kMostRichardsonRows);
    const int step = richardsonStep(*experiment.formula);
    // Order 2 with step 2 gives 2, 4, 6, ...; one entry fewer than the rows, since the first
    // column removes nothing.
    for (int j = 1; j < rowCount; ++j)
        table.powers.push_back(experiment.formula->order + (j - 1) * step);
    table.digits = precisionInfo(experiment.precision).valueDigits;
    const __float128 g = ref.g.hi + ref.g.lo;
    std::vector<std::optional<__float128>> previous;
    for (int k = 0; k < rowCount; ++k) {
        // Each width is scaled from h0, not from the last stored width, so rounding to the format
        // does not build up down the rows.
        const double h = storedIn(experiment.precision, std::ldexp(h0, -k));
        table.widths.push_back(h);
        std::vector<std::optional<__float128>> values;
        std::vector<RichardsonCell> cells;
        // The first column: the sweep's cell at this h.
        const PointError first = pointError(experiment, ref, h);
        values.push_back(first.failed ? std::nullopt : differenceValue(experiment, ref.x, h));
        cells.push_back({first.D, first.error, first.failed});
        // Row k has columns 0 to k and the previous row 0 to k - 1, so j - 1 is inside both; row 0
        // skips the loop while previous is still empty.
        for (int j = 1; j <= k; ++j) {
            const std::optional<__float128> &now = values[std::size_t(j - 1)];
            const std::optional<__float128> &before = previous[std::size_t(j - 1)];
            std::optional<__float128> t;
            if (now && before) {
                const int q = table.powers[std::size_t(j - 1)];
                t = withArithmetic(experiment.precision, [&]<typename A>(A) {
                    using Work = typename A::Work;
                    // Values are carried in binary128, so both operands pass through the storage
                    // format first and the step sees just what that format can hold.
                    const Work a = static_cast<Work>(static_cast<typename A::Store>(*now));
                    const Work b = static_cast<Work>(static_cast<typename A::Store>(*before));
                    // For q = 2 the divisor is 3: with 1.04 at h and 1.01 at h/2, the change is
                    // -0.03 / 3 = -0.01 and the result 1.00.
                    const Work divisor = A::round(static_cast<Work>(std::ldexp(1.0L, q)) - 1);
                    const Work change = A::round(A::round(a - b) / divisor);
                    return static_cast<__float128>(
                        static_cast<typename A::Store>(A::round(a + change)));
                });
                if (!isFiniteValue(*t))
                    t.reset();
            }
            RichardsonCell cell;
            cell.failed = !t;
            if (t) {
                cell.value = *t;
                __float128 error = distance(*t, ref.g);
                if (experiment.relative) {
                    // A relative error has no meaning against a derivative of 0, so the cell fails
                    // instead of dividing by it.
                    if (g == 0)
                        cell.failed = true;
                    else
                        error /= fabsq(g);
                }
                cell.error = storedError(experiment.precision, error);
                cell.failed = cell.failed || !finiteq(cell.error);
            }
            // An empty value here fails the next column in this row and in the row below.
            values.push_back(cell.failed ? std::nullopt : t);
            cells.push_back(cell);
        }
        table.rows.push_back(std::move(cells));
        previous = std::move(values);
    }
    return table;
}

double digitsGained(const RichardsonTable &table, std::size_t row, std::size_t column)
{
    // The column must not exceed the row, as rows are triangular. An error going from 4e-5 to 4e-8
    // gains 3 digits; a worse one gives a negative gain.
    const RichardsonCell &first = table.rows[row][0], &cell = table.rows[row][column];
    if (first.failed || cell.failed || first.error == 0 || cell.error == 0)
        return 0;
    return log10AsDouble(first.error / cell.error);
}

std::string richardsonText(const RichardsonTable &table, char separator)
{
    std::string text = "h";
    text += separator;
    text += "D";
    for (const int q : table.powers)
        text += separator + std::string("R(h^") + std::to_string(q) + ')';
    text += '\n';
    // The last row is the longest and has as many columns as there are rows. Shorter rows are
    // filled with empty cells, so each line has the same number of separators.
    const std::size_t columns = table.rows.size();
    for (std::size_t k = 0; k < table.rows.size(); ++k) {
        text += numberText(table.widths[k]);
        for (std::size_t j = 0; j < columns; ++j) {
            text += separator;
            if (j < table.rows[k].size())
                text += table.rows[k][j].failed ? "fail"
                                                : wideText(table.rows[k][j].error, table.digits);
        }
        text += '\n';
    }
    return text;
}
