#pragma once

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
    // a^n for n >= 0 (0^0 = 1).
    friend constexpr Rational power(Rational a, int n)
    {
        Rational result = 1;
        for (int i = 0; i < n; ++i)
            result = result * a;
        return result;
    }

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
