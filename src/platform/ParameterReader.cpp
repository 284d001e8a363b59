#include "platform/ParameterReader.h"

#include "platform/FloatChecks.h"
#include "platform/TextFile.h"

void readParameters(TextReader &file, double &x0, double &x1, std::int32_t &nGrid, double &h)
{
    x0 = storeDouble(file.ReadReal());
    x1 = storeDouble(file.ReadReal());
    nGrid = file.ReadInteger();
    h = storeDouble(file.ReadReal());
    file.SkipLine();
    file.Check();
}

ParameterValues readParameters(int fd)
{
    TextReader file(fd);
    ParameterValues values;
    readParameters(file, values.X0, values.X1, values.NGrid, values.H);
    return values;
}
