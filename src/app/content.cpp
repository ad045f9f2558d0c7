// PLACEHOLDER: the Help! and About texts are being written.
#include "app/content.h"

namespace tolvane::content {

const std::string_view helpText = "";
const std::string_view aboutCredit = "2001 Tolvane project";
const std::string_view thankedName = "";
const std::string_view webAddress1 = "https://www.example.org/tolvane/";
const std::string_view webAddress2 = "https://www.example.com/tolvane/";
const std::string_view mailAddress1 = "author@example.org";
const std::string_view mailAddress2 = "support@example.com";

}  // namespace tolvane::content
