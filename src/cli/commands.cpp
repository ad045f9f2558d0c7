#include "cli/commands.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "base/error.h"
#include "calc/numbers.h"
#include "calc/pages.h"
#include "calc/real48.h"
#include "calc/tables.h"
#include "cli/length.h"

namespace tolvane::cli {
namespace {

// One string of several parts: the messages are built of option names, values and fixed words.
std::string concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text += part;
    return text;
}

// A command line that names no command, an option the command does not take, a value missing or
// given once too often: said with a pointer to --help.
struct UsageError {
    std::string message;
};

// A value the page would not take: the option, and the window's message for the value where the
// window has one.
struct ValueError {
    std::string message;
};

// An option of a command, without its leading "--", and how often it may be given.
struct Option {
    std::string_view name;
    std::size_t most = 1;
};

// The values given for each option of a command, in the order given.
class Options {
public:
    Options(std::string_view command, std::span<const Option> known,
            std::span<const std::string_view> args);

    bool helpAsked() const { return helpAsked_; }
    bool has(std::string_view name) const { return values_.contains(name); }
    std::string_view value(std::string_view name) const { return values_.at(name).front(); }
    std::vector<std::string_view> values(std::string_view name) const {
        const auto found = values_.find(name);
        return found == values_.end() ? std::vector<std::string_view>{} : found->second;
    }

private:
    bool helpAsked_ = false;
    std::map<std::string_view, std::vector<std::string_view>, std::less<>> values_;
};

Options::Options(std::string_view command, std::span<const Option> known,
                 std::span<const std::string_view> args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            helpAsked_ = true;
            return;
        }
        if (!arg.starts_with("--")) throw UsageError{concat({"unexpected argument '", arg, "'"})};
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(2, equals - 2);
        const auto option = std::ranges::find(known, name, &Option::name);
        if (option == known.end())
            throw UsageError{concat({command, " takes no option '--", name, "'"})};

        // The next argument is the value whatever it looks like ("--length -90" is a length),
        // unless it is an option itself: no number starts with two dashes, and "--length --size
        // 700" lacks a length rather than having 700 too many.
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
            value = args[++i];
        }
        if (value.empty()) throw UsageError{concat({"option '--", name, "' needs a value"})};

        auto& given = values_[name];
        if (given.size() == option->most) {
            const std::string most = std::to_string(option->most);
            throw UsageError{
                option->most == 1
                    ? concat({"option '--", name, "' is given more than once"})
                    : concat({"option '--", name, "' is given more than ", most, " times"})};
        }
        given.push_back(value);
    }
}

// Reads an option's value; a value the reader refuses is a ValueError naming the option.
template <typename Read>
auto read(std::string_view option, std::string_view text, Read&& reader) {
    try {
        return reader(text);
    } catch (const Error& e) {
        throw ValueError{concat({"--", option, ": ", boxText(e.what())})};
    }
}

std::int32_t integer(std::string_view text) { return calc::parseInteger(text); }

// An audio stream's rate: any whole number a stream can have, beyond the window's list too; a
// rate below 0 would give the video the room of a stream that takes none.
std::int32_t audioRate(std::string_view text) {
    const std::int32_t rate = calc::parseInteger(text);
    if (rate < 0) throw Error(concat({"'", text, "' is no audio bitrate (0 or more)"}));
    return rate;
}

// The audio streams, as many as given; the others count 0, like "None Sound".
calc::AudioRates audioRates(const Options& options) {
    calc::AudioRates rates{};
    const auto given = options.values("audio");
    for (std::size_t i = 0; i < given.size(); ++i) rates[i] = read("audio", given[i], audioRate);
    return rates;
}

// A media preset by its place in the window's list, counted from 1.
std::int32_t mediaSize(std::string_view text) {
    const std::int32_t number = calc::parseInteger(text);
    if (number >= 1) {
        if (const auto size = calc::presetSize(number - 1)) return *size;
    }
    throw Error(concat({"'", text, "' is no media preset (1 to ",
                        std::to_string(calc::MediaPresetTable.size()), ")"}));
}

// An aspect preset's names: its ratio as the list shows it ("1.33") and, where the list names it
// too, its other name ("4:3").
struct AspectNames {
    std::string_view ratio, alias;
};

AspectNames namesOf(const calc::AspectPreset& preset) {
    const std::string_view text = preset.text;
    const std::size_t open = text.find('('), close = text.find(')');
    return {text.substr(0, text.find(' ')), open == std::string_view::npos
                                                ? std::string_view{}
                                                : text.substr(open + 1, close - open - 1)};
}

std::string aspectList() {
    std::string list;
    for (const auto& preset : calc::AspectPresetTable) {
        const AspectNames names = namesOf(preset);
        list += concat({list.empty() ? "" : ", ", names.ratio});
        if (!names.alias.empty()) list += concat({" or ", names.alias});
    }
    return list;
}

calc::AspectPreset aspectNamed(std::string_view text) {
    for (const auto& preset : calc::AspectPresetTable) {
        const AspectNames names = namesOf(preset);
        if (text == names.ratio || (!names.alias.empty() && text == names.alias)) return preset;
    }
    throw Error(concat({"'", text, "' is no aspect preset: ", aspectList()}));
}

Reply replyFor(const calc::Answer& answer, char decimalSeparator) {
    if (!answer.isNumber()) return {noNumber, {}, concat({"tolvane: ", answer.message, "\n"})};
    return {answered, concat({calc::formatNumber(answer.number, decimalSeparator), "\n"}), {}};
}

constexpr Option videoRateOptions[] = {{"length"}, {"size"}, {"media"}, {"audio", 3}};

Reply videoRate(const Options& options, char decimalSeparator) {
    if (!options.has("length")) throw UsageError{"video-rate needs --length"};
    if (options.has("size") == options.has("media"))
        throw UsageError{"video-rate needs either --size or --media"};
    const std::int64_t seconds = read("length", options.value("length"), lengthSeconds);
    const std::int64_t megabytes = options.has("size")
                                       ? read("size", options.value("size"), integer)
                                       : read("media", options.value("media"), mediaSize);
    const calc::AudioRates audio = audioRates(options);
    return replyFor(calc::videoBitrate(seconds, megabytes, audio), decimalSeparator);
}

constexpr Option diskSpaceOptions[] = {{"length"}, {"video"}, {"audio", 3}};

Reply diskSpace(const Options& options, char decimalSeparator) {
    if (!options.has("length")) throw UsageError{"disk-space needs --length"};
    if (!options.has("video")) throw UsageError{"disk-space needs --video"};
    const std::int64_t seconds = read("length", options.value("length"), lengthSeconds);
    const std::int32_t video = read("video", options.value("video"), integer);
    const calc::AudioRates audio = audioRates(options);
    return replyFor(calc::diskSize(seconds, video, audio), decimalSeparator);
}

constexpr Option frameHeightOptions[] = {{"width"}, {"aspect"}, {"ratio"}};

Reply frameHeight(const Options& options, char decimalSeparator) {
    if (!options.has("width")) throw UsageError{"frame-height needs --width"};
    if (options.has("aspect") == options.has("ratio"))
        throw UsageError{"frame-height needs either --aspect or --ratio"};
    const std::int32_t width = read("width", options.value("width"), integer);
    std::optional<calc::Real48> height;
    if (options.has("aspect")) {
        height =
            calc::presetFrameHeight(width, read("aspect", options.value("aspect"), aspectNamed));
    } else {
        // The page keeps the ratio as a six-byte real; one too large to keep is refused as the
        // page refuses it, and one that is 0 there (the page then shows nothing) gives no height.
        const calc::Real48 ratio =
            read("ratio", options.value("ratio"), [decimalSeparator](std::string_view text) {
                const auto kept = calc::Real48::round(calc::parseFloat(text, decimalSeparator));
                if (kept.isZero()) throw Error(concat({"'", text, "' gives no height"}));
                return kept;
            });
        height = calc::customFrameHeight(width, ratio);
    }
    const calc::FrameResult shown = calc::frameResult(*height, decimalSeparator);
    return {answered, concat({shown.height, " ", shown.nearest, "\n"}), {}};
}

struct Command {
    std::string_view name;
    std::span<const Option> options;
    Reply (*run)(const Options&, char decimalSeparator);
};

constexpr Command commands[] = {
    {"video-rate", videoRateOptions, videoRate},
    {"disk-space", diskSpaceOptions, diskSpace},
    {"frame-height", frameHeightOptions, frameHeight},
};

std::string mediaList() {
    std::string list;
    for (std::size_t i = 0; i < calc::MediaPresetTable.size(); ++i) {
        const auto& preset = calc::MediaPresetTable[i];
        list += concat({"                     ", std::to_string(i + 1), "  ", preset.text, ", ",
                        std::to_string(preset.megabytes), " MB\n"});
    }
    return list;
}

std::string helpText() {
    return concat(
        {"Usage: tolvane [-platform NAME] [other options of the Qt toolkit]\n"
         "  or:  tolvane video-rate --length LENGTH (--size MB | --media N) [--audio KBIT]...\n"
         "  or:  tolvane disk-space --length LENGTH --video KBIT [--audio KBIT]...\n"
         "  or:  tolvane frame-height --width PIXELS (--aspect A | --ratio R)\n"
         "\n"
         "Without a command, open the calculator's window. A command runs the rule of one\n"
         "of the window's pages and prints the result alone on standard output:\n"
         "  video-rate       the video bitrate in kbit/s that fills the size\n"
         "  disk-space       the size in MB that the film takes\n"
         "  frame-height     the frame height and the nearest multiple of 16, on one line\n"
         "\n"
         "Options take their value as --name VALUE or --name=VALUE:\n"
         "  --length LENGTH  the film's length: whole minutes (90) or a time [H:]MM:SS\n"
         "                   (1:32:10, 0:45)\n"
         "  --size MB        the size to fill, in MB of 1024 x 1024 bytes\n"
         "  --media N        the size of a preset of the window's list:\n",
         mediaList(),
         "  --audio KBIT     an audio stream's bitrate in kbit/s, 0 or more; up to three\n"
         "                   streams\n"
         "  --video KBIT     the video bitrate in kbit/s\n"
         "  --width PIXELS   the frame width\n"
         "  --aspect A       a preset aspect ratio of the window's list, width to height:\n"
         "                   ",
         aspectList(),
         "\n"
         "  --ratio R        an aspect ratio of your own, as the width per 100 of height\n"
         "                   (185 for 1.85 : 1)\n"
         "  -h, --help       show this help\n"
         "  --version        show the version\n"
         "\n"
         "Numbers are read and shown as in the window, with the decimal separator of the\n"
         "locale that LC_ALL, LC_NUMERIC or LANG names. As in the window, a kbit is 1024\n"
         "bits and a MB 1024 x 1024 bytes.\n"
         "\n"
         "Exit status: 0 when the number was printed; 1 when the calculator gives a message\n"
         "in its place (\"Its impossible!\"), which goes to standard error, or standard output\n"
         "cannot be written; 2 for a usage error or a value the window would not take.\n"});
}

}  // namespace

Reply run(std::span<const std::string_view> args, char decimalSeparator) {
    try {
        if (args.empty()) throw UsageError{"no command"};
        const std::string_view first = args.front();
        if (first == "--help" || first == "-h") return {answered, helpText(), {}};
        if (first == "--version") return {answered, "tolvane " TOLVANE_VERSION "\n", {}};
        const auto command = std::ranges::find(commands, first, &Command::name);
        if (command == std::end(commands)) {
            throw UsageError{concat(
                {first.starts_with('-') ? "unknown option '" : "unknown command '", first, "'"})};
        }
        const Options options(command->name, command->options, args.subspan(1));
        if (options.helpAsked()) return {answered, helpText(), {}};
        return command->run(options, decimalSeparator);
    } catch (const UsageError& e) {
        return {badCommand,
                {},
                concat({"tolvane: ", e.message, "\nTry 'tolvane --help' for more information.\n"})};
    } catch (const ValueError& e) {
        return {badCommand, {}, concat({"tolvane: ", e.message, "\n"})};
    } catch (const Error& e) {
        // The page's error box in place of a number: an overflow, a size beyond 32 bits.
        return {noNumber, {}, concat({"tolvane: ", boxText(e.what()), "\n"})};
    }
}

}  // namespace tolvane::cli
