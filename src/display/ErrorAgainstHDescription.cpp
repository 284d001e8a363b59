#include "display/ErrorAgainstHDescription.h"

#include "display/ErrorAgainstHPlot.h"
#include "display/ErrorPlots.h"
#include "platform/NumberText.h"

namespace {
// The curves as the main window's panes name them.
std::string curveText(const char *curve, const BestH &best, char separator)
{
    return std::string(curve) + ": " + (best.index >= 0 ? bestHText(best, separator) : "no point");
}
} // namespace

std::string errorAgainstHName(double x, char separator)
{
    return "Error against h at x = " + FloatToStr(x, separator);
}

std::string errorAgainstHDescription(const HSweep &sweep,
                                     const std::optional<std::string> &meshText, char separator)
{
    std::string text = curveText(kPlot1Caption, sweep.best1, separator) + "; " +
                       curveText(kPlot2Caption, sweep.best2, separator) + "; ";
    if (meshText)
        text += "Mesh width " + *meshText + "; ";
    return text + leftOutNote(sweep);
}
