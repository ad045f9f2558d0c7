#pragma once

// The decimal separator of the terminal commands: the numeric locale that the environment names,
// as every command in the terminal reads it.

namespace tolvane::cli {

// The decimal symbol of the C library's locale for LC_ALL, else LC_NUMERIC, else LANG, put through
// the window's rule (calc::decimalSeparatorFor). A locale the system has not generated, or none
// named, gives the full stop, as it does to every other command. The process's own locale is left
// as it is.
char localeDecimalSeparator();

}  // namespace tolvane::cli
