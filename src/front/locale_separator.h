#pragma once

// The decimal separator the window reads and shows numbers with, found without Qt: the window asks
// Qt's locale data for the locale that LC_ALL, LC_NUMERIC or LANG names, and this looks the same
// name up in a table that was written from Qt's data when the program was built. So a number
// reads and shows the same in the window and in the terminal, whether or not the system has
// generated the locale, and the terminal commands load no Qt.

#include <string_view>

namespace tolvane::front {

// The separator for a locale name as Qt reads one: language[_Script][_TERRITORY][.codeset]
// [@modifier], "-" also separating, "C" and names Qt cannot read giving the full stop.
char decimalSeparatorForLocale(std::string_view name);

// The name the window takes: the first of LC_ALL, LC_NUMERIC and LANG that is set and not empty,
// else "C". Each argument is the variable's value or null.
std::string_view numericLocaleName(const char* lcAll, const char* lcNumeric, const char* lang);

// The separator for this process's environment.
char environmentDecimalSeparator();

}  // namespace tolvane::front
