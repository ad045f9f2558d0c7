// The fixed texts of the Help! and About pages and the addresses behind the About links. They
// are the same in both interface languages.
#include "app/content.h"

namespace tolvane::content {

// 74 lines: every line below ends in "\n", and the empty last line follows the final one. Some
// lines keep a trailing blank of their own; it is part of the text.
const std::string_view helpText =
    "                         ========================\n"
    "                           Tolvane\n"
    "                                      Version 1.95\n"
    "                         ========================\n"
    "\n"
    "The calculator is used to calculate a bitrate for movies made \n"
    "with Low-Motion DivX ;-) codec.\n"
    "The first bookmark: calculate bitrate from desired length of \n"
    "video, audio and file length.\n"
    "The second bookmark: inverse calculation - calculate file \n"
    "length from given video and audio length and bitrate.\n"
    "The third bookmark: proportions calculator - used to \n"
    "calculate height of a frame given by it's width and format.\n"
    "\n"
    "DO NOT USE THIS CALCULATOR FOR VIDEOS MADE \n"
    "BY Fast-Motion DivX ;-) CODEC.\n"
    "\n"
    "What's new in the version 1.95:\n"
    "---------------------------------------------------------------------------------------\n"
    "[+] Simply Calc! is added\n"
    "[+] Sound Rate: AC-3 DolbyDigital is support\n"
    "[+] New aspect ratio's in Proportions Calculator\n"
    "[+] Nearest right height in Proportions Calculator is added\n"
    "[*] Sound Rates may be different\n"
    "[*] Fixed bugs & new is added ;-)\n"
    "\n"
    "What's new in the version 1.9:\n"
    "---------------------------------------------------------------------------------------\n"
    "[+] Saving of values at an exit\n"
    "[+] New aspect ratio's in Proportions Calculator\n"
    "\n"
    "\n"
    "What's new in the version 1.8:\n"
    "---------------------------------------------------------------------------------------\n"
    "[+] Support for Multi-soundstreams (2 and more...)\n"
    "(Use AVImux prog to add soundstreams)\n"
    "[*] Fixed some bugs in Proportions Calculator\n"
    "[*] Some cosmetic changes\n"
    "\n"
    "---------------------------------------------------------------------------------------\n"
    "What's new in the version 1.7:\n"
    "---------------------------------------------------------------------------------------\n"
    "[+] Proportions Calculator added\n"
    "\n"
    "---------------------------------------------------------------------------------------\n"
    "What's new in the version 1.6:\n"
    "---------------------------------------------------------------------------------------\n"
    "[+] Supported languages - English and Russian\n"
    "[+] Logo added; o)\n"
    "\n"
    "---------------------------------------------------------------------------------------\n"
    "What's new in the version 1.5:\n"
    "---------------------------------------------------------------------------------------\n"
    "[+] Audiostream width menu option is added\n"
    "[+] Icons are added\n"
    "[+] The \"exit\" button is added\n"
    "[+] \"Help\" bookmark is added\n"
    "[+] The \"minimize\" button is added\n"
    "\n"
    "[*] The algorithm is corrected. Now recalculation occurs \n"
    "\"on-fly\"\n"
    "\n"
    "[-] The buttons \"Rate!\" and \"Space!\" are removed\n"
    "\n"
    "---------------------------------------------------------------------------------------\n"
    "What's new in the version 1.0:\n"
    "---------------------------------------------------------------------------------------\n"
    "First public release...\n"
    "\n"
    "\n"
    "P.S. I am terribly sorry for MY extremely BAD English; -))...\n"
    "P.S.S. Please, let me know about found errors.\n"
    "I also very appreciate your comments and suggestions!\n";

// All these constants are string_views of literals, so their text has static storage and a view
// kept by any control stays valid for the whole run. They are constant-initialized, which lets
// another file's static initializers read them without any order of initialization to worry about.
// The © is one character shown but its encoding may take more than one byte, so size() here need
// not equal the number of characters on the label.
const std::string_view aboutCredit = "© 2001 Tolvane project";
// The view's size excludes the literal's terminating NUL; data() of a whole constant reaches a NUL
// right after the text, but a substring's data() does not stop where the substring ends.
const std::string_view thankedName = "all Tolvane contributors";

// Only the reserved example domains: the program names no real site or mailbox.
const std::string_view webAddress1 = "https://example.org/";
const std::string_view webAddress2 = "https://example.com/";
// A bare address with no scheme: the label shows exactly these characters, and only the opened
// link gains the "mailto:" prefix.
const std::string_view mailAddress1 = "author@example.org";
// Any address changed here changes both what its label shows and what it opens, since one constant
// serves both.
const std::string_view mailAddress2 = "support@example.com";

}  // namespace tolvane::content
