#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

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
    Sin,
    Cos,
    Tan,
    Exp,
    Log,
    Sqrt,
    Abs
};

struct Instruction
{
    Op op;
    int index = 0;
};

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
        }
    }
    return std::move(stack.back());
}

// Runs the tape with the value x. Math provides the value type and the
// operations: constant(TapeConstant), add, sub, mul, div, neg, pow, powInt,
// sin, cos, tan, exp, log, sqrt, abs. A fault is recorded by Math itself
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
