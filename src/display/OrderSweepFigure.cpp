#include "display/OrderSweepFigure.h"

#include <charconv>

#include "compute/Sweep.h"
#include "platform/NumberText.h"

namespace {
// The shortest decimal that reads back to the value: "1e-16".
std::string exactText(double value)
{
    char text[40];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}
} // namespace

Expected<OrderSweepStudy, std::string> computeOrderSweepStudy(const TestFunction &function,
                                                              const StudyChoice &choice,
                                                              int derivative, unsigned threads,
                                                              const std::atomic<bool> *cancel)
{
    auto stencils = centralStencils(derivative);
    if (!stencils)
        return stencils.error();
    const TestFunction seeded = function.withSeed(choice.seed);
    auto curves = orderSweep(seeded, choice.x, derivative, choice.precisions,
                             meshWidths(choice.hFrom, choice.hTo, choice.hPoints), choice.relative,
                             threads, cancel);
    if (!curves)
        return curves.error();
    OrderSweepStudy study;
    study.choice = choice;
    study.derivative = derivative;
    study.caption = function.caption();
    study.stencils = std::move(*stencils);
    study.curves = std::move(*curves);
    return study;
}

std::string orderSlopeText(const OrderSweepStudy &study, std::size_t curve, std::size_t stencil,
                           char separator)
{
    const auto &slope = study.curves[curve].slopes[stencil];
    return (slope ? "slope " + Format("%1.2f", {slope->slope}, separator)
                  : std::string("no slope")) +
           ", order " + std::to_string(study.stencils[stencil].order);
}

Figure orderSweepFigure(const OrderSweepStudy &study, char separator)
{
    const StudyChoice &choice = study.choice;
    const DerivativeNames &names = derivativeNames(study.derivative);
    Figure figure;
    figure.title = study.caption + ", best error against points, " + std::string(names.mark) +
                   " at x = " + FloatToStr(choice.x, separator);
    figure.xTitle = "points";
    figure.yTitle = choice.relative ? "best relative error" : "best error";
    figure.logX = false;
    figure.separator = separator;
    for (const OrderSweepCurve &curve : study.curves) {
        const PrecisionInfo &info = precisionInfo(curve.precision);
        FigureCurve line{std::string(info.name), curve.best, CurveStyle(info.colour, info.dash)};
        line.digits = info.valueDigits;
        figure.curves.push_back(std::move(line));
        for (const CurvePoint &point : curve.best)
            if (!point.failed && point.error > 0)
                figure.marks.push_back({point.at, point.error, info.colour, false});
    }
    figure.dotName = "best error of a stencil";
    figure.emptyFrom = kOrderSweepFewestPoints;
    figure.emptyTo = kOrderSweepMostPoints;
    figure.emptyText = study.curves.empty() ? "nothing to draw: no precision ticked"
                                            : "nothing to draw: no best error for any stencil";
    figure.dataNotes = {"slopewise " SLOPEWISE_VERSION,
                        "function: " + study.caption + ", seed " + std::to_string(choice.seed),
                        "derivative: " + std::string(names.plain) + ", central stencils",
                        std::string("error: ") + (choice.relative ? "relative" : "absolute"),
                        "x: " + exactText(choice.x),
                        "h: " + std::to_string(choice.hPoints) + " points from " +
                            exactText(choice.hFrom) + " to " + exactText(choice.hTo)};
    for (std::size_t c = 0; c < study.curves.size(); ++c)
        for (std::size_t s = 0; s < study.stencils.size(); ++s)
            figure.dataNotes.push_back(std::string(precisionInfo(study.curves[c].precision).name) +
                                       ", " + std::to_string(study.stencils[s].points) +
                                       " points: " + orderSlopeText(study, c, s, '.'));
    return figure;
}
