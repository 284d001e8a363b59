#pragma once

#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>

// An exact fraction numerator/denominator of 64-bit integers, kept in
// lowest terms with a positive denominator: the weights of difference
// formulas and their moments, whose numbers stay small. Each operation
// forms its result in 128 bits and throws std::overflow_error when the
// reduced result leaves 64 bits.
class Rational
{
  public:
    constexpr Rational(std::int64_t numerator = 0, std::int64_t denominator = 1)
        : Rational(make(numerator, denominator))
    {
    }

    constexpr std::int64_t numerator() const { return num_; }
    constexpr std::int64_t denominator() const { return den_; }

    // The nearest Double (for numerator and denominator below 2^53: each is
    // a Double and their quotient is rounded once).
    double toDouble() const { return static_cast<double>(num_) / static_cast<double>(den_); }

    // "3/20", "-2", "0".
    std::string text() const
    {
        return den_ == 1 ? std::to_string(num_) : std::to_string(num_) + '/' + std::to_string(den_);
    }

    friend constexpr Rational operator+(Rational a, Rational b)
    {
        return make(Wide(a.num_) * b.den_ + Wide(b.num_) * a.den_, Wide(a.den_) * b.den_);
    }
    friend constexpr Rational operator-(Rational a, Rational b) { return a + -b; }
    friend constexpr Rational operator-(Rational a) { return make(-Wide(a.num_), a.den_); }
    friend constexpr Rational operator*(Rational a, Rational b)
    {
        return make(Wide(a.num_) * b.num_, Wide(a.den_) * b.den_);
    }
    friend constexpr Rational operator/(Rational a, Rational b)
    {
        return make(Wide(a.num_) * b.den_, Wide(a.den_) * b.num_);
    }
    Rational &operator+=(Rational b) { return *this = *this + b; }
    Rational &operator*=(Rational b) { return *this = *this * b; }
    Rational &operator/=(Rational b) { return *this = *this / b; }
    friend constexpr bool operator==(Rational a, Rational b)
    {
        return a.num_ == b.num_ && a.den_ == b.den_;
    }
    friend constexpr bool operator<(Rational a, Rational b)
    {
        return Wide(a.num_) * b.den_ < Wide(b.num_) * a.den_;
    }

    friend constexpr Rational abs(Rational a) { return a.num_ < 0 ? -a : a; }

  private:
    using Wide = __int128;

    static constexpr Rational make(Wide numerator, Wide denominator)
    {
        if (denominator == 0)
            throw std::domain_error("division of a rational by 0");
        if (denominator < 0) {
            numerator = -numerator;
            denominator = -denominator;
        }
        Wide a = numerator < 0 ? -numerator : numerator, b = denominator;
        while (b != 0) {
            const Wide r = a % b;
            a = b;
            b = r;
        }
        if (a > 1) {
            numerator /= a;
            denominator /= a;
        }
        constexpr Wide kLimit = INT64_MAX;
        if (numerator > kLimit || numerator < -kLimit || denominator > kLimit)
            throw std::overflow_error("rational beyond 64 bits");
        return Rational(Reduced{}, static_cast<std::int64_t>(numerator),
                        static_cast<std::int64_t>(denominator));
    }
    struct Reduced
    {
    };
    constexpr Rational(Reduced, std::int64_t numerator, std::int64_t denominator)
        : num_(numerator), den_(denominator)
    {
    }

    std::int64_t num_ = 0;
    std::int64_t den_ = 1;
};

// An exact fraction of 128-bit integers, in lowest terms with a positive
// denominator: the moments of wide stencils (sum of w_i * k_i^j for j up to
// 22, beyond 64 bits for 15 points) and the weights while they are formed.
// Operands are cancelled against each other before they are multiplied;
// a result beyond 127 bits throws std::overflow_error.
class WideRational
{
  public:
    using Int = __int128;

    constexpr WideRational(std::int64_t whole = 0) : num_(whole) {}
    constexpr WideRational(Rational r) : num_(r.numerator()), den_(r.denominator()) {}
    static constexpr WideRational fraction(Int numerator, Int denominator)
    {
        if (denominator == 0)
            throw std::domain_error("division of a rational by 0");
        if (denominator < 0) {
            numerator = checkedNegate(numerator);
            denominator = checkedNegate(denominator);
        }
        const Int g = gcd(numerator, denominator);
        WideRational r;
        r.num_ = numerator / g;
        r.den_ = denominator / g;
        return r;
    }

    constexpr Int numerator() const { return num_; }
    constexpr Int denominator() const { return den_; }

    // Whether numerator and denominator both fit a Rational.
    constexpr bool fitsRational() const
    {
        return num_ <= INT64_MAX && num_ >= -INT64_MAX && den_ <= INT64_MAX;
    }
    // The Rational of the same value; only when fitsRational().
    constexpr Rational narrow() const
    {
        return Rational(static_cast<std::int64_t>(num_), static_cast<std::int64_t>(den_));
    }

    // A Double near the value: Rational::toDouble where it fits, else the
    // binary128 quotient rounded to Double.
    double toDouble() const
    {
        if (fitsRational())
            return narrow().toDouble();
        return static_cast<double>(static_cast<__float128>(num_) / static_cast<__float128>(den_));
    }

    // "3/20", "-2", "0".
    std::string text() const
    {
        return den_ == 1 ? digits(num_) : digits(num_) + '/' + digits(den_);
    }

    friend constexpr WideRational operator+(WideRational a, WideRational b)
    {
        const Int g = gcd(a.den_, b.den_);
        const Int bScale = b.den_ / g;
        return fraction(checkedAdd(checkedMul(a.num_, bScale), checkedMul(b.num_, a.den_ / g)),
                        checkedMul(a.den_, bScale));
    }
    friend constexpr WideRational operator-(WideRational a)
    {
        a.num_ = checkedNegate(a.num_);
        return a;
    }
    friend constexpr WideRational operator-(WideRational a, WideRational b) { return a + -b; }
    friend constexpr WideRational operator*(WideRational a, WideRational b)
    {
        const Int g1 = gcd(a.num_, b.den_), g2 = gcd(b.num_, a.den_);
        return fraction(checkedMul(a.num_ / g1, b.num_ / g2), checkedMul(a.den_ / g2, b.den_ / g1));
    }
    friend constexpr WideRational operator/(WideRational a, WideRational b)
    {
        if (b.num_ == 0)
            throw std::domain_error("division of a rational by 0");
        WideRational inverse;
        inverse.num_ = b.num_ < 0 ? -b.den_ : b.den_;
        inverse.den_ = b.num_ < 0 ? checkedNegate(b.num_) : b.num_;
        return a * inverse;
    }
    WideRational &operator+=(WideRational b) { return *this = *this + b; }
    WideRational &operator*=(WideRational b) { return *this = *this * b; }
    friend constexpr bool operator==(WideRational a, WideRational b)
    {
        return a.num_ == b.num_ && a.den_ == b.den_;
    }
    friend constexpr WideRational abs(WideRational a) { return a.num_ < 0 ? -a : a; }

  private:
    using Unsigned = unsigned __int128;
    static constexpr Int kMax = static_cast<Int>(~Unsigned(0) >> 1);

    static constexpr Unsigned magnitude(Int a)
    {
        return a < 0 ? Unsigned(0) - Unsigned(a) : Unsigned(a);
    }
    // The greatest common divisor of |a| and |b| (1 for a = b = 0), in
    // 64 bits while both fit.
    static constexpr Int gcd(Int a, Int b)
    {
        Unsigned x = magnitude(a), y = magnitude(b);
        while (y != 0) {
            if (x <= UINT64_MAX && y <= UINT64_MAX) {
                std::uint64_t u = static_cast<std::uint64_t>(x), v = static_cast<std::uint64_t>(y);
                while (v != 0) {
                    const std::uint64_t r = u % v;
                    u = v;
                    v = r;
                }
                x = u;
                break;
            }
            const Unsigned r = x % y;
            x = y;
            y = r;
        }
        return x == 0 ? 1 : static_cast<Int>(x);
    }
    [[noreturn]] static void overflow() { throw std::overflow_error("rational beyond 128 bits"); }
    static constexpr Int checkedNegate(Int a)
    {
        if (a < -kMax)
            overflow();
        return -a;
    }
    // Overflow found by comparisons and a division, not by compiler
    // builtins (clang's 128-bit signed multiply check needs a runtime
    // routine that libgcc lacks).
    static constexpr Int checkedMul(Int a, Int b)
    {
        const Unsigned x = magnitude(a), y = magnitude(b);
        if (x != 0 && y > Unsigned(kMax) / x)
            overflow();
        const Int product = static_cast<Int>(x * y);
        return (a < 0) != (b < 0) ? -product : product;
    }
    static constexpr Int checkedAdd(Int a, Int b)
    {
        if ((b > 0 && a > kMax - b) || (b < 0 && a < -kMax - b))
            overflow();
        return a + b;
    }
    static std::string digits(Int a)
    {
        Unsigned m = magnitude(a);
        std::string text;
        do {
            text.insert(text.begin(), char('0' + int(m % 10)));
            m /= 10;
        } while (m != 0);
        return a < 0 ? '-' + text : text;
    }

    Int num_ = 0;
    Int den_ = 1;
};

// a^n for n >= 0 (0^0 = 1).
template <typename Fraction>
requires std::same_as<Fraction, Rational> || std::same_as<Fraction, WideRational>
constexpr Fraction power(Fraction a, int n)
{
    Fraction result = 1;
    for (int i = 0; i < n; ++i)
        result = result * a;
    return result;
}
