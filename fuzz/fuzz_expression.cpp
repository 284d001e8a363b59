// compileExpression and the tape evaluator, on texts of two kinds.
//
// Generated (the first byte even): the remaining bytes steer a grammar of
// well-formed expressions that tracks the nesting it writes (parentheses,
// function calls, unary signs, exponents, runs of any of them a thousand
// levels deep at once), long sums and numbers from 0 to 1e99999 and
// 9999...9; some texts then get an odd character or byte, or a token
// dropped, at a place the bytes choose. Raw (the first byte odd): the bytes
// as they are.
//
// For every text: compiling never crashes (no stack overflow at any depth);
// a refusal names a position from 1 to the text's length + 1 in characters,
// and its message ends with that position. For a well-formed text, exactly:
// one longer than kMaxExpressionLength characters is refused as such at the
// first character beyond; else one nesting deeper than kMaxNesting is
// refused where its first level beyond the limit opens; else it compiles.
// A compiled tape evaluates in binary64 and extended at a few x without a
// fault, its value stack never holding more than the tape's depth says, and
// the evaluator gives the same bits on that checked stack as on its own.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "experiments/Tape.h"

namespace {

// The fuzz bytes as a stream of choices; 0 once they run out.
class Choices
{
  public:
    Choices(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    unsigned byte() { return at_ < size_ ? data_[at_++] : 0; }
    // A number from 0 to n - 1.
    unsigned below(unsigned n) { return n == 0 ? 0 : byte() % n; }
    bool exhausted() const { return at_ >= size_; }

  private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Writes a well-formed expression and records where its nesting first goes
// beyond kMaxNesting; all of it is ASCII, so characters are bytes.
class Generator
{
  public:
    explicit Generator(Choices &choices) : c_(choices) {}

    std::string text;
    // 1-based position of the token opening the first level beyond
    // kMaxNesting; 0 if none does.
    int tooDeepAt = 0;

    void expression()
    {
        // Mostly a few terms; sometimes a long sum that stays shallow.
        if (c_.below(16) == 0) {
            const unsigned terms = 1 + c_.byte() * 160 + c_.byte();
            for (unsigned i = 0; i < terms && roomLeft(); ++i) {
                if (i > 0)
                    text += c_.below(2) ? '+' : '-';
                text += 'x';
            }
            return;
        }
        const unsigned terms = 1 + c_.below(3);
        for (unsigned i = 0; i < terms; ++i) {
            if (i > 0)
                binary(c_.below(2) ? '+' : '-');
            term();
        }
    }

  private:
    bool roomLeft() const { return text.size() < kBudget; }

    void blanks()
    {
        const unsigned b = c_.below(16);
        if (b == 1)
            text += ' ';
        else if (b == 2)
            text += '\t';
    }
    void binary(char op)
    {
        blanks();
        text += op;
        blanks();
    }
    // Opens a level at the token about to be written.
    void open()
    {
        if (++level_ > kMaxNesting && tooDeepAt == 0)
            tooDeepAt = static_cast<int>(text.size()) + 1;
    }

    void term()
    {
        const unsigned factors = 1 + c_.below(3);
        for (unsigned i = 0; i < factors; ++i) {
            if (i > 0)
                binary(c_.below(2) ? '*' : '/');
            unary();
        }
    }

    // A run of n levels of one kind around a unary, n near the limit as
    // often as not.
    void run()
    {
        const unsigned kind = c_.below(4);
        const unsigned n = c_.below(2) ? 990 + c_.below(21) : c_.byte() * 8 + c_.below(8);
        const int outer = level_;
        for (unsigned i = 0; i < n && roomLeft(); ++i) {
            if (kind == 3)
                text += 'x'; // x^ opens its level at the ^
            open();
            switch (kind) {
            case 0:
                text += '(';
                break;
            case 1:
                text += functionName();
                text += '(';
                break;
            case 2:
                text += c_.below(4) ? '-' : '+';
                break;
            default:
                text += '^';
                break;
            }
        }
        const int opened = level_ - outer;
        unary();
        level_ = outer;
        if (kind <= 1)
            text.append(static_cast<std::size_t>(opened), ')');
    }

    void unary()
    {
        if (!roomLeft() || depthLeft_ == 0) {
            primaryLeaf();
            return;
        }
        --depthLeft_;
        switch (c_.below(12)) {
        case 0:
        case 1: {
            open();
            text += c_.below(3) ? '-' : '+';
            blanks();
            unary();
            --level_;
            break;
        }
        case 2:
            run();
            break;
        default:
            power();
            break;
        }
        ++depthLeft_;
    }

    void power()
    {
        primary();
        if (c_.below(4) != 0)
            return;
        blanks();
        open();
        text += '^';
        blanks();
        unary();
        --level_;
    }

    void primary()
    {
        switch (c_.below(8)) {
        case 0:
        case 1: {
            open();
            text += '(';
            blanks();
            expression();
            blanks();
            text += ')';
            --level_;
            break;
        }
        case 2: {
            open();
            text += functionName();
            blanks();
            text += '(';
            expression();
            text += ')';
            --level_;
            break;
        }
        default:
            primaryLeaf();
            break;
        }
    }

    void primaryLeaf()
    {
        switch (c_.below(6)) {
        case 0:
            text += "pi";
            break;
        case 1:
            text += 'e';
            break;
        case 2:
        case 3:
            number();
            break;
        default:
            text += 'x';
            break;
        }
    }

    void number()
    {
        switch (c_.below(8)) {
        case 0:
            text += std::to_string(c_.byte());
            break;
        case 1:
            text += '.';
            text += std::to_string(c_.byte());
            break;
        case 2:
            text += std::to_string(c_.byte()) + '.';
            break;
        case 3:
            text += "1e99999";
            break;
        case 4:
            text += "2.5E-99999";
            break;
        case 5:
            // Many digits.
            text += '1';
            text.append(c_.byte() * 16, '9');
            break;
        default:
            text += std::to_string(c_.byte()) + (c_.below(2) ? "e" : "E") +
                    (c_.below(2) ? "-" : "+") + std::to_string(c_.byte() * c_.byte());
            break;
        }
    }

    const char *functionName()
    {
        static const char *const names[] = {"sin", "cos", "tan", "exp", "log", "sqrt", "abs"};
        return names[c_.below(7)];
    }

    // Beyond this many bytes a generated text adds only leaves and closes
    // what is open: longer than kMaxExpressionLength at most by what is
    // open then.
    static constexpr std::size_t kBudget = 70000;

    Choices &c_;
    int level_ = 0;
    // How many unary() calls may still nest inside each other (the
    // generator's own recursion; a run() opens many levels in one call).
    int depthLeft_ = 40;
};

// Spoils a well-formed text at a place the bytes choose: an odd character
// or byte in, or one character out.
void spoil(std::string &text, Choices &c)
{
    static constexpr std::string_view odd[] = {
        "\xc2\xa0",     // no-break space
        {"\0", 1},      // NUL
        "\xe2\x80\x8b", // zero-width space
        "\xef\xbb\xbf", // byte order mark
        "\xe2\x88\x92", // minus sign
        "\xc3\xa9",     // e acute
        "\xf0\x9f\x98\x80",
        "\xff",
        "\x80",
        "\xc3",         // a sequence cut short
        "\xed\xa0\x80", // a surrogate
        "\xc0\xaf",     // overlong
        "#",
        ",",
        "\n",
        "y",
    };
    const std::size_t at = text.empty() ? 0 : (c.byte() * 256 + c.byte()) % (text.size() + 1);
    const unsigned which = c.below(std::size(odd) + 1);
    if (which == std::size(odd)) {
        if (at < text.size())
            text.erase(at, 1);
        return;
    }
    text.insert(at, odd[which]);
}

// The number of characters as the parser counts them: each byte that is not
// a UTF-8 continuation byte starts one.
int characters(std::string_view text)
{
    int n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Plain arithmetic in T, each literal read in T from its text.
template <typename T> struct PlainMath
{
    using Value = T;
    T constant(const TapeConstant &k) const
    {
        switch (k.kind) {
        case TapeConstant::Pi:
            return static_cast<T>(3.14159265358979323846264338327950288L);
        case TapeConstant::E:
            return static_cast<T>(2.71828182845904523536028747135266250L);
        case TapeConstant::Number:
            if constexpr (sizeof(T) == sizeof(double))
                return std::strtod(k.text.c_str(), nullptr);
            else
                return std::strtold(k.text.c_str(), nullptr);
        }
        return 0;
    }
    T add(T a, T b) const { return a + b; }
    T sub(T a, T b) const { return a - b; }
    T mul(T a, T b) const { return a * b; }
    T div(T a, T b) const { return a / b; }
    T neg(T a) const { return -a; }
    T pow(T a, T b) const { return std::pow(a, b); }
    T powInt(T a, int n) const { return std::pow(a, static_cast<T>(n)); }
    T sin(T a) const { return std::sin(a); }
    T cos(T a) const { return std::cos(a); }
    T tan(T a) const { return std::tan(a); }
    T exp(T a) const { return std::exp(a); }
    T log(T a) const { return std::log(a); }
    T sqrt(T a) const { return std::sqrt(a); }
    T abs(T a) const { return std::fabs(a); }
    T powRational(T a, int p, int q) const
    {
        return std::pow(a, static_cast<T>(p) / static_cast<T>(q));
    }
    T atan(T a) const { return std::atan(a); }
    T asin(T a) const { return std::asin(a); }
    T acos(T a) const { return std::acos(a); }
    T sinh(T a) const { return std::sinh(a); }
    T cosh(T a) const { return std::cosh(a); }
    T tanh(T a) const { return std::tanh(a); }
    T asinh(T a) const { return std::asinh(a); }
    T acosh(T a) const { return std::acosh(a); }
    T atanh(T a) const { return std::atanh(a); }
    T expm1(T a) const { return std::expm1(a); }
    T log1p(T a) const { return std::log1p(a); }
    T log2(T a) const { return std::log2(a); }
    T log10(T a) const { return std::log10(a); }
    T cbrt(T a) const { return std::cbrt(a); }
    T erf(T a) const { return std::erf(a); }
    T erfc(T a) const { return std::erfc(a); }
    T gamma(T a) const { return std::tgamma(a); }
    T lgamma(T a) const { return std::lgamma(a); }
    T hypot(T a, T b) const { return std::hypot(a, b); }
    T min(T a, T b) const { return std::fmin(a, b); }
    T max(T a, T b) const { return std::fmax(a, b); }
    // The fuzzer checks the evaluator's stack discipline, not the noise's
    // law: a noise term is its size, a rounding the value.
    T noise(T s, NoiseKind, int) const { return s; }
    T roundRelative(T a, T) const { return a; }
};

// A value stack that fails the property when the evaluator takes a value
// that is not there or pushes beyond the tape's depth.
template <typename T> struct CheckedStack
{
    const Tape &tape;
    std::string_view input;
    std::vector<T> values;

    void push_back(const T &v)
    {
        FUZZ_CHECK(static_cast<int>(values.size()) < tape.depth, input);
        values.push_back(v);
    }
    void pop_back()
    {
        FUZZ_CHECK(!values.empty(), input);
        values.pop_back();
    }
    T &back()
    {
        FUZZ_CHECK(!values.empty(), input);
        return values.back();
    }
};

template <typename T> bool sameBits(T a, T b)
{
    if (std::isnan(a) && std::isnan(b))
        return true;
    return a == b && std::signbit(a) == std::signbit(b);
}

template <typename T> void evaluate(const Tape &tape, std::string_view input)
{
    PlainMath<T> math;
    for (const T x : {T(0.5), T(-1.25), T(3), T(0)}) {
        CheckedStack<T> checked{tape, input, {}};
        const T onChecked = runTapeOn(tape, x, math, checked);
        FUZZ_CHECK(checked.values.size() == 1, input);
        FUZZ_CHECK(sameBits(onChecked, runTape(tape, x, math)), input);
    }
}

// Compiles the text and checks the outcome; evaluates what compiles.
void check(std::string_view text, bool wellFormed, int tooDeepAt)
{
    const Expected<Tape, ParseError> compiled = compileExpression(text);
    if (compiled) {
        evaluate<double>(*compiled, text);
        evaluate<long double>(*compiled, text);
    }
    const int length = characters(text);
    if (!compiled) {
        const ParseError &error = compiled.error();
        FUZZ_CHECK(error.position >= 1 && error.position <= length + 1, text);
        const std::string tail = " at position " + std::to_string(error.position);
        const std::string &message = error.message;
        const bool endsWithPosition =
            message.size() > tail.size() &&
            message.compare(message.size() - tail.size(), tail.size(), tail) == 0;
        const bool tooLong = message == "Expression longer than " +
                                            std::to_string(kMaxExpressionLength) + " characters";
        FUZZ_CHECK(endsWithPosition || tooLong || message == "Empty expression", text);
        FUZZ_CHECK(!tooLong || (length > kMaxExpressionLength &&
                                error.position == kMaxExpressionLength + 1),
                   text);
    }
    if (!wellFormed)
        return;
    if (length > kMaxExpressionLength) {
        FUZZ_CHECK(!compiled, text);
        FUZZ_CHECK(compiled.error().position == kMaxExpressionLength + 1, text);
        return;
    }
    if (tooDeepAt != 0) {
        FUZZ_CHECK(!compiled, text);
        FUZZ_CHECK(compiled.error().message ==
                       "Nesting deeper than " + std::to_string(kMaxNesting) +
                           " levels at position " + std::to_string(tooDeepAt),
                   text);
        return;
    }
    FUZZ_CHECK(compiled.hasValue(), text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1) {
        const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);
        check(text, false, 0);
        return 0;
    }
    Choices choices(data + 1, size - 1);
    Generator generator(choices);
    generator.expression();
    const bool spoiled = !choices.exhausted() && choices.below(4) == 0;
    if (spoiled)
        spoil(generator.text, choices);
    check(generator.text, !spoiled, generator.tooDeepAt);
    return 0;
}
