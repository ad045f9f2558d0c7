#pragma once

// The calculators of the VideoRate, DiskSpace and Prop.Calc. pages as terminal commands, with the
// pages' own rules:
//   tolvane video-rate --length 90 --size 700 --audio 128      ->  "933"
// A command line in, what goes to standard output and standard error and the exit status out;
// the caller does the writing.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::cli {

// Exit statuses.
inline constexpr int answered = 0;    // the number is on standard output
inline constexpr int noNumber = 1;    // the page's message in its place, on standard error
inline constexpr int badCommand = 2;  // usage or a value the page would not take

struct Reply {
    int status = answered;
    std::string out;  // standard output
    std::string err;  // standard error
};

// The table the command lines are read by: each command, each of its options with the name its
// help gives the value, and the values an option takes when it takes one of a list (a media
// preset, an aspect preset, a container). The completion and the manual are checked against it.
struct OptionEntry {
    std::string_view name;  // without its leading "--"
    std::string_view value;
    std::vector<std::string> choices;  // empty for any value
};
struct CommandEntry {
    std::string_view name;
    std::vector<OptionEntry> options;  // each command also takes --help
};
std::vector<CommandEntry> commandTable();
// What the program takes without a command.
inline constexpr std::string_view programOptions[] = {"help", "version"};

// Runs the command line without the program's name. Values are read and numbers shown with the
// decimal separator given.
Reply run(std::span<const std::string_view> args, char decimalSeparator);

}  // namespace tolvane::cli
