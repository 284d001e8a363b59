#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "experiments/EnumCount.h"
#include "experiments/Expected.h"

// A typed expression compiled to a postfix program (a tape): each
// instruction pushes a value or replaces the top one or two by a result.
// One evaluator, templated on the arithmetic, runs it in every number type
// the engine needs: extended, binary128, MPFR, complex numbers of a
// precision, MPFR Taylor series.

enum class Op {
    Constant, // push constants[index]
    X,        // push x
    Add,
    Sub,
    Mul,
    Div,
    Neg,
    Pow,    // a^b, b any value
    PowInt, // a^n with the whole number n = index (a literal exponent)
    // a^(p/q) with p = index and the odd q = denominator > 1 (a literal
    // fraction): real for a negative base too, (-8)^(1/3) = -2.
    PowRational,
    Sin,
    Cos,
    Tan,
    Exp,
    Log,
    Sqrt,
    Abs,
    Atan,
    Asin,
    Acos,
    Sinh,
    Cosh,
    Tanh,
    Asinh,
    Acosh,
    Atanh,
    Expm1,
    Log1p,
    Log2,
    Log10,
    Cbrt,
    Erf,
    Erfc,
    Gamma,
    Lgamma,
    Hypot, // hypot(a, b) = sqrt(a^2 + b^2)
    Min,
    Max,
    // Pseudo-random terms of standard deviation a (index: the term's number
    // in the expression, so that two terms are independent): normal,
    // uniform on [-a sqrt 3, a sqrt 3].
    Noise,
    Unoise,
    // round(a, b): a rounded to the nearest multiple of b 2^floor(log2 |a|).
    Round
};

struct Instruction
{
    Op op;
    int index = 0;
    // PowRational's denominator.
    int denominator = 1;
};

// A function name of the expressions, as MPFR names it, with its number of
// arguments and its operation.
struct FunctionName
{
    std::string_view name;
    int arguments;
    Op op;
};

// The functions the expressions know, in the order the help lists them
// ("pow" is a^b).
std::span<const FunctionName> functionNames();

// A constant of the expression: a decimal literal (kept as text, so that
// each arithmetic reads it in its own precision), pi or e.
struct TapeConstant
{
    enum Kind { Number, Pi, E } kind = Number;
    std::string text;
    long double extended = 0;
    __float128 quad = 0;
};

struct Tape
{
    std::vector<Instruction> code;
    std::vector<TapeConstant> constants;
    // The deepest the value stack gets.
    int depth = 0;
};

// Why a text is no function: the message names the 1-based character
// position of the fault in the typed text, e.g. "Unknown name 'sinn' at
// position 1", "Missing ')' at position 8".
struct ParseError
{
    std::string message;
    int position = 0;
};

// The longest expression compileExpression reads, in characters (Unicode
// code points): 64 Ki. A longer text is refused whole, never cut.
constexpr int kMaxExpressionLength = 65536;

// The deepest nesting compileExpression reads. Each parenthesis, function
// call, unary sign and exponent of ^ opens a level inside the one around
// it: ((x)) and sin(-x) nest 2 levels, x^x^x 2, --x 2. The parser recurses
// a few small frames deep for each level, so this bound keeps it within
// some 256 KiB of stack.
constexpr int kMaxNesting = 1000;

// Compiles an expression in x. Errors name the 1-based position of the
// offending character: "Unknown name 'sinn' at position 1",
// "Missing ')' at position 8", "Unexpected '*' at position 3",
// "Missing operand at position 4" (the text ends too early),
// "Unexpected character '#' at position 2" (printable ASCII is quoted),
// "Unexpected character U+00A0 at position 3" (any other character, a
// no-break space here, by its code point), "Invalid UTF-8 byte 0xFF at
// position 5", "Nesting deeper than 1000 levels at position 1001",
// "Expression longer than 65536 characters" (at position 65537),
// "Empty expression".
Expected<Tape, ParseError> compileExpression(std::string_view text);

// The kinds of the expressions' noise terms.
enum class NoiseKind { Normal, Uniform };

// splitmix64's finaliser: 64 well-mixed bits from 64.
inline std::uint64_t mixBits(std::uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The noise of one point: a function of the bits of x as the precision
// stores it and of the function's seed only, so that the same x gives the
// same values in every run and every build, and another seed another
// realisation. deviate(kind, term) is a number of mean 0 and standard
// deviation 1 for each noise term of the expression, computed in extended
// whatever the arithmetic: the uniform one from 53 random bits, the normal
// one by Box and Muller's transform of two such. With seed 0 the first
// uniform term is sqrt 3 times the number noisy-sin has always drawn from
// the bits of x (noiseOfBits).
struct NoisePoint
{
    std::uint64_t key = 0;

    static NoisePoint at(std::uint64_t valueBits, std::uint64_t seed)
    {
        return {valueBits ^ (seed * 0x9E3779B97F4A7C15ull)};
    }
    // A number in [0, 1) on a grid of 2^-53, from the stream's own bits.
    long double unit(std::uint64_t stream) const
    {
        const std::uint64_t bits = mixBits(key + stream * 0xD1B54A32D192ED03ull);
        return static_cast<long double>(bits >> 11) * 0x1p-53L;
    }
    long double deviate(NoiseKind kind, int term) const
    {
        const std::uint64_t stream = 2 * static_cast<std::uint64_t>(term);
        switch (kind) {
        case NoiseKind::Uniform:
            return std::sqrt(3.0L) * (2 * unit(stream) - 1);
        case NoiseKind::Normal:
            // 1 - unit is in (0, 1]: its logarithm is finite.
            return std::sqrt(-2 * std::log(1 - unit(stream))) *
                   std::cos(6.283185307179586476925286766559L * unit(stream + 1));
        }
        unnamedEnumValue("noise kind");
    }
};

// The value stack of a small tape of plain numbers: on the machine stack,
// so that an evaluation allocates nothing.
template <typename Value> struct SmallStack
{
    static constexpr int kCapacity = 16;
    Value values[kCapacity];
    int size = 0;
    void push_back(const Value &v) { values[size++] = v; }
    void pop_back() { --size; }
    Value &back() { return values[size - 1]; }
};

// Replaces the top two values a, b of the stack (b on top) by f(a, b).
template <typename Stack, typename F> void applyToTopTwo(Stack &stack, F f)
{
    auto b = std::move(stack.back());
    stack.pop_back();
    stack.back() = f(stack.back(), b);
}

// Runs the tape with the value x on the given value stack, which has room
// for tape.depth values; see runTape.
template <typename Math, typename Stack>
typename Math::Value runTapeOn(const Tape &tape, const typename Math::Value &x, Math &math,
                               Stack &stack)
{
    using Value = typename Math::Value;
    for (const Instruction &in : tape.code) {
        // Every Op has its case and none a default, so that the compiler
        // names an Op left out.
        switch (in.op) {
        case Op::Constant:
            stack.push_back(math.constant(tape.constants[static_cast<std::size_t>(in.index)]));
            break;
        case Op::X:
            stack.push_back(x);
            break;
        case Op::Add:
            applyToTopTwo(stack, [&](const Value &a, const Value &b) { return math.add(a, b); });
            break;
        case Op::Sub:
            applyToTopTwo(stack, [&](const Value &a, const Value &b) { return math.sub(a, b); });
            break;
        case Op::Mul:
            applyToTopTwo(stack, [&](const Value &a, const Value &b) { return math.mul(a, b); });
            break;
        case Op::Div:
            applyToTopTwo(stack, [&](const Value &a, const Value &b) { return math.div(a, b); });
            break;
        case Op::Pow:
            applyToTopTwo(stack, [&](const Value &a, const Value &b) { return math.pow(a, b); });
            break;
        case Op::Neg:
            stack.back() = math.neg(stack.back());
            break;
        case Op::PowInt:
            stack.back() = math.powInt(stack.back(), in.index);
            break;
        case Op::Sin:
            stack.back() = math.sin(stack.back());
            break;
        case Op::Cos:
            stack.back() = math.cos(stack.back());
            break;
        case Op::Tan:
            stack.back() = math.tan(stack.back());
            break;
        case Op::Exp:
            stack.back() = math.exp(stack.back());
            break;
        case Op::Log:
            stack.back() = math.log(stack.back());
            break;
        case Op::Sqrt:
            stack.back() = math.sqrt(stack.back());
            break;
        case Op::Abs:
            stack.back() = math.abs(stack.back());
            break;
        case Op::PowRational:
            stack.back() = math.powRational(stack.back(), in.index, in.denominator);
            break;
        case Op::Atan:
            stack.back() = math.atan(stack.back());
            break;
        case Op::Asin:
            stack.back() = math.asin(stack.back());
            break;
        case Op::Acos:
            stack.back() = math.acos(stack.back());
            break;
        case Op::Sinh:
            stack.back() = math.sinh(stack.back());
            break;
        case Op::Cosh:
            stack.back() = math.cosh(stack.back());
            break;
        case Op::Tanh:
            stack.back() = math.tanh(stack.back());
            break;
        case Op::Asinh:
            stack.back() = math.asinh(stack.back());
            break;
        case Op::Acosh:
            stack.back() = math.acosh(stack.back());
            break;
        case Op::Atanh:
            stack.back() = math.atanh(stack.back());
            break;
        case Op::Expm1:
            stack.back() = math.expm1(stack.back());
            break;
        case Op::Log1p:
            stack.back() = math.log1p(stack.back());
            break;
        case Op::Log2:
            stack.back() = math.log2(stack.back());
            break;
        case Op::Log10:
            stack.back() = math.log10(stack.back());
            break;
        case Op::Cbrt:
            stack.back() = math.cbrt(stack.back());
            break;
        case Op::Erf:
            stack.back() = math.erf(stack.back());
            break;
        case Op::Erfc:
            stack.back() = math.erfc(stack.back());
            break;
        case Op::Gamma:
            stack.back() = math.gamma(stack.back());
            break;
        case Op::Lgamma:
            stack.back() = math.lgamma(stack.back());
            break;
        case Op::Hypot:
            applyToTopTwo(stack, [&](const Value &a, const Value &b) { return math.hypot(a, b); });
            break;
        case Op::Min:
            applyToTopTwo(stack, [&](const Value &a, const Value &b) { return math.min(a, b); });
            break;
        case Op::Max:
            applyToTopTwo(stack, [&](const Value &a, const Value &b) { return math.max(a, b); });
            break;
        case Op::Noise:
            stack.back() = math.noise(stack.back(), NoiseKind::Normal, in.index);
            break;
        case Op::Unoise:
            stack.back() = math.noise(stack.back(), NoiseKind::Uniform, in.index);
            break;
        case Op::Round:
            applyToTopTwo(stack,
                          [&](const Value &a, const Value &b) { return math.roundRelative(a, b); });
            break;
        }
    }
    return std::move(stack.back());
}

// Runs the tape with the value x. Math provides the value type and the
// operations: constant(TapeConstant), add, sub, mul, div, neg, pow, powInt,
// powRational, one of each function name's (atan, ..., lgamma, hypot, min,
// max) and sin, cos, tan, exp, log, sqrt, abs, noise(s, kind, term) and
// roundRelative(f, s). A fault is recorded by Math itself
// (domain, zero divisor, overflow); the evaluator just carries on.
template <typename Math>
typename Math::Value runTape(const Tape &tape, const typename Math::Value &x, Math &math)
{
    using Value = typename Math::Value;
    if constexpr (std::is_trivially_copyable_v<Value>) {
        if (tape.depth <= SmallStack<Value>::kCapacity) {
            SmallStack<Value> stack;
            return runTapeOn(tape, x, math, stack);
        }
    }
    std::vector<Value> stack;
    stack.reserve(static_cast<std::size_t>(tape.depth));
    return runTapeOn(tape, x, math, stack);
}
