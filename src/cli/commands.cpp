#include "cli/commands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "base/error.h"
#include "calc/numbers.h"
#include "calc/pages.h"
#include "calc/real48.h"
#include "calc/tables.h"
#include "cli/container.h"
#include "cli/decimal.h"
#include "cli/length.h"
#include "cli/size.h"

namespace tolvane::cli {
namespace {

// One string of several parts: the messages are built of option names, values and fixed words.
std::string concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text += part;
    return text;
}

// A command line that names no command, an option the command does not take, a value missing or
// given once too often: said with a pointer to the command's help.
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

// Exactly one of two options that say the same in two ways.
void oneOf(const Options& options, std::string_view command, std::string_view a,
           std::string_view b) {
    if (options.has(a) == options.has(b))
        throw UsageError{concat({command, " needs either --", a, " or --", b})};
}

std::int32_t integer(std::string_view text) { return calc::parseInteger(text); }

// The film's length, from --length or --seconds.
Length lengthOf(const Options& options, std::string_view command, char separator) {
    oneOf(options, command, "length", "seconds");
    const auto reader = [separator](auto parse) {
        return [separator, parse](std::string_view text) { return parse(text, separator); };
    };
    return options.has("length") ? read("length", options.value("length"), reader(readLength))
                                 : read("seconds", options.value("seconds"), reader(readSeconds));
}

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

std::string numberLine(calc::Extended number, char decimalSeparator) {
    return calc::formatNumber(number, decimalSeparator) + "\n";
}

Reply replyFor(const calc::Answer& answer, char decimalSeparator) {
    if (!answer.isNumber()) return {noNumber, {}, concat({"tolvane: ", answer.message, "\n"})};
    return {answered, numberLine(answer.number, decimalSeparator), {}};
}

constexpr std::string_view setLength = "Set Length Video!!!";
constexpr std::string_view impossible = "Its impossible!";

// The page's rule for a size in bytes that is no whole number of the window's MB: what is left
// of the size in kbit over the seconds, less the audio, whole kbit/s. Exact: 8 bytes/1024 s less
// the audio's kbit/s, of which only the integer part counts.
calc::Answer bitrateForBytes(std::int64_t seconds, Wide bytes, const calc::AudioRates& audio) {
    if (seconds == 0) return {0, setLength};
    Wide rate = seconds > 0 ? bytes / (Wide{128} * seconds) : -1;
    for (const std::int32_t r : audio) rate -= r;
    if (rate <= 0) return {0, impossible};
    return {static_cast<calc::Extended>(rate), {}};
}

// The number of video frames, from --frames or --fps over the length.
Wide framesOf(const Options& options, const Length& length, char separator) {
    oneOf(options, "--container", "fps", "frames");
    if (options.has("frames")) {
        return read("frames", options.value("frames"), [](std::string_view text) {
            const auto frames = readDecimal(text, "");
            if (!frames || frames->isZero())
                throw Error(concat({"'", text, "' is no number of frames (1 or more)"}));
            return frames->digits;
        });
    }
    // A rate as ffprobe writes it, 30000/1001, or as a number, 29.97; frames begun count whole.
    return read("fps", options.value("fps"), [&length, separator](std::string_view text) {
        const std::size_t slash = text.find('/');
        const std::string separators{'.', separator};
        const auto top = readDecimal(text.substr(0, slash), separators);
        const auto bottom = slash == std::string_view::npos
                                ? std::optional<Decimal>(Decimal{1, 0})
                                : readDecimal(text.substr(slash + 1), "");
        if (!top || !bottom || top->isZero() || bottom->isZero())
            throw Error(concat({"'",
                                text,
                                "' is no frame rate (such as 25, 29",
                                {&separator, 1},
                                "97 or 30000/1001)"}));
        // ffprobe's average rates can be fractions of twelve figures (8589934592/343597383);
        // more would take the count beyond 128 bits.
        constexpr Wide most = 1000000000000;
        if (top->digits >= most || top->scale > 6 || bottom->digits >= most)
            throw Error(concat({"'", text, "' is too fine a frame rate"}));
        const Wide numerator = top->timesCeil(length.nanoseconds);
        const Wide denominator = bottom->digits * Length::perSecond;
        return (numerator + denominator - 1) / denominator;
    });
}

constexpr Option videoRateOptions[] = {{"length"},   {"seconds"},   {"size"}, {"media"},
                                       {"audio", 3}, {"container"}, {"fps"},  {"frames"}};

Reply videoRate(const Options& options, char separator) {
    const Length length = lengthOf(options, "video-rate", separator);
    const std::int64_t seconds = length.wholeSeconds();
    oneOf(options, "video-rate", "size", "media");
    const Size size =
        options.has("size")
            ? read("size", options.value("size"),
                   [separator](std::string_view text) { return readSize(text, separator); })
            : [&options] {
                  const std::int32_t megabytes = read("media", options.value("media"), mediaSize);
                  return Size{megabytes, Wide{megabytes} * 1024 * 1024};
              }();
    const calc::AudioRates audio = audioRates(options);

    if (!options.has("container")) {
        if (options.has("fps") || options.has("frames"))
            throw UsageError{"--fps and --frames go with --container"};
        // A size the window could have been given is computed as the window computes it.
        const bool wholeMegabytes = size.bytes % (Wide{1} << 20) == 0;
        if (size.windowMegabytes || (wholeMegabytes && (size.bytes >> 20) <= INT32_MAX)) {
            const std::int64_t megabytes = size.windowMegabytes
                                               ? *size.windowMegabytes
                                               : static_cast<std::int64_t>(size.bytes >> 20);
            return replyFor(calc::videoBitrate(seconds, megabytes, audio), separator);
        }
        return replyFor(bitrateForBytes(seconds, size.bytes, audio), separator);
    }

    const Container* container =
        read("container", options.value("container"), [](std::string_view text) {
            const Container* named = containerNamed(text);
            if (!named) throw Error(concat({"'", text, "' is none of ", containerNames()}));
            return named;
        });
    const Wide frames = framesOf(options, length, separator);
    if (length.nanoseconds == 0) return {noNumber, {}, concat({"tolvane: ", setLength, "\n"})};
    if (size.bytes > Wide{1} << 60)
        throw ValueError{"--size: --container counts sizes up to 1 EiB"};
    const auto rate =
        length.nanoseconds > 0
            ? containerVideoRate(*container, {size.bytes, length.nanoseconds, frames, audio})
            : std::nullopt;
    if (!rate) return {noNumber, {}, concat({"tolvane: ", impossible, "\n"})};
    return {answered, numberLine(static_cast<calc::Extended>(*rate), separator), {}};
}

constexpr Option diskSpaceOptions[] = {{"length"}, {"seconds"}, {"video"}, {"audio", 3}};

Reply diskSpace(const Options& options, char separator) {
    const std::int64_t seconds = lengthOf(options, "disk-space", separator).wholeSeconds();
    if (!options.has("video")) throw UsageError{"disk-space needs --video"};
    const std::int32_t video = read("video", options.value("video"), integer);
    const calc::AudioRates audio = audioRates(options);
    return replyFor(calc::diskSize(seconds, video, audio), separator);
}

// A ratio as width to height, W:H: the height is the integer part of the exact width x H / W,
// never one pixel short. Each side has at most nine digits, so that the product stays in 128 bits.
calc::Real48 heightAtRatio(std::int32_t width, std::string_view text, char separator) {
    const std::size_t colon = text.find(':');
    const auto side = [&](std::string_view part) {
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        const auto number = readDecimal(part, {&separator, 1});
        if (!number || number->isZero() || number->digits >= 1000000000 || number->scale > 9)
            throw Error(concat({"'",
                                text,
                                "' is no ratio W:H of two numbers above 0 (16:9, 1",
                                {&separator, 1},
                                "85:1)"}));
        return *number;
    };
    const Decimal w = side(text.substr(0, colon)), h = side(text.substr(colon + 1));
    Wide numerator = Wide{width} * h.digits, denominator = w.digits;
    for (int i = 0; i < w.scale; ++i) numerator *= 10;
    for (int i = 0; i < h.scale; ++i) denominator *= 10;
    return calc::Real48::round(static_cast<calc::Extended>(numerator / denominator));
}

// A ratio of the window's own: the width per 100 of height, kept as a six-byte real as the page
// keeps it. One too large to keep is refused as the page refuses it, one that is 0 there gives no
// height (the page shows nothing), and one below 10 is refused: it would be a frame more than ten
// times as high as wide, and is nearly always a width to height such as 1.85 meant as 1.85 : 1.
calc::Real48 windowRatio(std::string_view text, char separator) {
    const auto kept = calc::Real48::round(calc::parseFloat(text, separator));
    if (kept.isZero()) throw Error(concat({"'", text, "' gives no height"}));
    const calc::Extended magnitude = std::fabs(kept.value());
    if (magnitude < 10) {
        const calc::Extended times = std::round(100 / magnitude);
        const std::string timesText =
            times < 1e6L ? std::to_string(static_cast<long>(times)) : std::string("millions of");
        throw Error(concat({"'", text, "' is the width per 100 of height of a frame ", timesText,
                            " times as high as wide; a ratio of width to height goes as W:H (",
                            text, ":1)"}));
    }
    return kept;
}

constexpr Option frameHeightOptions[] = {{"width"}, {"aspect"}, {"ratio"}};

Reply frameHeight(const Options& options, char separator) {
    if (!options.has("width")) throw UsageError{"frame-height needs --width"};
    oneOf(options, "frame-height", "aspect", "ratio");
    const std::int32_t width = read("width", options.value("width"), integer);
    calc::Real48 height;
    if (options.has("aspect")) {
        height =
            calc::presetFrameHeight(width, read("aspect", options.value("aspect"), aspectNamed));
    } else {
        height = read("ratio", options.value("ratio"), [width, separator](std::string_view text) {
            return text.find(':') != std::string_view::npos
                       ? heightAtRatio(width, text, separator)
                       : calc::customFrameHeight(width, windowRatio(text, separator));
        });
    }
    const calc::FrameResult shown = calc::frameResult(height, separator);
    return {answered, concat({shown.height, " ", shown.nearest, "\n"}), {}};
}

// ---- Help

// What help says of an option: its value's name and its lines, continued lines indented to the
// text's column. `more` adds lines made from the tables.
struct OptionHelp {
    std::string_view name, value, text;
    std::string (*more)() = nullptr;
};

std::string mediaList() {
    std::string list;
    for (std::size_t i = 0; i < calc::MediaPresetTable.size(); ++i) {
        const auto& preset = calc::MediaPresetTable[i];
        list += concat({"\n  ", std::to_string(i + 1), "  ", preset.text, ", ",
                        std::to_string(preset.megabytes), " MB"});
    }
    return list;
}

std::string aspectLines() { return "\n" + aspectList(); }

// Lines of at most 61 characters, so that help fits 80 columns; a "#" is the decimal separator.
constexpr OptionHelp optionHelp[] = {
    {"length", "LENGTH",
     "the film's length: whole minutes (90), or a time [H:]MM:SS\n"
     "with a fraction of a second if any (1:32:10, 0:45, 66:41,\n"
     "0:01:35.000000 as ffprobe -sexagesimal writes it)"},
    {"seconds", "S",
     "the film's length in seconds, with a fraction if any (95,\n"
     "or 95.000000 as ffprobe writes it). As in the window, the\n"
     "rules count whole seconds, and a fraction counts as a whole\n"
     "one, in a time too: a longer length gives a lower bitrate,\n"
     "so the file still fits; --container counts it as it is"},
    {"size", "SIZE",
     "the size to fill: a number of MB of 1024 x 1024 bytes as\n"
     "the window counts (700, 9#5), or a number with its unit:\n"
     "B; kB, MB, GB, TB of 1000, 1000^2, ... bytes; KiB, MiB, GiB,\n"
     "TiB of 1024, 1024^2, ... bytes (8MB, 25MB, 4#7GB, 25GB,\n"
     "8000000B, 700MiB)"},
    {"media", "N", "the size of a preset of the window's list:", mediaList},
    {"audio", "KBIT", "an audio stream's bitrate in kbit/s, 0 or more; up to three\nstreams"},
    {"container", "C",
     "count the bytes the container adds, mp4, mkv or webm as\n"
     "ffmpeg writes it, and rates as ffmpeg reads them, a k being\n"
     "1000: the bitrate is for ffmpeg's -b:v, so that a two-pass\n"
     "encode fits the size; keeps 2 % of the size (3 % in webm)\n"
     "for the encoders' rate control; needs --fps or --frames"},
    {"fps", "RATE", "with --container: the video's frame rate (25, 29.97,\n30000/1001)"},
    {"frames", "N", "with --container: the video's number of frames"},
    {"video", "KBIT", "the video bitrate in kbit/s"},
    {"width", "PIXELS", "the frame width"},
    {"aspect", "A", "a preset aspect ratio of the window's list, width to height:", aspectLines},
    {"ratio", "R",
     "an aspect ratio of your own: width to height as W:H (16:9,\n"
     "1#85:1), or as the window has it, the width per 100 of\n"
     "height, 10 or more (185 for 1.85 : 1)"},
};

constexpr std::size_t textColumn = 19;

std::string optionLines(const OptionHelp& option, char decimalSeparator) {
    std::string head = concat({"  --", option.name, " ", option.value});
    head.resize(std::max(head.size() + 2, textColumn), ' ');
    std::string text(option.text);
    std::ranges::replace(text, '#', decimalSeparator);
    if (option.more) text += option.more();
    std::string lines;
    std::size_t start = 0;
    for (bool first = true; start <= text.size(); first = false) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines += concat({first ? head : std::string(textColumn, ' '),
                         std::string_view(text).substr(start, end - start), "\n"});
        start = end + 1;
    }
    return lines;
}

constexpr std::string_view separatorNote =
    "Numbers are read and shown as in the window, with the decimal separator of the\n"
    "locale that LC_ALL, LC_NUMERIC or LANG names";
constexpr std::string_view videoRateNote =
    "; lengths in seconds and frame\n"
    "rates, as tools write them, also with a full stop. As in the window, a kbit is\n"
    "1024 bits and a MB 1024 x 1024 bytes, and the video bitrate fills the size with\n"
    "the streams alone: neither the container's own bytes nor how closely the encoder\n"
    "keeps the rate are counted. Encoders such as ffmpeg read a k as 1000, which\n"
    "makes the streams 2.3 % smaller than counted; that often leaves room enough for\n"
    "the container, but not always. With --container the whole file is counted.\n";

constexpr std::string_view diskSpaceNote =
    "; lengths in seconds, as tools\n"
    "write them, also with a full stop. As in the window, a kbit is 1024 bits and a\n"
    "MB 1024 x 1024 bytes; the size is that of the streams alone, without the bytes\n"
    "that a container adds.\n";

constexpr std::string_view statusNote =
    "Exit status: 0 when the number was printed; 1 when the calculator gives a\n"
    "message in its place (\"Its impossible!\"), which goes to standard error, or\n"
    "standard output cannot be written; 2 for a usage error or a value the window\n"
    "would not take.\n";

struct Command {
    std::string_view name;
    std::string_view usage;    // after "tolvane "; continued lines indented under the first
    std::string_view summary;  // what it prints, for the general help
    std::string_view about;    // what it prints, for its own help
    std::string_view note;     // on its numbers, after separatorNote
    std::span<const Option> options;
    Reply (*run)(const Options&, char decimalSeparator);
};

constexpr Command commands[] = {
    {"video-rate",
     "video-rate (--length LENGTH | --seconds S)\n"
     "           (--size SIZE | --media N) [--audio KBIT]...\n"
     "           [--container C (--fps RATE | --frames N)]",
     "the video bitrate in kbit/s that fills the size",
     "Prints the video bitrate in kbit/s that fills the size with the film's length\n"
     "and its audio streams, as the window's VideoRate page does, or with --container\n"
     "the bitrate for ffmpeg at which the whole file fits the size.",
     videoRateNote, videoRateOptions, videoRate},
    {"disk-space",
     "disk-space (--length LENGTH | --seconds S) --video KBIT\n"
     "           [--audio KBIT]...",
     "the size in MB that the film takes",
     "Prints the size in MB of 1024 x 1024 bytes that the film's video and audio\n"
     "streams take, as the window's DiskSpace page does.",
     diskSpaceNote, diskSpaceOptions, diskSpace},
    {"frame-height", "frame-height --width PIXELS (--aspect A | --ratio R)",
     "the frame height and the nearest multiple of 16, on one line",
     "Prints the frame height for the width at the aspect ratio and the nearest\n"
     "height that divides by 16, on one line, as the window's Prop.Calc. page does.",
     ".\n", frameHeightOptions, frameHeight},
};

std::string usageLines(const Command& command, std::string_view lead) {
    std::string lines;
    std::string_view usage = command.usage;
    for (bool first = true; !usage.empty(); first = false) {
        const std::size_t end = std::min(usage.find('\n'), usage.size());
        lines += concat({first ? lead : std::string(lead.size(), ' '),
                         first ? "tolvane " : "        ", usage.substr(0, end), "\n"});
        usage.remove_prefix(std::min(end + 1, usage.size()));
    }
    return lines;
}

std::string helpText(char decimalSeparator) {
    std::string text = "Usage: tolvane [-platform NAME] [other options of the Qt toolkit]\n";
    for (const Command& command : commands) text += usageLines(command, "  or:  ");
    text +=
        "\n"
        "Without a command, open the calculator's window. A command runs the rule of one\n"
        "of the window's pages and prints the result alone on standard output:\n";
    for (const Command& command : commands) {
        std::string name = concat({"  ", command.name});
        name.resize(textColumn, ' ');
        text += concat({name, command.summary, "\n"});
    }
    text +=
        "'tolvane COMMAND --help' shows a command's options alone.\n"
        "\n"
        "Options take their value as --name VALUE or --name=VALUE:\n";
    for (const OptionHelp& option : optionHelp) text += optionLines(option, decimalSeparator);
    text +=
        concat({"  -h, --help       show this help\n"
                "  --version        show the version\n"
                "\n",
                separatorNote, videoRateNote, "\n", statusNote});
    return text;
}

std::string commandHelp(const Command& command, char decimalSeparator) {
    std::string text = usageLines(command, "Usage: ");
    text += concat({"\n", command.about, "\n\nOptions:\n"});
    for (const Option& option : command.options) {
        text += optionLines(*std::ranges::find(optionHelp, option.name, &OptionHelp::name),
                            decimalSeparator);
    }
    text += concat(
        {"  -h, --help       show this help\n\n", separatorNote, command.note, "\n", statusNote});
    return text;
}

}  // namespace

Reply run(std::span<const std::string_view> args, char decimalSeparator) {
    std::string_view helpFor = "tolvane --help";
    try {
        if (args.empty()) throw UsageError{"no command"};
        const std::string_view first = args.front();
        if (first == "--help" || first == "-h") return {answered, helpText(decimalSeparator), {}};
        if (first == "--version") return {answered, "tolvane " TOLVANE_VERSION "\n", {}};
        const auto command = std::ranges::find(commands, first, &Command::name);
        if (command == std::end(commands)) {
            throw UsageError{concat(
                {first.starts_with('-') ? "unknown option '" : "unknown command '", first, "'"})};
        }
        helpFor = "";
        const Options options(command->name, command->options, args.subspan(1));
        if (options.helpAsked()) return {answered, commandHelp(*command, decimalSeparator), {}};
        return command->run(options, decimalSeparator);
    } catch (const UsageError& e) {
        const std::string help =
            helpFor.empty() ? concat({"tolvane ", args.front(), " --help"}) : std::string(helpFor);
        return {badCommand,
                {},
                concat({"tolvane: ", e.message, "\nTry '", help, "' for more information.\n"})};
    } catch (const ValueError& e) {
        return {badCommand, {}, concat({"tolvane: ", e.message, "\n"})};
    } catch (const Error& e) {
        // The page's error box in place of a number: an overflow, a size beyond 32 bits.
        return {noNumber, {}, concat({"tolvane: ", boxText(e.what()), "\n"})};
    }
}

}  // namespace tolvane::cli
