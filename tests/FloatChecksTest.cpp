#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "platform/FloatChecks.h"

namespace {

// Half an ulp of DBL_MAX and one ulp of an extended value of that size.
const long double halfUlpOfDblMax = std::ldexp(1.0L, 970);
const long double extendedUlpNearDblMax = std::ldexp(1.0L, 960);

TEST(StoreDoubleTest, EdgeOfTheDoubleRange)
{
    // The largest extended value below the midpoint between DBL_MAX and 2^1024
    // rounds down into the range ...
    const long double below = (long double)DBL_MAX + halfUlpOfDblMax - extendedUlpNearDblMax;
    EXPECT_EQ(storeDouble(below), DBL_MAX);
    EXPECT_EQ(storeDouble(-below), -DBL_MAX);
    // ... the midpoint itself rounds to even, which is 2^1024: overflow.
    const long double midpoint = (long double)DBL_MAX + halfUlpOfDblMax;
    EXPECT_THROW(storeDouble(midpoint), EOverflow);
    EXPECT_THROW(storeDouble(-midpoint), EOverflow);
    EXPECT_THROW(storeDouble(LDBL_MAX), EOverflow);
}

TEST(StoreDoubleTest, TinyValuesAreNoError)
{
    EXPECT_EQ(storeDouble(0x1p-1074L), 0x1p-1074);   // smallest subnormal
    EXPECT_EQ(storeDouble(0x1.8p-1075L), 0x1p-1074); // above half of it: rounds up
    const double zero = storeDouble(-0x1p-1075L);    // exactly half: ties to even, zero
    EXPECT_EQ(zero, 0.0);
    EXPECT_TRUE(std::signbit(zero));
    EXPECT_EQ(storeDouble(LDBL_MIN), 0.0);
}

TEST(CheckedArithmeticTest, FaultsRaiseTheirErrors)
{
    EXPECT_THROW(checkedDivide(1, 0), EZeroDivide);
    EXPECT_THROW(checkedDivide(-1, 0), EZeroDivide);
    EXPECT_THROW(checkedDivide(0, 0), EInvalidOp);
    EXPECT_THROW(checkedDivide(LDBL_MAX, 0.5L), EOverflow);
    EXPECT_EQ(checkedDivide(1, 4), 0.25L);
    EXPECT_THROW(checkedLog10(0), EZeroDivide);
    EXPECT_THROW(checkedLog10(-1), EInvalidOp);
    // The program stores the logarithm as a Double. The C library's extended
    // log10l(1000) lies one unit in the last place above 3, while a compiler
    // that folds the call with a constant argument gives exactly 3; the
    // stored Double is 3 either way.
    EXPECT_EQ(storeDouble(checkedLog10(1000)), 3.0);
    EXPECT_EQ(checkedLog10(0x1p-16445L), -16445 * std::log10(2.0L)) << "subnormal operand";
}

TEST(CheckedArithmeticTest, Messages)
{
    EXPECT_STREQ(EOverflow().what(), "Floating point overflow");
    EXPECT_STREQ(EZeroDivide().what(), "Floating point division by zero");
    EXPECT_STREQ(EInvalidOp().what(), "Invalid floating point operation");
}

} // namespace
