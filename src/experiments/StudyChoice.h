#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "experiments/Formula.h"
#include "experiments/Precision.h"

// A set of derivative orders, 1 to kMaxDerivative: DerivativeSet{1, 2}.
class DerivativeSet
{
  public:
    constexpr DerivativeSet() = default;
    DerivativeSet(std::initializer_list<int> orders)
    {
        for (const int d : orders)
            set(d);
    }

    // Whether order d is in the set; false for a d beyond 1 to
    // kMaxDerivative.
    constexpr bool has(int d) const { return isOrder(d) && (m_bits >> (d - 1) & 1u) != 0; }
    // Adds or removes order d, which must be 1 to kMaxDerivative.
    void set(int d, bool on = true)
    {
        if (!isOrder(d))
            throw std::out_of_range("derivative order " + std::to_string(d) + " is not 1 to " +
                                    std::to_string(kMaxDerivative));
        m_bits = on ? m_bits | 1u << (d - 1) : m_bits & ~(1u << (d - 1));
    }
    constexpr bool empty() const { return m_bits == 0; }
    // The orders, ascending.
    std::vector<int> orders() const
    {
        std::vector<int> out;
        for (int d = 1; d <= kMaxDerivative; ++d)
            if (has(d))
                out.push_back(d);
        return out;
    }
    constexpr bool operator==(const DerivativeSet &) const = default;

    static constexpr bool isOrder(int d) { return d >= 1 && d <= kMaxDerivative; }

  private:
    unsigned m_bits = 0;
};

// What the study computes. Each chosen formula whose derivative is chosen,
// in the order of `formulas`, is computed in each chosen precision.
struct StudyChoice
{
    std::string function = "sin";
    DerivativeSet derivatives{1, 2};
    std::vector<FormulaId> formulas = {FormulaId::Central, FormulaId::ThreePoint2};
    // Typed stencils, their offsets as typed ("-2,-1,0,1,2"): each gives a
    // curve for every chosen derivative, after the formulas' curves.
    std::vector<std::string> stencils;
    std::vector<Precision> precisions = {Precision::X87};
    double x = 0;
    double hFrom = 1E-16, hTo = 1;
    int hPoints = 400;
    double x0 = 0, x1 = 10;
    int alongIntervals = 1000;
    double alongH = 1E-3;
    bool relative = false;
    bool models = true;
    // The realisation of the function's noise terms (TestFunction::withSeed):
    // every experiment of the study draws it.
    unsigned seed = 0;
};
