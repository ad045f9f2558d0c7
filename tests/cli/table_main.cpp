// Prints the table the terminal commands read their command lines by, for the checks of what is
// written beside it by hand (the bash completion, the manual):
//   program help version
//   command video-rate length seconds size ...      (the options of the command, in order)
//   value video-rate media N 1 2 3 4                (an option, its value's name, what it takes)
// An option that takes any value has no list.

#include <iostream>

#include "cli/commands.h"

int main() {
    using namespace tolvane::cli;
    std::cout << "program";
    for (const auto option : programOptions) std::cout << ' ' << option;
    std::cout << '\n';
    const auto table = commandTable();
    for (const CommandEntry& command : table) {
        std::cout << "command " << command.name;
        for (const OptionEntry& option : command.options) std::cout << ' ' << option.name;
        std::cout << '\n';
    }
    for (const CommandEntry& command : table) {
        for (const OptionEntry& option : command.options) {
            std::cout << "value " << command.name << ' ' << option.name << ' ' << option.value;
            for (const std::string& choice : option.choices) std::cout << ' ' << choice;
            std::cout << '\n';
        }
    }
    return std::cout.flush() ? 0 : 1;
}
