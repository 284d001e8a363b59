// The h plot draws the floor the measured noise predicts where the noise,
// not the rounding, sets it, and the read-out says the noise measured.

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "display/StudyPlots.h"

namespace {
StudyCurves study(const char *function)
{
    StudyChoice choice;
    choice.function = function;
    choice.derivatives.set(2, false);
    choice.formulas = {FormulaId::Central};
    choice.precisions = {Precision::Binary64};
    choice.x = 1;
    choice.hPoints = 60;
    return computeStudy(*TestFunction::parse(function), choice);
}

const FigureCurve *noiseFloorCurve(const Figure &figure)
{
    const auto found =
        std::find_if(figure.curves.begin(), figure.curves.end(), [](const FigureCurve &curve) {
            return curve.style.model && !(curve.style.dash == kSolid);
        });
    return found == figure.curves.end() ? nullptr : &*found;
}
} // namespace

TEST(NoiseFloor, DrawnWhereTheNoiseSetsTheFloor)
{
    const StudyCurves noisy = study("noisy-sin");
    const Figure figure = studyHFigure(noisy, {}, std::nullopt, '.');
    const FigureCurve *floor = noiseFloorCurve(figure);
    ASSERT_NE(floor, nullptr);
    // Within a factor 2 of the measured errors where the noise rules (the
    // smallest h), taking the median.
    std::vector<double> ratios;
    const std::vector<CurvePoint> &errors = noisy.overH.front().points;
    for (std::size_t k = 0; k < 15; ++k)
        ratios.push_back(errors[k].error / floor->points[k].error);
    std::sort(ratios.begin(), ratios.end());
    EXPECT_GT(ratios[ratios.size() / 2], 0.5);
    EXPECT_LT(ratios[ratios.size() / 2], 2.0);
    const std::string readout = studyReadout(figure, 0, '.');
    EXPECT_NE(readout.find("; noise binary64 "), std::string::npos) << readout;
    EXPECT_NE(readout.find(" evaluations)"), std::string::npos) << readout;

    // sin itself: the rounding is the model's, no second floor.
    const Figure smooth = studyHFigure(study("sin"), {}, std::nullopt, '.');
    EXPECT_EQ(noiseFloorCurve(smooth), nullptr);
    // Without models, no floor either.
    StudyCurves bare = noisy;
    bare.choice.models = false;
    EXPECT_EQ(noiseFloorCurve(studyHFigure(bare, {}, std::nullopt, '.')), nullptr);
}
