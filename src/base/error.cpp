/*
 * Turns a failure message into error box text, adding a full stop.
 */
#include "base/error.h"

namespace tolvane {

std::string boxText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

}  // namespace tolvane
