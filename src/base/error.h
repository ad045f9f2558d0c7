#pragma once

// The one kind of failure the program reports, and the text the error box shows for it. Every
// layer throws it, so it belongs to none of them.

#include <stdexcept>
#include <string>
#include <string_view>

namespace tolvane {

// Handlers never catch it; the guard around each user event shows what() in the error box.
// what() is the bare message, without the full stop that the box adds.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    explicit Error(std::string_view message) : std::runtime_error(std::string(message)) {}
    explicit Error(const char* message) : std::runtime_error(message) {}
};

// The text of the error box: the message, with a full stop added when its last character sorts
// above the full stop (letters and digits do, "!" and "'" do not).
std::string boxText(std::string_view message);

}  // namespace tolvane
