#include "platform/FloatChecks.h"

void raiseOverflow()
{
    throw EOverflow();
}
void raiseZeroDivide()
{
    throw EZeroDivide();
}
void raiseInvalidOp()
{
    throw EInvalidOp();
}
