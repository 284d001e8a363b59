#include "platform/DecimalSeparator.h"

#include <langinfo.h>
#include <locale.h>

namespace {
char currentSeparator = '.';

// First byte of the locale's radix character. A separator outside ASCII (a
// multi-byte character) cannot be one byte of our texts, so it falls back to ".".
char readSeparator()
{
    locale_t numeric = newlocale(LC_NUMERIC_MASK, "", nullptr);
    if (!numeric)
        return '.';
    const char *radix = nl_langinfo_l(RADIXCHAR, numeric);
    char separator = '.';
    if (radix && radix[0] > ' ' && static_cast<unsigned char>(radix[0]) < 0x80)
        separator = radix[0];
    freelocale(numeric);
    return separator;
}
} // namespace

char DecimalSeparator()
{
    return currentSeparator;
}
void refreshDecimalSeparator()
{
    currentSeparator = readSeparator();
}
void setDecimalSeparator(char separator)
{
    currentSeparator = separator;
}
