// A quotient typed as the formula rows write theirs: its points and exact
// weights read from it, its order and constant from the weights' moments,
// and a quotient that is no stencil of its derivative refused with why.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "experiments/Experiment.h"
#include "experiments/Formula.h"
#include "experiments/Stencil.h"
#include "experiments/StudyFile.h"
#include "experiments/TestFunction.h"

namespace {

// Every stencil row of the table, typed as its own quotient, is the row:
// the same order, constant, sum of |w| and the same D to the last bit.
TEST(TypedQuotient, EveryRowTypedAsItsQuotientIsTheRow)
{
    const TestFunction exp = *TestFunction::parse("exp");
    for (const Formula &row : formulas()) {
        if (row.kind != FormulaKind::Stencil)
            continue;
        SCOPED_TRACE(std::string(row.quotientText));
        const auto typed = typedStencil(std::string(row.quotientText), row.derivative);
        ASSERT_TRUE(typed.hasValue()) << typed.error();
        EXPECT_EQ((*typed)->order, row.order);
        EXPECT_EQ((*typed)->truncationConstant, row.truncationConstant);
        EXPECT_EQ((*typed)->absWeightSum, row.absWeightSum);
        for (const Precision precision : {Precision::Binary64, Precision::Binary128})
            for (const double h : {1e-3, 0.1}) {
                const auto ours = differenceValue({exp, *typed, precision, false}, 0.7, h);
                const auto rows = differenceValue({exp, &row, precision, false}, 0.7, h);
                ASSERT_TRUE(ours && rows);
                EXPECT_TRUE(*ours == *rows) << "h " << h;
            }
    }
}

// An edited quotient gets the order and constant its weights give, and a
// quotient that is no stencil of the derivative is refused with the reason.
TEST(TypedQuotient, OrderConstantAndRefusals)
{
    struct Row
    {
        const char *quotient;
        int derivative;
        int order;       // 0: refused
        double constant; // C of C h^p |f^(p+d)|
        const char *reason;
    };
    const Row rows[] = {
        // +-2 steps: M3 = 4, C = 4/3! = 2/3.
        {"(f(2) - f(-2)) / (4*h)", 1, 2, 2.0 / 3, ""},
        // A one-sided second derivative: order 1, C = |M3|/3! = 1.
        {"(f(2) - 2*f(1) + f(0)) / (h*h)", 2, 1, 1, ""},
        {"(f(1/2) - f(-1/2)) / h", 1, 2, 1.0 / 24, ""},
        {"(f(1) - f(-1)) / h", 1, 0, 0, "computes 2 f^(1)"},
        {"(f(1) + f(-1)) / (h*h)", 2, 0, 0, "no multiple of f^(2): moment 0 is 2"},
        {"(f(1) - f(0)) / (h*h)", 1, 0, 0, "formula quotient divides by h^2, not by h^1"},
        {"(f(1) - f(-1)) / (2*h)", 7, 0, 0, "derivative order 7 is not 1 to 6"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.quotient);
        const auto typed = quotientFormula(row.quotient, row.derivative);
        if (row.order == 0) {
            ASSERT_FALSE(typed.hasValue());
            EXPECT_EQ(typed.error(), row.reason);
            continue;
        }
        ASSERT_TRUE(typed.hasValue()) << typed.error();
        EXPECT_EQ((*typed)->order, row.order);
        EXPECT_DOUBLE_EQ((*typed)->truncationConstant, row.constant);
        EXPECT_EQ((*typed)->name, "quotient(" + std::string(row.quotient) + ")");
    }
    // A garbled quotient says where it stops reading.
    const auto garbled = typedStencil("f(1) +", 1);
    ASSERT_FALSE(garbled.hasValue());
    EXPECT_NE(garbled.error().find("at position 7"), std::string::npos) << garbled.error();
}

// Typed quotients travel in study files beside typed offsets.
TEST(TypedQuotient, StudyFileKeepsThem)
{
    StudyFile study;
    study.choice.derivatives = {1};
    study.choice.stencils = {"-2,-1,0,1,2", "(f(2) - f(-2)) / (4*h)"};
    const auto read = readStudyFile(studyFileText(study));
    ASSERT_TRUE(read.hasValue()) << read.error();
    EXPECT_EQ(read->choice.stencils, study.choice.stencils);
    EXPECT_TRUE(typedStencilsFault(read->choice).empty());
    study.choice.stencils = {"(f(1) - f(-1)) / h"};
    const auto refused = readStudyFile(studyFileText(study));
    ASSERT_FALSE(refused.hasValue());
    EXPECT_NE(refused.error().find("computes 2 f^(1)"), std::string::npos) << refused.error();
}

} // namespace
