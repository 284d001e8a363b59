#include "batch/OrderSweepBatch.h"

#include <thread>

#include "batch/BatchRun.h"
#include "batch/NumberColumns.h"
#include "batch/OptionNumbers.h"
#include "batch/StudyFileOptions.h"
#include "batch/StudyRun.h"
#include "display/OrderSweepFigure.h"
#include "platform/DecimalSeparator.h"
#include "platform/Exceptions.h"

namespace {
constexpr char kOption[] = "--order-sweep";

std::string numberCell(double value)
{
    char text[32];
    return std::string(text, writeNumber(text, value));
}
} // namespace

std::string orderSweepProblem(const BatchOptions &options)
{
    const StudyOptions &s = options.study;
    if (!options.orderSweep)
        return {};
    if (!options.sweepH)
        return std::string("option '") + kOption + "' needs '--sweep-h X'";
    const std::pair<const char *, bool> others[] = {{"--along-x", bool(s.alongX)},
                                                    {"--noise-estimate", s.noiseEstimate},
                                                    {"--summary", s.summary},
                                                    {"--selectors", bool(s.selectors)},
                                                    {"--stencil", !s.stencils.empty()},
                                                    {"--formula", bool(s.formulas)},
                                                    {"--list", s.list},
                                                    {"--mesh", bool(options.mesh)},
                                                    {"--best-h-noise", bool(options.bestHNoise)}};
    for (const auto &[name, given] : others)
        if (given)
            return std::string("option '") + name + "' does not go with '" + kOption + "'";
    return {};
}

int writeOrderSweep(const BatchOptions &options, OutputFile &out)
{
    const StudyChoice choice = studyOfOptions(options).choice;
    const auto function = TestFunction::parse(choice.function);
    if (!function)
        throw BadOption{"bad expression: " + function.error().message};
    const auto study =
        computeOrderSweepStudy(*function, choice, choice.derivatives.orders().front(),
                               std::max(1u, std::thread::hardware_concurrency()));
    if (!study)
        throw BadOption{std::string("option '") + kOption + "': " + study.error()};
    std::string text = "points";
    for (const OrderSweepCurve &curve : study->curves) {
        const std::string name(precisionInfo(curve.precision).name);
        text += '\t' + name + "/best_error\t" + name + "/slope";
    }
    text += '\n';
    for (std::size_t s = 0; s < study->stencils.size(); ++s) {
        text += std::to_string(study->stencils[s].points);
        for (const OrderSweepCurve &curve : study->curves) {
            text += '\t' + (curve.best[s].failed
                                ? std::string("fail")
                                : wideText(curve.best[s].error,
                                           precisionInfo(curve.precision).valueDigits));
            text +=
                '\t' + (curve.slopes[s] ? numberCell(curve.slopes[s]->slope) : std::string("none"));
        }
        text += '\n';
    }
    out.write(text);
    out.flush();
    if (options.plot)
        writeStudyFigure(options, orderSweepFigure(*study, DecimalSeparator()));
    return kExitDone;
}
