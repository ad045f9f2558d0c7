#include "cli/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "calc/numbers.h"

namespace tolvane::cli {

char localeDecimalSeparator() {
    // A locale object of its own rather than setlocale(): the number display's C library calls
    // keep the "C" locale they were written for.
    const locale_t numeric = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (numeric == static_cast<locale_t>(nullptr)) return '.';
    const char* symbol = ::nl_langinfo_l(RADIXCHAR, numeric);
    // One byte is one character in every encoding; a longer symbol is one or more characters
    // beyond ASCII, which the rule turns into the full stop anyway.
    const char separator = symbol != nullptr && std::strlen(symbol) == 1
                               ? calc::decimalSeparatorFor(static_cast<unsigned char>(symbol[0]))
                               : '.';
    ::freelocale(numeric);
    return separator;
}

}  // namespace tolvane::cli
