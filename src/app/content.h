#pragma once

// The fixed texts of the Help! and About pages and the addresses behind the links.

#include <string_view>

namespace tolvane::content {

// The help text of Memo1: 74 lines separated by "\n", the last one empty.
extern const std::string_view helpText;

extern const std::string_view aboutCredit;  // Label24
extern const std::string_view thankedName;  // Label30

// What the link labels show and open. A mail link opens "mailto:" followed by its address.
extern const std::string_view webAddress1;   // Label26 and the logo banner
extern const std::string_view webAddress2;   // Label22
extern const std::string_view mailAddress1;  // Label25
extern const std::string_view mailAddress2;  // Label28

}  // namespace tolvane::content
