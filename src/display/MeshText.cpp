#include "display/MeshText.h"

#include "platform/Exceptions.h"
#include "platform/FloatChecks.h"
#include "platform/NumberText.h"

std::optional<double> meshLineWidth(const std::string &meshText, char separator)
{
    try {
        const double h = storeDouble(StrToFloat(meshText, separator));
        if (h > 0)
            return h;
    } catch (const Exception &) {
    }
    return std::nullopt;
}

std::string decadeText(int exponent)
{
    return "1E" + IntToStr(exponent);
}

std::string meshTextFor(double h, char separator)
{
    const std::string rounded = Format("%1.1e", {h}, separator);
    return FloatToStr(storeDouble(StrToFloat(rounded, separator)), separator);
}
