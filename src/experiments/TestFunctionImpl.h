#pragma once

#include <cstdint>
#include <string>

#include "experiments/EnumCount.h"
#include "experiments/Mpfr.h"
#include "experiments/Tape.h"
#include "experiments/TestFunction.h"

// The built-in functions. Their values come from compiled code
// (builtInValue), their exact derivatives from the row's expression. A row
// of None (noisy-sin) is its expression, values and derivatives.
enum class BuiltIn {
    None,
    Sin,
    Cos,
    Exp,
    Cube,
    AbsCube,
    Runge,
    Ln,
    Atan,
    Sqrt,
    Exp4x,
    X2Ln,
    Inverse,
    ExpX2
};

struct FunctionImpl
{
    std::string name;
    std::string caption;
    BuiltIn builtIn = BuiltIn::None;
    // The typed expression, or the row's expression of a built-in.
    Tape tape;
    // The realisation of the expression's noise terms (TestFunction::withSeed).
    unsigned seed = 0;
    // The expression has noise terms (noise, unoise, round): its values
    // are those of its arithmetic, not of an exact value.
    bool noisy = false;
};

// Why f has no exact value at a point: not defined there (a zero divisor,
// a pole, outside a domain), refused (an argument too large to reduce
// exactly within milliseconds), or beyond binary128's range.
enum class ExactValueFault { NotDefined, Refused, Beyond };

// hi + lo of an MPFR number: hi its rounding to binary128 (not finite when
// it is beyond binary128's range), lo the rest rounded to binary128; `rest`
// is scratch space of the number's precision or more.
ExactValue exactValueOf(mpfr_srcptr value, mpfr_ptr rest);

// f(x) to about 60 digits at a stored point x of any precision (exact in
// binary128), from 256-bit MPFR arithmetic; noise terms count 0.
Expected<ExactValue, ExactValueFault> exactValue(const FunctionImpl &f, __float128 x);

// A number in [-1, 1] from 64 bits, through splitmix64's finaliser: the
// same bits give the same number on every run.
inline long double noiseOfBits(std::uint64_t bits)
{
    return static_cast<long double>(mixBits(bits) >> 11) * 0x1p-52L - 1;
}

// f(x) of a built-in in the arithmetic of Math.
template <typename Math>
typename Math::Value builtInValue(BuiltIn id, const typename Math::Value &x, Math &m)
{
    switch (id) {
    case BuiltIn::Cos:
        return m.cos(x);
    case BuiltIn::Exp:
        return m.exp(x);
    case BuiltIn::Cube:
        return m.mul(m.mul(x, x), x);
    case BuiltIn::AbsCube: {
        const typename Math::Value a = m.abs(x);
        return m.mul(m.mul(a, a), a);
    }
    case BuiltIn::Runge:
        return m.div(m.number(1), m.add(m.number(1), m.mul(m.number(25), m.mul(x, x))));
    case BuiltIn::Ln:
        return m.log(x);
    case BuiltIn::Sin:
        return m.sin(x);
    case BuiltIn::Atan:
        return m.atan(x);
    case BuiltIn::Sqrt:
        return m.sqrt(x);
    case BuiltIn::Exp4x:
        return m.exp(m.mul(m.number(4), x));
    case BuiltIn::X2Ln:
        return m.mul(m.mul(x, x), m.log(x));
    case BuiltIn::Inverse:
        return m.div(m.number(1), x);
    case BuiltIn::ExpX2:
        return m.exp(m.mul(x, x));
    case BuiltIn::None:
        break;
    }
    // An expression has no built-in value: functionValue runs its tape.
    unnamedEnumValue("built-in function");
}

// f(x) in Math: compiled for a built-in, the tape for an expression.
template <typename Math>
typename Math::Value functionValue(const FunctionImpl &f, const typename Math::Value &x, Math &m)
{
    if (f.builtIn != BuiltIn::None)
        return builtInValue(f.builtIn, x, m);
    return runTape(f.tape, x, m);
}
