#pragma once

#include <string>
#include <vector>

#include "experiments/Experiment.h"

// Richardson extrapolation of a difference formula, as a table: row k holds
// D at h_k = h0 / 2^k (h_k stored in the precision), then the extrapolations
//     T(k, j) = T(k, j-1) + (T(k, j-1) - T(k-1, j-1)) / (2^q_j - 1),
// each operation rounded to the precision, where q_j = p + (j-1) s is the
// power of h the j-th step removes: p the formula's order, s = 2 when its
// error has only every other power (a symmetric stencil, the complex step),
// else 1. Every entry's error is measured against the exact derivative, as
// the sweep over h measures its cells: the first column is the sweep's
// error at those h, bit for bit.

struct RichardsonCell
{
    WideReal value = 0; // T(k, j) as the precision stores it
    WideReal error = 0; // |T(k, j) - g| (relative: / |g|), as pointError stores it
    bool failed = false;
};

struct RichardsonTable
{
    std::vector<double> widths;                    // h_k as stored
    std::vector<int> powers;                       // q_j for j = 1, 2, ...
    std::vector<std::vector<RichardsonCell>> rows; // row k: columns 0..k
    // The significant digits of its values in text: the precision's.
    int digits = 17;
    // Why the whole table failed (no derivative at x...); empty otherwise.
    std::string failure;
};

// The power step s of the formula's error expansion: 2 or 1.
int richardsonStep(const Formula &formula);

// The table of `rowCount` rows (1 to kMostRichardsonRows) at x from h0.
constexpr int kMostRichardsonRows = 20;
RichardsonTable richardsonTable(const Experiment &experiment, double x, double h0, int rowCount);

// The digits an extrapolation gains over its row's first value:
// log10(error(k, 0) / error(k, j)); 0 where either failed or is 0.
double digitsGained(const RichardsonTable &table, std::size_t row, std::size_t column);

// The table as text: a header (h, D, then R1, R2, ... for the columns) and
// a line per row, h with 17 significant digits and each value's error with
// the precision's digits (17, extended 21, binary128 36; "fail" where it
// failed), cells separated by `separator` (a tab for the
// clipboard, a comma for CSV).
std::string richardsonText(const RichardsonTable &table, char separator);
