#include "platform/NumberText.h"

// TODO(issue 2): the number texts.
std::string FloatToStr(double, char) { return {}; }
std::string Format(std::string_view, std::initializer_list<double>, char) { return {}; }
std::string IntToStr(std::int32_t value) { return std::to_string(value); }
long double StrToFloat(std::string_view, char) { return 0; }
std::int32_t StrToInt(std::string_view) { return 0; }
std::string Trim(std::string_view text) { return std::string(text); }
