#include "experiments/Tape.h"

#include "experiments/Quad.h"
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>

namespace {
struct Token
{
    enum Kind { End, Number, Name, Symbol, Bad } kind = End;
    std::string text;
    // 1-based character position of the token's first character.
    int position = 1;
    // A Bad token's character.
    char32_t character = 0;
};

// The table of function names; a new function is a new row.
constexpr FunctionName kFunctions[] = {
    {"sin", 1, Op::Sin},       {"cos", 1, Op::Cos},       {"tan", 1, Op::Tan},
    {"atan", 1, Op::Atan},     {"asin", 1, Op::Asin},     {"acos", 1, Op::Acos},
    {"sinh", 1, Op::Sinh},     {"cosh", 1, Op::Cosh},     {"tanh", 1, Op::Tanh},
    {"asinh", 1, Op::Asinh},   {"acosh", 1, Op::Acosh},   {"atanh", 1, Op::Atanh},
    {"exp", 1, Op::Exp},       {"expm1", 1, Op::Expm1},   {"log", 1, Op::Log},
    {"log1p", 1, Op::Log1p},   {"log2", 1, Op::Log2},     {"log10", 1, Op::Log10},
    {"sqrt", 1, Op::Sqrt},     {"cbrt", 1, Op::Cbrt},     {"pow", 2, Op::Pow},
    {"hypot", 2, Op::Hypot},   {"abs", 1, Op::Abs},       {"min", 2, Op::Min},
    {"max", 2, Op::Max},       {"erf", 1, Op::Erf},       {"erfc", 1, Op::Erfc},
    {"gamma", 1, Op::Gamma},   {"lgamma", 1, Op::Lgamma}, {"noise", 1, Op::Noise},
    {"unoise", 1, Op::Unoise}, {"round", 2, Op::Round},
};

bool isLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

struct Decoded
{
    char32_t character = 0;
    std::size_t bytes = 0; // 0: no well-formed UTF-8 sequence starts here
};

// The character whose UTF-8 sequence starts at `at` (at < text.size()).
// Well-formed means as RFC 3629 has it: no overlong forms, no surrogates,
// nothing beyond U+10FFFF.
Decoded decodeAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
    };
    const unsigned lead = byte(0);
    if (lead < 0x80)
        return {static_cast<char32_t>(lead), 1};
    std::size_t bytes = 0;
    char32_t character = 0;
    unsigned low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        bytes = 2;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        bytes = 3;
        character = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        bytes = 4;
        character = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {};
    }
    for (std::size_t i = 1; i < bytes; ++i) {
        const unsigned next = byte(i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return {};
        character = (character << 6) | (next & 0x3F);
    }
    return {character, bytes};
}

// Why the text cannot be read at all, before its grammar: it is longer
// than kMaxExpressionLength characters, or not UTF-8 (the first fault from
// the left counts).
std::optional<ParseError> textProblem(std::string_view text)
{
    int position = 1;
    for (std::size_t at = 0; at < text.size(); ++position) {
        if (position > kMaxExpressionLength)
            return ParseError{"Expression longer than " + std::to_string(kMaxExpressionLength) +
                                  " characters",
                              position};
        const Decoded decoded = decodeAt(text, at);
        if (decoded.bytes == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(text[at]));
            return ParseError{"Invalid UTF-8 byte " + std::string(hex) + " at position " +
                                  std::to_string(position),
                              position};
        }
        at += decoded.bytes;
    }
    return std::nullopt;
}

// A character as a message names it: printable ASCII in quotes ('#'),
// any other by its code point (U+00A0), so that an invisible or look-alike
// character is told apart from what it resembles.
std::string characterName(char32_t c)
{
    if (c >= 0x20 && c < 0x7F)
        return std::string("'") + static_cast<char>(c) + "'";
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

// A token's text as a message quotes it: a long one by its first
// characters.
std::string quoted(const std::string &text)
{
    constexpr std::size_t kShown = 40;
    if (text.size() <= kShown)
        return "'" + text + "'";
    return "'" + text.substr(0, kShown) + "...'";
}

// Splits the text into tokens, counting positions in characters (a UTF-8
// sequence is one character). The text is well-formed UTF-8 (textProblem).
class Lexer
{
  public:
    explicit Lexer(std::string_view text) : text_(text) {}

    Token next()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t'))
            advance(1);
        Token token;
        token.position = position_;
        if (at_ >= text_.size())
            return token;
        const char c = text_[at_];
        const std::size_t start = at_;
        if (isDigit(c) || (c == '.' && at_ + 1 < text_.size() && isDigit(text_[at_ + 1]))) {
            token.kind = Token::Number;
            skipDigits();
            if (at_ < text_.size() && text_[at_] == '.') {
                advance(1);
                skipDigits();
            }
            // An exponent only where digits follow the e (with an optional
            // sign); otherwise the number ends before the e.
            if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
                std::size_t digitsAt = at_ + 1;
                if (digitsAt < text_.size() && (text_[digitsAt] == '+' || text_[digitsAt] == '-'))
                    ++digitsAt;
                if (digitsAt < text_.size() && isDigit(text_[digitsAt])) {
                    advance(digitsAt - at_);
                    skipDigits();
                }
            }
        } else if (isLetter(c)) {
            token.kind = Token::Name;
            while (at_ < text_.size() && (isLetter(text_[at_]) || isDigit(text_[at_])))
                advance(1);
        } else if (std::string_view("+-*/^(),").find(c) != std::string_view::npos) {
            token.kind = Token::Symbol;
            advance(1);
        } else {
            token.kind = Token::Bad;
            const Decoded decoded = decodeAt(text_, at_);
            token.character = decoded.character;
            advance(decoded.bytes);
        }
        token.text = std::string(text_.substr(start, at_ - start));
        return token;
    }

  private:
    void skipDigits()
    {
        while (at_ < text_.size() && isDigit(text_[at_]))
            advance(1);
    }
    // Moves on `bytes` bytes; UTF-8 continuation bytes do not count as
    // characters.
    void advance(std::size_t bytes)
    {
        for (std::size_t i = 0; i < bytes; ++i, ++at_)
            if (!isContinuation(static_cast<unsigned char>(text_[at_])))
                ++position_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int position_ = 1;
};

struct Failure
{
    ParseError error;
};

// Recursive descent:
//   expression := term (('+' | '-') term)*
//   term       := unary (('*' | '/') unary)*
//   unary      := ('-' | '+') unary | power
//   power      := primary ('^' unary)?
//   primary    := number | x | pi | e | '(' expression ')'
//               | function '(' expression (',' expression)* ')'
// (as many expressions as the function takes).
// It recurses once or a few times for each level of nesting (a sign, an
// exponent, a parenthesis, a function's argument), at most kMaxNesting deep.
class Parser
{
  public:
    explicit Parser(std::string_view text) : lexer_(text) { token_ = lexer_.next(); }

    Tape parse()
    {
        if (token_.kind == Token::End)
            throw Failure{{"Empty expression", 1}};
        expression();
        if (token_.kind != Token::End)
            unexpected();
        return std::move(tape_);
    }

  private:
    // One level of nesting, opened by the token at `position` for as long
    // as the level's parsing runs.
    class Level
    {
      public:
        Level(Parser &parser, int position) : parser_(parser)
        {
            if (++parser_.nesting_ > kMaxNesting)
                fail("Nesting deeper than " + std::to_string(kMaxNesting) + " levels at position " +
                         std::to_string(position),
                     position);
        }
        ~Level() { --parser_.nesting_; }
        Level(const Level &) = delete;
        Level &operator=(const Level &) = delete;

      private:
        Parser &parser_;
    };

    bool isSymbol(char c) const { return token_.kind == Token::Symbol && token_.text[0] == c; }

    [[noreturn, gnu::noinline]] void unexpected() const
    {
        const std::string at = " at position " + std::to_string(token_.position);
        if (token_.kind == Token::End)
            fail("Missing operand" + at, token_.position);
        if (token_.kind == Token::Bad)
            fail("Unexpected character " + characterName(token_.character) + at, token_.position);
        fail("Unexpected " + quoted(token_.text) + at, token_.position);
    }

    void emit(Op op, int index = 0, int stackChange = 0)
    {
        tape_.code.push_back({op, index});
        height_ += stackChange;
        if (height_ > tape_.depth)
            tape_.depth = height_;
    }

    void pushConstant(TapeConstant constant)
    {
        tape_.constants.push_back(std::move(constant));
        emit(Op::Constant, static_cast<int>(tape_.constants.size()) - 1, 1);
    }

    void expression()
    {
        term();
        while (isSymbol('+') || isSymbol('-')) {
            const Op op = isSymbol('+') ? Op::Add : Op::Sub;
            advance();
            term();
            emit(op, 0, -1);
        }
    }

    void term()
    {
        unary();
        while (isSymbol('*') || isSymbol('/')) {
            const Op op = isSymbol('*') ? Op::Mul : Op::Div;
            advance();
            unary();
            emit(op, 0, -1);
        }
    }

    void unary()
    {
        if (isSymbol('-') || isSymbol('+')) {
            const bool minus = isSymbol('-');
            const Level level(*this, token_.position);
            advance();
            unary();
            if (minus)
                emit(Op::Neg);
        } else {
            power();
        }
    }

    void power()
    {
        primary();
        if (!isSymbol('^'))
            return;
        const Level level(*this, token_.position);
        advance();
        const std::size_t exponentStart = tape_.code.size();
        unary();
        emitPower(exponentStart);
    }

    // A whole-number literal of the tape's code at `at` (a Constant that
    // is a decimal number), or nothing.
    std::optional<long double> wholeLiteral(std::size_t at) const
    {
        const Instruction &in = tape_.code[at];
        if (in.op != Op::Constant)
            return std::nullopt;
        const TapeConstant &c = tape_.constants[static_cast<std::size_t>(in.index)];
        if (c.kind != TapeConstant::Number || c.extended != std::trunc(c.extended))
            return std::nullopt;
        return c.extended;
    }

    // Ends a^b with b's code from exponentStart on. A literal whole-number
    // exponent (x^3, x^-2) becomes PowInt, so that a negative base and a
    // zero base keep their powers. A literal fraction of whole numbers
    // whose lowest terms have an odd denominator (x^(1/3), x^(-2/3),
    // x^(-1/3), x^(2/6)) becomes PowRational, so that a negative base has
    // its real power; any other exponent (x^0.5, x^(1/2)) stays Pow.
    [[gnu::noinline]] void emitPower(std::size_t exponentStart)
    {
        const std::size_t length = tape_.code.size() - exponentStart;
        const auto isNeg = [&](std::size_t at) { return tape_.code[at].op == Op::Neg; };
        if (const std::optional<long double> n = wholeLiteral(exponentStart);
            n && (length == 1 || (length == 2 && isNeg(exponentStart + 1)))) {
            const long double value = length == 2 ? -*n : *n;
            if (std::fabs(value) <= 1024) {
                replaceExponent(exponentStart, 1, Op::PowInt, static_cast<int>(value));
                return;
            }
        }
        // p / q, -p / q or -(p / q): [p, (Neg), q, Div, (Neg)].
        std::size_t at = exponentStart;
        const std::optional<long double> p = wholeLiteral(at);
        bool negative = false;
        if (p && at + 1 < tape_.code.size() && isNeg(at + 1)) {
            negative = true;
            ++at;
        }
        const std::optional<long double> q =
            p && at + 1 < tape_.code.size() ? wholeLiteral(at + 1) : std::nullopt;
        at += 2;
        const bool fraction = q && at < tape_.code.size() && tape_.code[at].op == Op::Div;
        if (fraction && at + 1 < tape_.code.size() && isNeg(at + 1) && !negative) {
            negative = true;
            ++at;
        }
        if (fraction && at + 1 == tape_.code.size() && *p <= 1024 && *q >= 1 && *q <= 1024) {
            const int divisor = std::gcd(static_cast<int>(*p), static_cast<int>(*q));
            const int numerator = static_cast<int>(*p) / divisor * (negative ? -1 : 1);
            const int denominator = static_cast<int>(*q) / divisor;
            if (denominator % 2 == 1 && denominator > 1) {
                replaceExponent(exponentStart, 2, Op::PowRational, numerator, denominator);
                return;
            }
        }
        emit(Op::Pow, 0, -1);
    }

    // Replaces the exponent's code from exponentStart on, which pushed the
    // last `constants` constants, by the power `op` of the base.
    void replaceExponent(std::size_t exponentStart, int constants, Op op, int index,
                         int denominator = 1)
    {
        tape_.code.resize(exponentStart);
        tape_.constants.resize(tape_.constants.size() - static_cast<std::size_t>(constants));
        --height_;
        emit(op, index);
        tape_.code.back().denominator = denominator;
    }

    void primary()
    {
        if (isSymbol('(')) {
            const Level level(*this, token_.position);
            advance();
            expression();
            closeParenthesis();
            return;
        }
        const int position = token_.position;
        if (const FunctionName *function = leaf()) {
            const Level level(*this, position);
            advance();
            expression();
            std::size_t lastStart = 0;
            for (int argument = 1; argument < function->arguments; ++argument) {
                expectComma();
                lastStart = tape_.code.size();
                expression();
            }
            closeParenthesis();
            if (function->op == Op::Pow)
                emitPower(lastStart);
            else if (function->op == Op::Noise || function->op == Op::Unoise)
                emit(function->op, noiseTerms_++);
            else
                emit(function->op, 0, 1 - function->arguments);
        }
    }

    // A primary that is no parenthesis: a number, x, pi or e is pushed; of
    // a function's name and its '(' the function is returned, with the '('
    // still the token. Anything else is refused.
    [[gnu::noinline]] const FunctionName *leaf()
    {
        if (token_.kind == Token::Number) {
            TapeConstant constant;
            constant.text = token_.text;
            constant.extended = std::strtold(token_.text.c_str(), nullptr);
            constant.quad = strtoflt128(token_.text.c_str(), nullptr);
            pushConstant(std::move(constant));
            advance();
            return nullptr;
        }
        if (token_.kind != Token::Name)
            unexpected();
        const Token name = token_;
        advance();
        if (name.text == "x") {
            emit(Op::X, 0, 1);
            return nullptr;
        }
        if (name.text == "pi" || name.text == "e") {
            TapeConstant constant;
            constant.kind = name.text == "pi" ? TapeConstant::Pi : TapeConstant::E;
            constant.text = name.text;
            const char *digits = name.text == "pi"
                                     ? "3.14159265358979323846264338327950288419716939937510"
                                     : "2.71828182845904523536028747135266249775724709369995";
            constant.extended = std::strtold(digits, nullptr);
            constant.quad = strtoflt128(digits, nullptr);
            pushConstant(std::move(constant));
            return nullptr;
        }
        for (const FunctionName &function : kFunctions) {
            if (function.name != name.text)
                continue;
            if (!isSymbol('('))
                fail("Missing '(' after '" + name.text + "' at position " +
                         std::to_string(token_.position),
                     token_.position);
            return &function;
        }
        fail("Unknown name " + quoted(name.text) + " at position " + std::to_string(name.position),
             name.position);
    }

    void expectComma()
    {
        if (!isSymbol(','))
            fail("Missing ',' at position " + std::to_string(token_.position), token_.position);
        advance();
    }

    void closeParenthesis()
    {
        if (!isSymbol(')'))
            fail("Missing ')' at position " + std::to_string(token_.position), token_.position);
        advance();
    }

    // The next token. Kept out of line, as are the other steps that need
    // room for texts, so that the functions that recurse for each level of
    // nesting keep small frames.
    [[gnu::noinline]] void advance() { token_ = lexer_.next(); }

    [[noreturn, gnu::noinline]] static void fail(std::string message, int position)
    {
        throw Failure{{std::move(message), position}};
    }

    Lexer lexer_;
    Token token_;
    Tape tape_;
    int height_ = 0;
    int nesting_ = 0;
    // The noise terms so far, each numbered for its own stream of numbers.
    int noiseTerms_ = 0;
};
} // namespace

std::span<const FunctionName> functionNames()
{
    return kFunctions;
}

Expected<Tape, ParseError> compileExpression(std::string_view text)
{
    if (std::optional<ParseError> problem = textProblem(text))
        return std::move(*problem);
    try {
        return Parser(text).parse();
    } catch (const Failure &failure) {
        return failure.error;
    }
}
