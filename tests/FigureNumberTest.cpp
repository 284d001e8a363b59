#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "display/FigureNumber.h"

// The study's short number text: the fewest digits (at most three) that give
// the value back, else three; E notation outside [0.001, 1000). The copied
// text reads back to the same bits.
TEST(FigureNumber, ShortestOfAtMostThreeDigits)
{
    struct Row
    {
        double value;
        char separator;
        const char *text;
    };
    const Row rows[] = {
        {1.8E-8, '.', "1.8E-8"},
        {1E-8, '.', "1E-8"},
        {8.70662068058513E-9, '.', "8.71E-9"},
        {8.70662068058513E-9, ',', "8,71E-9"},
        {-2.5E-300, '.', "-2.5E-300"},
        {4, '.', "4"},
        {40, '.', "40"},
        {456.7, '.', "457"},
        {0.9120108393559098, ',', "0,912"},
        {0.001, '.', "0.001"},
        {0.00099949999, '.', "9.99E-4"},
        {999.6, '.', "1E3"},
        {1234, '.', "1.23E3"},
        {5E-324, '.', "5E-324"},
        {0, '.', "0"},
        {std::numeric_limits<double>::infinity(), '.', "INF"},
        {std::nan(""), '.', "NaN"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(figureNumber(row.value, row.separator), row.text);
    }
    for (const double value : {0.1, 1.0 / 3, 8.70662068058513E-9, 5E-324, 1.7976931348623157E308}) {
        const std::string text = copiedNumber(value);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, value) << text;
        EXPECT_EQ(text.find(','), std::string::npos);
    }
}
