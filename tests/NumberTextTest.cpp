#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"
#include "platform/FloatChecks.h"
#include "platform/NumberText.h"

namespace {

// Expected texts are written with "."; the tables run again with ",".
std::string withSeparator(std::string text, char separator)
{
    for (char &c : text)
        if (c == '.')
            c = separator;
    return text;
}

constexpr char separators[] = {'.', ','};

struct FloatToStrRow
{
    double value;
    const char *expected;
};

const FloatToStrRow floatToStrRows[] = {
    {0.0, "0"},
    {-0.0, "0"},
    {10.0, "10"},
    {0.02, "0.02"},
    {0.1, "0.1"},
    {-2.5, "-2.5"},
    {1.0 / 3, "0.333333333333333"},
    {2.0 / 3, "0.666666666666667"},
    {1.5E-7, "1.5E-7"},
    // switch to scientific form below 0.0001
    {0.0001, "0.0001"},
    {9.9999999999999991E-5, "0.0001"}, // rounds up across the switch
    {9.9999999999999E-5, "9.9999999999999E-5"},
    {0.00001, "1E-5"},
    // switch to scientific form at 1E15
    {999999999999999.0, "999999999999999"},
    {999999999999999.9, "1E15"}, // rounds up across the switch
    {1E15, "1E15"},
    {2.0 / 3 * 1E16, "6.66666666666667E15"},
    {123456789012345678.0, "1.23456789012346E17"},
    // a half at the 16th digit goes away from zero
    {100000000000000.5, "100000000000001"},
    {-100000000000000.5, "-100000000000001"},
    // exact 1.97042678866317499952..., 18 digits 1.97042678866317500: cut after
    // the 18-digit rounding it rounds up, unlike a direct rounding to 15 digits
    {1.970426788663175, "1.97042678866318"},
    // exponents of 100 and more, subnormals, the largest Double
    {1E100, "1E100"},
    {1E-100, "1E-100"},
    {-1E-100, "-1E-100"},
    {4.9406564584124654E-324, "4.94065645841247E-324"},
    {DBL_MAX, "1.79769313486232E308"},
    {-DBL_MAX, "-1.79769313486232E308"},
};

TEST(FloatToStrTest, GeneralFormWithFifteenDigits)
{
    for (char separator : separators)
        for (const auto &row : floatToStrRows) {
            SCOPED_TRACE(testing::Message() << row.expected << " with '" << separator << "'");
            EXPECT_EQ(FloatToStr(row.value, separator), withSeparator(row.expected, separator));
        }
}

struct FormatRow
{
    const char *format;
    double value;
    const char *expected;
};

const FormatRow formatRows[] = {
    // the listing's %f forms
    {"%2.7f", 0.5403023058681398, "0.5403023"},
    {"%2.7f", -0.8414709848078965, "-0.8414710"},
    {"%2.7f", -1E-8, "0.0000000"},   // rounds to zero: no sign
    {"%2.7f", -0.0, "0.0000000"},    // negative zero: no sign
    {"%2.7f", 0x1p-24, "0.0000001"}, // 5.96E-8: rounds up into the first decimal
    {"%2.7f", -0x1p-24, "-0.0000001"},
    {"%2.7f", 9.99999999, "10.0000000"}, // carry into a new integer digit
    {"%1.10f", 1.6667E-7, "0.0000001667"},
    {"%1.10f", 12.5, "12.5000000000"}, // width never cuts
    {"%12.3f", 1.5, "       1.500"},
    {"%12.3f", -1.5, "      -1.500"},
    {"%f", 1.5, "1.50"},
    {"%.25f", 0.5, "0.500000000000000000"}, // precision above 18 acts as 18
    // a half at the cut goes away from zero
    {"%.0f", 0.5, "1"},
    {"%.0f", 2.5, "3"},
    {"%.0f", -0.5, "-1"},
    {"%.0f", 0.4, "0"},
    {"%.0f", -0.4, "0"},
    {"%.2f", 0.125, "0.13"},
    {"%.1f", 0.05, "0.1"},
    // 1E15 + 1/8 and 1E15 + 3/8 have 19 digits ending in 5: the expansion to 18
    // digits ties to even before the cut
    {"%.2f", 1E15 + 0.125, "1000000000000000.12"},
    {"%.3f", 1E15 + 0.125, "1000000000000000.120"},
    {"%.2f", 1E15 + 0.375, "1000000000000000.38"},
    // from 1E18 on the general form with 18 digits
    {"%2.7f", 999999999999999872.0, "999999999999999872.0000000"},
    {"%2.7f", 1E18, "1E18"},
    {"%2.7f", -1E18, "-1E18"},
    {"%2.7f", 1.5E18, "1.5E18"},
    {"%2.7f", 1E300, "1.00000000000000005E300"},
    {"%2.7f", DBL_MAX, "1.79769313486231571E308"},
    {"%8.1f", 1E18, "    1E18"},
    // the error plots' %e form
    {"%10.1e", 1.6667E-7, "  1.7E-007"},
    {"%10.1e", 7.08, "  7.1E+000"},
    {"%10.1e", 0.0, "  0.0E+000"},
    {"%10.1e", -0.0, "  0.0E+000"},
    {"%10.1e", -3.2E-12, " -3.2E-012"},
    {"%10.1e", 1.25, "  1.3E+000"},
    {"%10.1e", -1.25, " -1.3E+000"},
    {"%10.1e", 9.96, "  1.0E+001"}, // carry into the exponent
    {"%10.1e", 1E308, "  1.0E+308"},
    {"%10.1e", DBL_MAX, "  1.8E+308"},
    {"%10.1e", 1E-100, "  1.0E-100"},
    {"%10.1e", 4.9406564584124654E-324, "  4.9E-324"},
    {"%.0e", 1.25, "1.3E+000"}, // fewer than 2 digits act as 2
    {"%.5e", 123456.0, "1.2346E+005"},
    {"%.18e", 0.1, "1.00000000000000006E-001"},
    {"%.25e", 0.1, "1.00000000000000006E-001"},
    {"%e", 1.0 / 3, "3.33333333333333E-001"},
    {"%E", 2.0, "2.00000000000000E+000"},
    // literal text
    {"x = %.1f%%", 2.5, "x = 2.5%"},
};

TEST(FormatTest, FixedAndScientificConversions)
{
    for (char separator : separators)
        for (const auto &row : formatRows) {
            SCOPED_TRACE(testing::Message()
                         << row.format << " -> " << row.expected << " with '" << separator << "'");
            EXPECT_EQ(Format(row.format, {row.value}, separator),
                      withSeparator(row.expected, separator));
        }
}

TEST(FormatTest, ListingLineTakesTheValuesInOrder)
{
    EXPECT_EQ(Format("f' : %2.7f  %2.7f  %1.10f",
                     {0.5403023058681398, -0.8414709848078965, 1.6667E-7}, ','),
              "f' : 0,5403023  -0,8414710  0,0000001667");
    EXPECT_EQ(Format("no values", {}, '.'), "no values");
    EXPECT_EQ(Format("%.1f", {1.0, 2.0}, '.'), "1.0"); // extra values are ignored
}

TEST(FormatTest, BadFormatIsAConversionError)
{
    for (const char *format : {"%d", "%s", "%", "%5", "%2.", "%-5.1f", "%1234567f"}) {
        SCOPED_TRACE(format);
        EXPECT_THROW(Format(format, {1.0}, '.'), EConvertError);
    }
    try {
        Format("%2.7f  %2.7f", {1.0}, '.');
        FAIL() << "a missing value was accepted";
    } catch (const EConvertError &error) {
        EXPECT_STREQ(error.what(), "No argument for format '%2.7f  %2.7f'");
    }
    try {
        Format("%x", {1.0}, '.');
        FAIL() << "an unknown conversion was accepted";
    } catch (const EConvertError &error) {
        EXPECT_STREQ(error.what(), "Format '%x' invalid or incompatible with argument");
    }
}

TEST(IntToStrTest, DecimalDigits)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-12), "-12");
    EXPECT_EQ(IntToStr(INT32_MAX), "2147483647");
    EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
}

struct StrToFloatRow
{
    const char *text;
    long double expected;
};

// Accepted texts, written with "."; they are read again with ",".
const StrToFloatRow acceptedFloatRows[] = {
    {"0.", 0.0L},
    {"10.", 10.0L},
    {"5.", 5.0L},
    {".5", 0.5L},
    {".", 0.0L}, // the separator alone
    {"   1.5   ", 1.5L},
    {"+2", 2.0L},
    {"-2.5", -2.5L},
    {"2E", 2.0L}, // exponent digits may be absent
    {"2e+", 2.0L},
    {"2e3", 2000.0L},
    {"2E+3", 2000.0L},
    {"2E-3", 2E-3L},
    {".5e1", 5.0L},
    {"0.1", 0.1L}, // rounded once, to extended precision
    {"000123.4500", 123.45L},
    {"1e-400", 1E-400L},        // beyond Double but within extended range
    {"1e400", 1E400L},          // idem
    {"1e-5000", 0.0L},          // below the extended range
    {"3.6e-4951", 0x1p-16445L}, // the smallest extended subnormal
};

TEST(StrToFloatTest, AcceptedTexts)
{
    for (char separator : separators)
        for (const auto &row : acceptedFloatRows) {
            const std::string text = withSeparator(row.text, separator);
            SCOPED_TRACE(testing::Message() << "'" << text << "'");
            EXPECT_EQ(StrToFloat(text, separator), row.expected);
        }
    EXPECT_TRUE(std::signbit(StrToFloat("-0", '.')));
}

TEST(StrToFloatTest, RejectedTexts)
{
    for (const char *text :
         {"",    "   ",   "+",     "-",     "E5",  "e",   "+-1",    "--1",     "- 1",
          "1 2", "1.5.2", "1e5.5", "1e+-5", "\t1", "1\t", "1,000",  "1,000.5", "0x10",
          "$10", "INF",   "inf",   "NAN",   "1d",  "1f",  "1e5000", "-1e5000"}) {
        SCOPED_TRACE(testing::Message() << "'" << text << "'");
        EXPECT_THROW(StrToFloat(text, '.'), EConvertError);
    }
}

TEST(StrToFloatTest, CommaSeparator)
{
    EXPECT_EQ(StrToFloat("0,001", ','), 0.001L);
    EXPECT_EQ(StrToFloat("1,5E2", ','), 150.0L);
    for (const char *text : {"0.", "10.", "1.5", "."}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StrToFloat(text, ','), EConvertError);
    }
}

TEST(StrToFloatTest, MessageQuotesTheWholeText)
{
    try {
        StrToFloat(" 1e5000 ", '.');
        FAIL() << "1e5000 was accepted";
    } catch (const EConvertError &error) {
        EXPECT_STREQ(error.what(), "' 1e5000 ' is not a valid floating point value");
    }
}

// The caller stores what StrToFloat returns; the store decides overflow and
// underflow, at the Double range's edges.
TEST(StrToFloatTest, StoredIntoADouble)
{
    EXPECT_THROW(storeDouble(StrToFloat("1e400", '.')), EOverflow);
    EXPECT_THROW(storeDouble(StrToFloat("-1e400", '.')), EOverflow);
    EXPECT_THROW(storeDouble(StrToFloat("1.7976931348623159E308", '.')), EOverflow);
    EXPECT_EQ(storeDouble(StrToFloat("1.7976931348623158E308", '.')), DBL_MAX);
    EXPECT_EQ(storeDouble(StrToFloat("4.9406564584124654E-324", '.')), 0x1p-1074);
    const double tiny = storeDouble(StrToFloat("1e-400", '.'));
    EXPECT_EQ(tiny, 0.0);
    EXPECT_FALSE(std::signbit(tiny));
    // 0.1 read in extended precision and then stored is the Double nearest 0.1
    EXPECT_EQ(storeDouble(StrToFloat("0.1", '.')), 0.1);
}

struct StrToIntRow
{
    const char *text;
    std::int32_t expected;
};

const StrToIntRow acceptedIntRows[] = {
    {"0", 0},
    {"5", 5},
    {"   5", 5},
    {"+5", 5},
    {"-5", -5},
    {"007", 7},
    {"2147483647", INT32_MAX},
    {"-2147483648", INT32_MIN},
    {"00000000002147483647", INT32_MAX},
    // hexadecimal, 32 bits at most; from $80000000 on the negative numbers
    {"$1F", 31},
    {"x1f", 31},
    {"X1F", 31},
    {"0x10", 16},
    {"0X10", 16},
    {" $7FFFFFFF", INT32_MAX},
    {"$80000000", INT32_MIN},
    {"$FFFFFFFF", -1},
    {"$000000001", 1},
};

TEST(StrToIntTest, AcceptedTexts)
{
    for (const auto &row : acceptedIntRows) {
        SCOPED_TRACE(testing::Message() << "'" << row.text << "'");
        EXPECT_EQ(StrToInt(row.text), row.expected);
    }
}

TEST(StrToIntTest, RejectedTexts)
{
    for (const char *text : {"",
                             " ",
                             "+",
                             "-",
                             "2147483648",
                             "-2147483649",
                             "99999999999999999999",
                             "$100000000",
                             "$", // a prefix without digits
                             "0x",
                             "x",
                             "0x1FFFFFFFF",
                             "5 ",
                             "\t5",
                             "-$5",
                             "+$5",
                             "- 5",
                             "2.5",
                             "1,000",
                             "1e3",
                             "$G",
                             "0x-1",
                             "0y5"}) {
        SCOPED_TRACE(testing::Message() << "'" << text << "'");
        EXPECT_THROW(StrToInt(text), EConvertError);
    }
    try {
        StrToInt("5 ");
        FAIL() << "a trailing blank was accepted";
    } catch (const EConvertError &error) {
        EXPECT_STREQ(error.what(), "'5 ' is not a valid integer value");
    }
}

TEST(TrimTest, RemovesControlCodesAndBlanksAtBothEnds)
{
    EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
    EXPECT_EQ(Trim(std::string("\0\x01x\x20", 4)), "x");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim(""), "");
    EXPECT_EQ(Trim("\x7F\xC3\xA9 "), "\x7F\xC3\xA9"); // codes above 32 stay
}

// Reads the separator under another LC_ALL and puts everything back.
class DecimalSeparatorTest : public testing::Test
{
  protected:
    void TearDown() override
    {
        if (saved.empty())
            unsetenv("LC_ALL");
        else
            setenv("LC_ALL", saved.c_str(), 1);
        refreshDecimalSeparator();
    }

    char readUnder(const char *locale)
    {
        setenv("LC_ALL", locale, 1);
        refreshDecimalSeparator();
        return DecimalSeparator();
    }

    std::string saved = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
};

TEST_F(DecimalSeparatorTest, ReadsTheLocaleOrFallsBackToPoint)
{
    EXPECT_EQ(readUnder("C"), '.');
    EXPECT_EQ(readUnder("xx_NOWHERE.UTF-8"), '.');
    setDecimalSeparator(',');
    EXPECT_EQ(DecimalSeparator(), ',');
    if (locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", nullptr)) {
        freelocale(german);
        EXPECT_EQ(readUnder("de_DE.UTF-8"), ',');
    }
}

} // namespace
