// The terminal commands' command lines: any arguments end with one of the three statuses, the
// number alone on standard output or a message on standard error, never both and never neither,
// and a number reads back with the separator it was shown with.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calc/numbers.h"
#include "cli/commands.h"
#include "cli/terminal.h"
#include "fuzz_check.h"

using fuzzcheck::require;
using namespace tolvane;

namespace {

bool isNumber(std::string_view text, char separator) {
    if (text.empty()) return false;
    try {
        calc::parseFloat(text, separator);
        return true;
    } catch (const Error&) {
        return false;
    }
}

void checkReply(const std::vector<std::string_view>& args, char separator) {
    const cli::Reply reply = cli::run(args, separator);
    if (reply.status == cli::answered) {
        require(reply.err.empty(), "a result with a message: " + reply.err);
        require(!reply.out.empty() && reply.out.back() == '\n', "a result without its line end");
        if (args.front() != "--version" && !reply.out.starts_with("Usage: ")) {
            // One number, or for frame-height two, separated by a space.
            std::string_view line(reply.out.data(), reply.out.size() - 1);
            const std::size_t space = line.find(' ');
            require(isNumber(line.substr(0, space), separator), "no number: " + reply.out);
            if (space != std::string_view::npos)
                require(isNumber(line.substr(space + 1), separator), "no number: " + reply.out);
        }
        return;
    }
    require(reply.status == cli::noNumber || reply.status == cli::badCommand,
            "status " + std::to_string(reply.status));
    require(reply.out.empty(), "a message with a result: " + reply.out);
    require(reply.err.starts_with("tolvane: ") && reply.err.back() == '\n',
            "not a message of the program: " + reply.err);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The arguments separated by NUL bytes, as the kernel hands them to a program.
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> args;
    std::vector<std::string> owned;
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        owned.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& arg : owned) args.emplace_back(arg);

    std::vector<const char*> argv{"tolvane"};
    for (const std::string& arg : owned) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    if (!cli::forTerminal(static_cast<int>(argv.size()) - 1, argv.data())) return 0;
    for (const char separator : {'.', ','}) checkReply(args, separator);
    return 0;
}
