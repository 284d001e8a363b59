#pragma once

#include <cstdint>

class TextReader;

// The four values of a parameter file, in the order of its line.
struct ParameterValues
{
    double X0 = 0;
    double X1 = 0;
    std::int32_t NGrid = 0;
    double H = 0;
};

// Reads a real into x0, a real into x1, an integer into nGrid and a real
// into h, storing each as soon as it is read; skips the rest of the line;
// then checks once. A missing value reads 0. Raises EOverflow at once for a
// real beyond the Double range, and EInOutError after the skip for an
// invalid token (106) or a failed read.
void readParameters(TextReader &file, double &x0, double &x1, std::int32_t &nGrid, double &h);

// The same from an open descriptor (any bytes at all, for example a memory
// file), for callers without a window.
ParameterValues readParameters(int fd);
