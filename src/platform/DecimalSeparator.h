#pragma once

// The user's decimal separator: the first character of the locale's decimal
// symbol (LC_NUMERIC from the environment), "." where it cannot be read.
char DecimalSeparator();

// Reads the separator from the environment again. Called at start-up and
// whenever Qt announces a locale change.
void refreshDecimalSeparator();

// Sets the separator directly (tests and the locale adapter).
void setDecimalSeparator(char separator);
