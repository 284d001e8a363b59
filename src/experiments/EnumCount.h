#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// Tables whose rows are an enum's values, in order. Each enum has a
// function `isName(Enum)` that is a switch naming every value and returning
// true (false after the switch); the compiler's -Werror=switch refuses the
// switch when a value is added and not named there, so enumCount counts a
// new value without anyone updating a count by hand, and the table's
// static_assert on its size then asks for the new row.

// The number of values 0, 1, 2... of Enum for which `named` holds: the
// enum's count for values numbered from 0 without gaps.
template <typename Enum> constexpr std::size_t enumCount(bool (*named)(Enum))
{
    std::size_t count = 0;
    while (named(static_cast<Enum>(count)))
        ++count;
    return count;
}

// Whether row i of a table holds the enum's value i, for every row.
template <typename Row, std::size_t N> constexpr bool rowsInEnumOrder(const Row (&rows)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].id) != i)
            return false;
    return true;
}

// After a switch that names every value of an enum and returns from each:
// a value named by none (an integer cast to the enum) is the caller's
// fault, reported rather than computed as some other row.
[[noreturn]] inline void unnamedEnumValue(const char *enumName)
{
    throw std::logic_error(std::string("no row for this ") + enumName);
}
