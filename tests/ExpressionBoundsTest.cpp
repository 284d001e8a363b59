// The bounds of typed expressions: how deep they nest, how long they are,
// which characters they hold. Beyond a bound an expression is refused with
// a message and the 1-based position; at the bound it compiles and
// evaluates, and nothing in any text can overflow the parser's stack.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <QThread>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "Sanitizers.h"
#include "experiments/Tape.h"
#include "experiments/TestFunction.h"

namespace {
// The parts one after the other.
std::string cat(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (const std::string_view part : parts)
        text.append(part);
    return text;
}

std::string repeated(std::string_view piece, int times)
{
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        text.append(piece);
    return text;
}

// n parentheses around x.
std::string parenthesised(int n)
{
    return cat({repeated("(", n), "x", repeated(")", n)});
}
// sin(sin(...sin(x)...)), n calls.
std::string nestedSines(int n)
{
    return cat({repeated("sin(", n), "x", repeated(")", n)});
}
// x^x^...^x with n carets, each exponent one level inside the last.
std::string powerTower(int n)
{
    return cat({"x", repeated("^x", n)});
}

struct Refusal
{
    std::string what;
    std::string text;
    std::string message;
    int position;
};

void expectRefusals(const std::vector<Refusal> &rows)
{
    for (const Refusal &row : rows) {
        SCOPED_TRACE(row.what);
        const Expected<TestFunction, ParseError> parsed = TestFunction::parse(row.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().message, row.message);
        EXPECT_EQ(parsed.error().position, row.position);
    }
}

std::string deeper(int position)
{
    return "Nesting deeper than 1000 levels at position " + std::to_string(position);
}

// Each kind of nesting one level beyond the limit, refused where the level
// opens; the depths that crashed the parser before, refused the same way.
TEST(ExpressionBounds, RefusesNestingBeyondTheLimitWhereItOpens)
{
    static_assert(kMaxNesting == 1000);
    expectRefusals({
        {"1001 parentheses", parenthesised(1001), deeper(1001), 1001},
        {"1001 function calls", nestedSines(1001), deeper(4001), 4001},
        {"1001 minus signs", repeated("-", 1001) + "x", deeper(1001), 1001},
        {"1001 plus signs", repeated("+", 1001) + "x", deeper(1001), 1001},
        {"1001 exponents", powerTower(1001), deeper(2002), 2002},
        // Kinds add up: 500 "-(" are 1000 levels, the next sign one more.
        {"signs and parentheses", cat({repeated("-(", 500), "-x", repeated(")", 500)}),
         deeper(1001), 1001},
        // Each ^- opens two levels: the exponent and its sign.
        {"negative exponents", cat({"x", repeated("^-x", 501)}), deeper(1502), 1502},
        {"blanks before the level count", cat({" ", parenthesised(1001)}), deeper(1002), 1002},
        {"13,000 parentheses", parenthesised(13000), deeper(1001), 1001},
        {"12,400 function calls", nestedSines(12400), deeper(4001), 4001},
        {"58,000 minus signs", repeated("-", 58000) + "x", deeper(1001), 1001},
        // 115,000 characters: refused for its length before its depth.
        {"57,500 terms of x^x^...", powerTower(57499), "Expression longer than 65536 characters",
         65537},
        // A fault before the limit is reached is the one reported.
        {"an earlier fault", cat({"(x+)", parenthesised(2000)}), "Unexpected ')' at position 4", 4},
    });
}

// At the limit each kind compiles and evaluates: the value and the first
// derivative by automatic differentiation.
TEST(ExpressionBounds, CompilesAndEvaluatesAtTheLimit)
{
    const struct
    {
        std::string what;
        std::string text;
        double x;
        long double value;
        long double slope;
    } rows[] = {
        {"1000 parentheses", parenthesised(1000), 0.5, 0.5L, 1},
        {"1000 function calls", nestedSines(1000), 0, 0, 1},
        {"1000 minus signs", repeated("-", 1000) + "x", 0.5, 0.5L, 1},
        {"999 minus signs", repeated("-", 999) + "x", 0.5, -0.5L, -1},
        {"1000 plus signs", repeated("+", 1000) + "x", 0.5, 0.5L, 1},
        {"1000 exponents", powerTower(1000), 1, 1, 1},
        {"signs and parentheses", cat({repeated("-(", 500), "x", repeated(")", 500)}), 0.5, 0.5L,
         1},
        // Levels close: a long run of shallow groups is no deep one.
        {"2000 groups side by side", cat({"x", repeated("+(((x)))", 2000)}), 1, 2001, 2001},
        // A long sum, far longer than the limit, is read in a loop.
        {"a sum of 32,768 terms", cat({"x", repeated("+x", 32767)}), 1, 32768, 32768},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const Expected<TestFunction, ParseError> parsed = TestFunction::parse(row.text);
        ASSERT_TRUE(parsed) << parsed.error().message;
        const auto derivatives = parsed->exactDerivatives(row.x, 1);
        ASSERT_TRUE(derivatives);
        EXPECT_EQ((*derivatives)[0], row.value);
        EXPECT_EQ((*derivatives)[1], row.slope);
    }
}

// The parser's frames stay small: the deepest texts of each kind, at the
// limit and far beyond, compile on a thread with a stack of 512 KiB (2 MiB
// under AddressSanitizer, whose frames are larger), a sixteenth of the
// 8 MiB a thread gets by default. (A parser that kept its texts in the
// recursive frames needed some 800 bytes a level, more than this.)
TEST(ExpressionBounds, ParsesTheDeepestTextsOnASmallStack)
{
    const std::vector<std::string> texts = {
        parenthesised(1000),  nestedSines(1000),
        powerTower(1000),     cat({repeated("-(", 500), "x", repeated(")", 500)}),
        parenthesised(13000), nestedSines(12400),
    };
    std::vector<bool> compiled;
    QThread *thread = QThread::create([&] {
        for (const std::string &text : texts)
            compiled.push_back(bool(compileExpression(text)));
    });
    thread->setStackSize(SLOPEWISE_ASAN() ? 2u << 20 : 512u << 10);
    thread->start();
    ASSERT_TRUE(thread->wait(QDeadlineTimer(60000)));
    delete thread;
    EXPECT_EQ(compiled, (std::vector<bool>{true, true, true, true, false, false}));
}

// The length counts characters, not bytes; a text beyond it is refused
// whole, at the first character beyond it, whatever that text holds.
TEST(ExpressionBounds, RefusesTextLongerThanTheLimit)
{
    static_assert(kMaxExpressionLength == 65536);
    const std::string sum = cat({"x", repeated("+x", 32767)}); // 65,535 characters
    ASSERT_TRUE(TestFunction::parse(sum + " "));
    const std::string tooLong = "Expression longer than 65536 characters";
    expectRefusals({
        {"one character more", sum + "  ", tooLong, 65537},
        {"a long sum", sum + "+x", tooLong, 65537},
        {"a megabyte", repeated("x+", 1 << 19) + "x", tooLong, 65537},
        {"a fault beyond the limit", sum + "  ()", tooLong, 65537},
        // 65,535 ASCII characters and one of two bytes: within the limit, and
        // the character is the fault.
        {"bytes beyond the limit", sum + "\u00e9", "Unexpected character U+00E9 at position 65536",
         65536},
    });
}

// Printable ASCII is quoted; every other character is named by its code
// point, so that an invisible or look-alike one shows what it is.
TEST(ExpressionBounds, NamesOddCharactersByTheirCodePoint)
{
    expectRefusals({
        {"printable ASCII", "x # 2", "Unexpected character '#' at position 3", 3},
        {"no-break space", "x+\u00a0x", "Unexpected character U+00A0 at position 3", 3},
        {"NUL", std::string("x+\0x", 4), "Unexpected character U+0000 at position 3", 3},
        {"zero-width space", "x+\u200bx", "Unexpected character U+200B at position 3", 3},
        {"byte order mark", "\ufeffx", "Unexpected character U+FEFF at position 1", 1},
        {"line feed", "x+\nx", "Unexpected character U+000A at position 3", 3},
        {"DEL", "x\x7f", "Unexpected character U+007F at position 2", 2},
        {"minus sign", "x\u2212x", "Unexpected character U+2212 at position 2", 2},
        {"letter", "\u00e9*x", "Unexpected character U+00E9 at position 1", 1},
        {"beyond the BMP", "x*\U0001F600", "Unexpected character U+1F600 at position 3", 3},
        {"after characters of several bytes", "x\u00a0\u00a0",
         "Unexpected character U+00A0 at position 2", 2},
    });
}

// A text that is not UTF-8 names the first byte that cannot start a
// character, at the position counted in the characters before it; this
// comes before any fault of the grammar.
TEST(ExpressionBounds, RefusesInvalidUtf8AtItsFirstBadByte)
{
    expectRefusals({
        {"a byte never in UTF-8", "x+\xff", "Invalid UTF-8 byte 0xFF at position 3", 3},
        {"a lone continuation byte", "x\x80", "Invalid UTF-8 byte 0x80 at position 2", 2},
        {"a sequence cut short", "x+\xc3", "Invalid UTF-8 byte 0xC3 at position 3", 3},
        {"a sequence cut by ASCII", "\xe2\x88x", "Invalid UTF-8 byte 0xE2 at position 1", 1},
        {"an overlong form", "\xc0\xaf", "Invalid UTF-8 byte 0xC0 at position 1", 1},
        {"an overlong form of three bytes", "\xe0\x80\xaf", "Invalid UTF-8 byte 0xE0 at position 1",
         1},
        {"a surrogate", "\xed\xa0\x80", "Invalid UTF-8 byte 0xED at position 1", 1},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "Invalid UTF-8 byte 0xF4 at position 1", 1},
        {"after a character of two bytes", "\u00e9\xff", "Invalid UTF-8 byte 0xFF at position 2",
         2},
        {"after a fault of the grammar", "x)\xff", "Invalid UTF-8 byte 0xFF at position 3", 3},
    });
}

// A long name or number is quoted by its first 40 characters.
TEST(ExpressionBounds, QuotesALongTokenByItsStart)
{
    const std::string name = repeated("a", 5000);
    const std::string number = repeated("9", 5000);
    expectRefusals({
        {"a long name", name, cat({"Unknown name '", repeated("a", 40), "...' at position 1"}), 1},
        {"a long number after x", cat({"x ", number}),
         cat({"Unexpected '", repeated("9", 40), "...' at position 3"}), 3},
        {"40 characters in full", cat({"x ", repeated("9", 40)}),
         cat({"Unexpected '", repeated("9", 40), "' at position 3"}), 3},
    });
}

// The batch refuses a deep expression with exit 64 and the message, as it
// refuses any bad expression, in a line of its own length.
TEST(ExpressionBounds, BatchRefusesDeepAndOddExpressionsWithExit64)
{
    const struct
    {
        std::string function;
        std::string says;
    } rows[] = {
        {parenthesised(13000), deeper(1001)},
        {repeated("-", 58000) + "x", deeper(1001)},
        {"x+\u00a0x", "Unexpected character U+00A0 at position 3"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.says);
        QProcess batch;
        batch.setProgram(SLOPEWISE_BATCH_PROGRAM);
        batch.setArguments({"--function", QString::fromStdString(row.function), "--sweep-h", "1",
                            "--h-points", "20"});
        batch.start();
        ASSERT_TRUE(batch.waitForFinished(60000));
        EXPECT_EQ(batch.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(batch.exitCode(), 64);
        const std::string err = batch.readAllStandardError().toStdString();
        EXPECT_NE(err.find(row.says), std::string::npos) << err.substr(0, 200);
        // The message names the expression by its length, not by its text:
        // one short line, with no invisible byte echoed to the terminal.
        EXPECT_NE(err.find("bad expression of " + std::to_string(row.function.size()) + " bytes"),
                  std::string::npos)
            << err.substr(0, 200);
        EXPECT_LT(err.size(), 200u);
        EXPECT_EQ(batch.readAllStandardOutput().toStdString(), "");
    }
}
} // namespace
