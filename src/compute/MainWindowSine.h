#pragma once

// The test function f(x) = sin x and its exact derivatives g1 = cos x and
// g2 = -sin x, in the numerical form the difference run evaluates them.
// Pure functions of a Double returning a Double: the argument is reduced
// modulo 2 pi in extended precision, the reduced argument is rounded to
// Double, and its extended sine or cosine is rounded to Double again, so a
// difference quotient combines Double values of f.

// Sine of x reduced modulo 2 pi. SinMod2Pi(10) gives -0.5440211108893697,
// one unit in the last place away from sin(10) rounded to Double.
double SinMod2Pi(double x);

// Cosine of x reduced modulo 2 pi. CosMod2Pi(10) gives -0.8390715290764525.
double CosMod2Pi(double x);

// f(x) = SinMod2Pi(x).
double F(double x);

// g1(x) = CosMod2Pi(x).
double G1(double x);

// g2(x) = -SinMod2Pi(x), the sign changed exactly: G2(0) is negative zero.
double G2(double x);
