// The terminal commands' command lines: where a command line goes, the commands' options, and
// what each mistake says with which status. The results themselves are held against the pages
// in process_test.cpp and against exact arithmetic in lengths_test.cpp.

#include "cli/commands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/terminal.h"

namespace {

using namespace tolvane;

// Every test goes through here; the separator defaults to '.', so only the tests of another
// separator pass one.
cli::Reply run(const std::vector<std::string_view>& args, char separator = '.') {
    return cli::run(args, separator);
}

TEST(TerminalCommandLine, GoesToTheWindowOnlyWithNoArgumentsOrQtsOwnOptions) {
    struct Case {
        std::vector<const char*> args;  // after the program's name
        // Whether forTerminal should send this command line to the terminal commands rather than
        // to the window.
        bool terminal;
    };
    // Qt's options, with one dash or two and their values, keep the window even when a command
    // word follows them, as in '-platform offscreen video-rate'; a long name counts only when it
    // matches exactly, so '--platformx' goes to the terminal.
    const std::vector<Case> cases{
        {{}, false},
        {{"-platform", "xcb"}, false},
        {{"-platform", "offscreen", "video-rate"}, false},
        {{"--platform", "offscreen"}, false},
        {{"--style=fusion"}, false},
        {{"-style", "fusion"}, false},
        {{"--display", ":1"}, false},
        {{"-qwindowgeometry", "100x100"}, false},
        {{"-reverse"}, false},
        {{"-session", "1234_5678"}, false},
        // A word after a single dash is Qt's to take or to ignore, as before; a letter is not.
        {{"-nograb"}, false},
        {{"-unknown"}, false},
        {{"-v"}, true},
        {{"-x"}, true},
        {{"video-rate", "--length", "90"}, true},
        {{"disk-space"}, true},
        {{"frame-height"}, true},
        {{"--help"}, true},
        {{"-h"}, true},
        {{"--version"}, true},
        {{"--platformx"}, true},
        {{"--something"}, true},
        {{"--"}, true},
        {{"-"}, true},
        {{"film.mkv"}, true},
        {{""}, true},
    };
    for (const Case& c : cases) {
        // Built as main receives it: the program's name first and a null pointer after the last
        // argument, which argc does not count, hence size() - 1.
        std::vector<const char*> argv{"tolvane"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(nullptr);
        std::string line;
        // The arguments quoted one by one, for the failure message.
        for (const char* arg : c.args) line += std::string(" '") + arg + "'";
        EXPECT_EQ(cli::forTerminal(static_cast<int>(argv.size()) - 1, argv.data()), c.terminal)
            << "tolvane" << line;
    }
}

TEST(TerminalCommands, HelpAndVersionGoToStandardOutput) {
    struct Case {
        std::vector<std::string_view> args;
        std::string start;
    };
    // Help wins over everything else on the line: an unknown option after --help, a bad value such
    // as --width=x, or -h after a command's options still answer with that command's usage.
    const std::vector<Case> cases{
        {{"--help"}, "Usage: tolvane [-platform NAME]"},
        {{"-h"}, "Usage: tolvane [-platform NAME]"},
        {{"--help", "--no-such-option"}, "Usage: tolvane [-platform NAME]"},
        {{"video-rate", "--help"}, "Usage: tolvane video-rate (--length LENGTH | --seconds S)"},
        {{"disk-space", "--length", "90", "-h"}, "Usage: tolvane disk-space "},
        {{"frame-height", "--width", "720", "-h"}, "Usage: tolvane frame-height --width"},
        {{"frame-height", "--width=x", "--help"}, "Usage: tolvane frame-height --width"},
    };
    for (const Case& c : cases) {
        const cli::Reply reply = run(c.args);
        // Help counts as an answer even where other arguments are wrong, and nothing goes to
        // standard error.
        EXPECT_EQ(reply.status, cli::answered) << c.args.front();
        EXPECT_TRUE(reply.out.starts_with(c.start)) << reply.out;
        EXPECT_TRUE(reply.err.empty()) << reply.err;
        // Every line fits a terminal of 80 columns.
        std::istringstream lines(reply.out);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    }
    const std::string help = run({"--help"}).out;
    // Phrases the general help must hold; the one with a newline checks where a long line wraps
    // and how far the next line is indented.
    for (const char* words :
         {"tolvane video-rate (--length LENGTH | --seconds S)",
          "(--size SIZE | --media N) [--audio KBIT]...",
          "[--container C (--fps RATE | --frames N)]",
          "tolvane disk-space (--length LENGTH | --seconds S) --video KBIT",
          "tolvane frame-height --width PIXELS (--aspect A | --ratio R)", "[H:]MM:SS",
          "0:01:35.000000", "95.000000", "MB of 1024 x 1024 bytes", "KiB, MiB, GiB",
          "2  1 CD (80min), 700 MB", "1.33 or 4:3", "16:9", "a k being\n                   1000",
          "--fps RATE", "--frames N", "W:H"})
        EXPECT_NE(help.find(words), std::string::npos) << words;
    // A command's help holds its own options and no other.
    const std::string frameHelp = run({"frame-height", "--help"}).out;
    EXPECT_NE(frameHelp.find("--ratio R"), std::string::npos);
    EXPECT_EQ(frameHelp.find("--length"), std::string::npos);
    // Examples of numbers take the locale's separator.
    EXPECT_NE(run({"frame-height", "--help"}, ',').out.find("1,85:1"), std::string::npos);

    const cli::Reply version = run({"--version"});
    EXPECT_EQ(version.status, cli::answered);
    // The version line is compared whole, newline included.
    EXPECT_EQ(version.out, "tolvane 1.95\n");
    EXPECT_TRUE(version.err.empty());
}

TEST(TerminalCommands, OptionsTakeTheirValueInTheNextArgumentOrAfterAnEqualsSign) {
    // Five spellings of one command that must all give 933: 700 MB is 5734400 kbit, over 5400
    // seconds that is 1061, less the 128 of audio; 1:30:00 is the same 90 minutes, blanks around a
    // number and a plus sign are allowed, and $2BC must read as 700.
    const std::vector<std::vector<std::string_view>> sameCommand{
        {"video-rate", "--length", "90", "--size", "700", "--audio", "128"},
        {"video-rate", "--length=90", "--size=700", "--audio=128"},
        {"video-rate", "--audio", "128", "--size=700", "--length", "90"},
        {"video-rate", "--length", "1:30:00", "--size", "700", "--audio", "128"},
        {"video-rate", "--length", " 90 ", "--size", "$2BC", "--audio", "+128"},
    };
    for (const auto& args : sameCommand) {
        const cli::Reply reply = run(args);
        EXPECT_EQ(reply.status, cli::answered) << reply.err;
        EXPECT_EQ(reply.out, "933\n") << args[1];
    }
    // A value that looks like an option is still the value.
    for (const auto& args :
         {std::vector<std::string_view>{"disk-space", "--length=-90", "--video", "-474"},
          {"disk-space", "--length", "-90", "--video=-474"}}) {
        // After an option that needs a value, -90 is taken as that value; the product of the two
        // negatives is 2559600, and 2559600 / 8192 gives 312.
        EXPECT_EQ(run(args).out, "312\n");
    }
}

TEST(TerminalCommands, MistakesInTheCommandLineSayWhatAndEndWithStatus2) {
    struct Case {
        std::vector<std::string_view> args;
        std::string err;
    };
    // The closing line of each usage mistake: with no command it points to the general help,
    // otherwise to the command's own.
    const auto tryHelp = [](std::string_view command) {
        return "Try 'tolvane " + std::string(command) + (command.empty() ? "" : " ") +
               "--help' for more information.\n";
    };
    // A value that starts with '--' counts as missing, unlike '-90' above; an option given twice,
    // --audio given a fourth time, both or neither of a pair, and --fps or --frames without
    // --container are all mistakes of the command line.
    const std::vector<Case> usage{
        {{"video"}, "tolvane: unknown command 'video'\n"},
        {{"--verbose"}, "tolvane: unknown option '--verbose'\n"},
        {{"-v"}, "tolvane: unknown option '-v'\n"},
        {{"video-rate", "--lenght", "90"}, "tolvane: video-rate takes no option '--lenght'\n"},
        {{"frame-height", "--length=90"}, "tolvane: frame-height takes no option '--length'\n"},
        {{"disk-space", "--container", "mp4"},
         "tolvane: disk-space takes no option '--container'\n"},
        {{"video-rate", "90"}, "tolvane: unexpected argument '90'\n"},
        {{"video-rate", "--size", "700", "--length"}, "tolvane: option '--length' needs a value\n"},
        {{"video-rate", "--length=", "--size", "700"},
         "tolvane: option '--length' needs a value\n"},
        {{"video-rate", "--length", "", "--size", "700"},
         "tolvane: option '--length' needs a value\n"},
        {{"video-rate", "--length", "--size", "700"}, "tolvane: option '--length' needs a value\n"},
        {{"video-rate", "--length", "90", "--length", "80", "--size", "700"},
         "tolvane: option '--length' is given more than once\n"},
        {{"disk-space", "--length", "90", "--video", "500", "--audio", "1", "--audio", "2",
          "--audio", "3", "--audio", "4"},
         "tolvane: option '--audio' is given more than 3 times\n"},
        {{"video-rate", "--size", "700"},
         "tolvane: video-rate needs either --length or --seconds\n"},
        {{"video-rate", "--length", "90", "--seconds", "5400", "--size", "700"},
         "tolvane: video-rate needs either --length or --seconds\n"},
        {{"video-rate", "--length", "90"}, "tolvane: video-rate needs either --size or --media\n"},
        {{"video-rate", "--length", "90", "--size", "700", "--media", "1"},
         "tolvane: video-rate needs either --size or --media\n"},
        {{"video-rate", "--seconds", "60", "--size", "8MB", "--fps", "25"},
         "tolvane: --fps and --frames go with --container\n"},
        {{"video-rate", "--seconds", "60", "--size", "8MB", "--frames", "1500"},
         "tolvane: --fps and --frames go with --container\n"},
        {{"video-rate", "--seconds", "60", "--size", "8MB", "--container", "mp4"},
         "tolvane: --container needs either --fps or --frames\n"},
        {{"video-rate", "--seconds", "60", "--size", "8MB", "--container", "mp4", "--fps", "25",
          "--frames", "1500"},
         "tolvane: --container needs either --fps or --frames\n"},
        {{"disk-space", "--video", "500"},
         "tolvane: disk-space needs either --length or --seconds\n"},
        {{"disk-space", "--length", "90"}, "tolvane: disk-space needs --video\n"},
        {{"frame-height", "--aspect", "4:3"}, "tolvane: frame-height needs --width\n"},
        {{"frame-height", "--width", "720"},
         "tolvane: frame-height needs either --aspect or --ratio\n"},
    };
    for (const Case& c : usage) {
        const cli::Reply reply = run(c.args);
        EXPECT_EQ(reply.status, cli::badCommand) << c.err;
        EXPECT_TRUE(reply.out.empty()) << c.err;
        // A mistake after a command points to the command's help.
        const std::string_view command =
            c.args.front().find('-') == 0 || c.args.front() == "video" ? "" : c.args.front();
        EXPECT_EQ(reply.err, c.err + tryHelp(command));
    }

    // Values: the window's message where the window has one, after the option's name.
    const std::string noSize =
        "' is no size: a number of MB of 1024 x 1024 bytes, as the window counts (700, 9.5), or "
        "a number with its unit, one of B, kB, MB, GB, TB, KiB, MiB, GiB, TiB (8MB, 4.7GB, 700MiB, "
        "8000000B)\n";
    // These end with the message alone, without the line pointing to help. Blanks are trimmed
    // before quoting, so '   ' shows as ''; 2147483648 is one past the largest 32-bit integer; in
    // a time, a field of 60 minutes or 60 seconds is refused.
    const std::vector<Case> values{
        {{"video-rate", "--length", "abc", "--size", "700"},
         "tolvane: --length: 'abc' is not a valid integer value.\n"},
        {{"video-rate", "--length", "   ", "--size", "700"},
         "tolvane: --length: '' is not a valid integer value.\n"},
        {{"video-rate", "--length", "95.000000", "--size", "700"},
         "tolvane: --length: '95.000000' is no number of minutes, which are whole; a length in "
         "seconds goes with --seconds 95.000000.\n"},
        {{"video-rate", "--length", "2147483648", "--size", "700"},
         "tolvane: --length: '2147483648' is not a valid integer value.\n"},
        {{"video-rate", "--length", "1:60", "--size", "700"},
         "tolvane: --length: '1:60' is not a valid time ([H:]MM:SS)\n"},
        {{"video-rate", "--length", "1:60:00", "--size", "700"},
         "tolvane: --length: '1:60:00' is not a valid time ([H:]MM:SS)\n"},
        {{"video-rate", "--seconds", "N/A", "--size", "700"},
         "tolvane: --seconds: 'N/A' is no number of seconds (such as 95 or 95.5)\n"},
        {{"video-rate", "--seconds", "-95", "--size", "700"},
         "tolvane: --seconds: '-95' is no number of seconds (such as 95 or 95.5)\n"},
        {{"video-rate", "--length", "90", "--size", "7OO"}, "tolvane: --size: '7OO" + noSize},
        // Units are taken as spelt: a megabit is no size, and case says which.
        {{"video-rate", "--length", "90", "--size", "700mb"}, "tolvane: --size: '700mb" + noSize},
        {{"video-rate", "--length", "90", "--size", "8Mb"}, "tolvane: --size: '8Mb" + noSize},
        {{"video-rate", "--length", "90", "--size", "8KB"}, "tolvane: --size: '8KB" + noSize},
        {{"video-rate", "--length", "90", "--size", "1e3"}, "tolvane: --size: '1e3" + noSize},
        {{"video-rate", "--length", "90", "--size", "-8MB"}, "tolvane: --size: '-8MB" + noSize},
        {{"video-rate", "--length", "90", "--size", "MB"}, "tolvane: --size: 'MB" + noSize},
        {{"video-rate", "--length", "90", "--size", "9,5"}, "tolvane: --size: '9,5" + noSize},
        {{"video-rate", "--length", "90", "--media", "0"},
         "tolvane: --media: '0' is no media preset (1 to 4)\n"},
        {{"video-rate", "--length", "90", "--media", "5"},
         "tolvane: --media: '5' is no media preset (1 to 4)\n"},
        {{"video-rate", "--length", "90", "--media", "-2147483648"},
         "tolvane: --media: '-2147483648' is no media preset (1 to 4)\n"},
        {{"video-rate", "--length", "90", "--media", "one"},
         "tolvane: --media: 'one' is not a valid integer value.\n"},
        {{"video-rate", "--length", "90", "--size", "700", "--audio", "128k"},
         "tolvane: --audio: '128k' is not a valid integer value.\n"},
        {{"video-rate", "--length", "90", "--size", "700", "--audio", "-128"},
         "tolvane: --audio: '-128' is no audio bitrate (0 or more)\n"},
        {{"video-rate", "--seconds", "60", "--size", "8MB", "--container", "avi", "--fps", "25"},
         "tolvane: --container: 'avi' is none of mp4, mkv or webm.\n"},
        {{"video-rate", "--seconds", "60", "--size", "8MB", "--container", "mp4", "--fps", "0"},
         "tolvane: --fps: '0' is no frame rate (such as 25, 29.97 or 30000/1001)\n"},
        {{"video-rate", "--seconds", "60", "--size", "8MB", "--container", "mp4", "--fps",
          "30000/0"},
         "tolvane: --fps: '30000/0' is no frame rate (such as 25, 29.97 or 30000/1001)\n"},
        {{"video-rate", "--seconds", "60", "--size", "8MB", "--container", "mp4", "--fps", "25fps"},
         "tolvane: --fps: '25fps' is no frame rate (such as 25, 29.97 or 30000/1001)\n"},
        {{"video-rate", "--seconds", "60", "--size", "8MB", "--container", "mp4", "--fps",
          "1/1000000000000"},
         "tolvane: --fps: '1/1000000000000' is too fine a frame rate.\n"},
        {{"video-rate", "--seconds", "60", "--size", "2000000TB", "--container", "mp4", "--fps",
          "25"},
         "tolvane: --size: --container counts sizes up to 1 EiB\n"},
        {{"video-rate", "--seconds", "60", "--size", "8MB", "--container", "mp4", "--frames", "0"},
         "tolvane: --frames: '0' is no number of frames (1 or more)\n"},
        {{"video-rate", "--seconds", "60", "--size", "8MB", "--container", "mp4", "--frames",
          "1500.5"},
         "tolvane: --frames: '1500.5' is no number of frames (1 or more)\n"},
        {{"disk-space", "--length", "90", "--video", "474", "--audio", "128", "--audio=-1"},
         "tolvane: --audio: '-1' is no audio bitrate (0 or more)\n"},
        {{"disk-space", "--length", "90", "--video", "1'000"},
         "tolvane: --video: '1'000' is not a valid integer value.\n"},
        {{"frame-height", "--width", "720px", "--aspect", "4:3"},
         "tolvane: --width: '720px' is not a valid integer value.\n"},
        {{"frame-height", "--width", "720", "--aspect", "1.9"},
         "tolvane: --aspect: '1.9' is no aspect preset: 1.25, 1.33 or 4:3, 1.50, 1.78 or 16:9, "
         "1.80, 1.85, 2.00, 2.35.\n"},
        {{"frame-height", "--width", "720", "--aspect", "1.33 : 1 (4:3)"},
         "tolvane: --aspect: '1.33 : 1 (4:3)' is no aspect preset: 1.25, 1.33 or 4:3, 1.50, 1.78 "
         "or 16:9, 1.80, 1.85, 2.00, 2.35.\n"},
        {{"frame-height", "--width", "720", "--ratio", " x "},
         "tolvane: --ratio: ' x ' is not a valid floating point value.\n"},
        {{"frame-height", "--width", "720", "--ratio", "133,33"},
         "tolvane: --ratio: '133,33' is not a valid floating point value.\n"},
        // The page cannot keep the ratio at all, or keeps it as 0, where it shows nothing.
        {{"frame-height", "--width", "720", "--ratio", "2E38"},
         "tolvane: --ratio: Floating point overflow.\n"},
        {{"frame-height", "--width", "720", "--ratio", "0.0"},
         "tolvane: --ratio: '0.0' gives no height.\n"},
        {{"frame-height", "--width", "720", "--ratio", "1E-40"},
         "tolvane: --ratio: '1E-40' gives no height.\n"},
        // A width to height written as the window's width per 100 of height.
        {{"frame-height", "--width", "720", "--ratio", "1.85"},
         "tolvane: --ratio: '1.85' is the width per 100 of height of a frame 54 times as high as "
         "wide; a ratio of width to height goes as W:H (1.85:1)\n"},
        {{"frame-height", "--width", "720", "--ratio", "-2.39"},
         "tolvane: --ratio: '-2.39' is the width per 100 of height of a frame 42 times as high as "
         "wide; a ratio of width to height goes as W:H (-2.39:1)\n"},
        {{"frame-height", "--width", "720", "--ratio", "9.99"},
         "tolvane: --ratio: '9.99' is the width per 100 of height of a frame 10 times as high as "
         "wide; a ratio of width to height goes as W:H (9.99:1)\n"},
        {{"frame-height", "--width", "720", "--ratio", "1E-35"},
         "tolvane: --ratio: '1E-35' is the width per 100 of height of a frame millions of times "
         "as high as wide; a ratio of width to height goes as W:H (1E-35:1)\n"},
    };
    // The width-per-100 reading rounds the height per width to the nearest whole: 100 / 1.85 =
    // 54.05 gives 54, 100 / 2.39 = 41.8 gives 42 and 100 / 9.99 = 10.01 gives 10; 1E-40 is below
    // 2^-128, about 2.9E-39, so like 0.0 it gives no height.
    for (const Case& c : values) {
        const cli::Reply reply = run(c.args);
        EXPECT_EQ(reply.status, cli::badCommand) << c.err;
        EXPECT_TRUE(reply.out.empty()) << c.err;
        EXPECT_EQ(reply.err, c.err);
    }
    // Forms of W:H that are refused: a zero or negative part, a part missing or a third one, the
    // long numbers 1234567890:1 and 1.0000000001:1, and text after the ratio.
    for (const std::string_view ratio : {"16:0", "0:9", "16:", ":9", "16:9:1", "-16:9",
                                         "1234567890:1", "1.0000000001:1", "16 : 9x", "4:3x"}) {
        const cli::Reply reply = run({"frame-height", "--width", "720", "--ratio", ratio});
        EXPECT_EQ(reply.status, cli::badCommand) << ratio;
        // One message for every refused form, naming the value as it was given.
        EXPECT_EQ(reply.err, "tolvane: --ratio: '" + std::string(ratio) +
                                 "' is no ratio W:H of two numbers above 0 (16:9, 1.85:1)\n");
    }
}

TEST(TerminalCommands, WhereThePageShowsAMessageForItsNumberTheStatusIs1) {
    struct Case {
        std::vector<std::string_view> args;
        std::string err;
    };
    // Well-formed commands whose numbers the page refuses. 338 MB over 90 minutes is 2768896 /
    // 5400 = 512 kbit/s, all taken by 384 + 128 of audio; 136 kbit/s for one minute is 8160 / 8192
    // = 0 MB, and 1170 kbit/s for 0:07 is 8190 / 8192 = 0; 1221679587 kbit/s over 240 minutes is
    // 2147483649 MB, just past 2^31.
    const std::vector<Case> cases{
        {{"video-rate", "--length", "0", "--size", "700"}, "tolvane: Set Length Video!!!\n"},
        {{"video-rate", "--length", "0:00", "--size", "700"}, "tolvane: Set Length Video!!!\n"},
        {{"video-rate", "--length", "90", "--size", "338", "--audio", "384", "--audio", "128"},
         "tolvane: Its impossible!\n"},
        {{"video-rate", "--length", "-90", "--media", "1"}, "tolvane: Its impossible!\n"},
        {{"disk-space", "--length", "1", "--video", "136"}, "tolvane: Its impossible!\n"},
        {{"disk-space", "--length", "0:07", "--video", "1170"}, "tolvane: Its impossible!\n"},
        // The page's error box: a size beyond 32 bits.
        {{"disk-space", "--length", "240", "--video", "1221679587"},
         "tolvane: Invalid floating point operation.\n"},
    };
    for (const Case& c : cases) {
        const cli::Reply reply = run(c.args);
        EXPECT_EQ(reply.status, cli::noNumber) << c.err;
        EXPECT_TRUE(reply.out.empty()) << c.err;
        EXPECT_EQ(reply.err, c.err);
    }
}

TEST(TerminalCommands, FrameHeightNamesEachPresetByItsRatioAndTheVideoOnesAlsoAsTheWindowDoes) {
    struct Case {
        std::string_view aspect;
        std::string out;
    };
    // At width 720 the first number is the integer part of the preset's height (720 × 20 / 37 =
    // 389.2 gives 389) and the second a multiple of 16 near it, 540 giving 544 and 360 giving 352;
    // 4:3 and 16:9 name the same rows as 1.33 and 1.78.
    const std::vector<Case> cases{
        {"1.25", "576 576\n"}, {"1.33", "540 544\n"}, {"4:3", "540 544\n"},  {"1.50", "480 480\n"},
        {"1.78", "405 400\n"}, {"16:9", "405 400\n"}, {"1.80", "400 400\n"}, {"1.85", "389 384\n"},
        {"2.00", "360 352\n"}, {"2.35", "306 304\n"},
    };
    for (const Case& c : cases) {
        const cli::Reply reply = run({"frame-height", "--width", "720", "--aspect", c.aspect});
        EXPECT_EQ(reply.out, c.out) << c.aspect;
        EXPECT_EQ(reply.status, cli::answered) << reply.err;
    }
}

// Reading and showing both follow the separator given, just as '9,5' was no size with '.' among
// the mistakes above.
TEST(TerminalCommands, NumbersAreReadAndShownWithTheDecimalSeparatorGiven) {
    // With ',' the window's per-100 form 133,33 reads as 133.33: 720 × 100 / 133.33 = 540.01, so
    // 540.
    EXPECT_EQ(run({"frame-height", "--width", "720", "--ratio", "133,33"}, ',').out, "540 544\n");
    // 592 / 1.85 is 320 exactly, so both numbers are 320.
    EXPECT_EQ(run({"frame-height", "--width", "592", "--ratio", "1,85:1"}, ',').out, "320 320\n");
    EXPECT_EQ(run({"video-rate", "--seconds", "60", "--size", "9,5"}, ',').out,
              run({"video-rate", "--seconds", "60", "--size", "9.5"}, '.').out);
    // A height of 19 digits, kept as the page keeps it (a 40-bit significand), is shown in
    // scientific form, with the separator.
    EXPECT_EQ(run({"frame-height", "--width", "2147483647", "--ratio", "1:999999999"}, ',').out,
              "2,14748364485217E18 2,14748364485217E18\n");
    EXPECT_EQ(run({"frame-height", "--width", "2147483647", "--ratio", "1:999999999"}, '.').out,
              "2.14748364485217E18 2.14748364485217E18\n");
}

TEST(TerminalCommands, ARatioOfWidthToHeightGivesTheExactHeight) {
    struct Case {
        std::string_view width, ratio;
        std::string out;
    };
    // The integer part of width x H / W, never a pixel short as a rounded factor can be: 592 at
    // 1.85 : 1 is 320 high, where the window's custom ratio 185 kept as a six-byte real gives
    // the same and 54.05... per 100 of height would give 1095.
    const std::vector<Case> cases{
        {"720", "16:9", "405 400\n"},
        {"720", "4:3", "540 544\n"},
        {"592", "1.85:1", "320 320\n"},
        {"470", "2.35:1", "200 192\n"},
        {"1920", "2.39:1", "803 800\n"},
        {"1920", "2.4:1", "800 800\n"},
        {"1080", "9:16", "1920 1920\n"},
        {"720", " 16 : 9 ", "405 400\n"},
        {"-720", "16:9", "-405 -400\n"},
        {"1", "1:1", "1 0\n"},
        {"7", "0.000000001:1", "7000000000 7000000000\n"},
        {"2147483647", "999999999:1", "2 0\n"},
    };
    // 1920 / 2.39 = 803.3 gives 803; negative widths truncate toward zero to -405; 7 × 10^9 does
    // not fit 32 bits and is still shown whole; 2147483647 / 999999999 is 2.1, so 2.
    for (const Case& c : cases) {
        const cli::Reply reply = run({"frame-height", "--width", c.width, "--ratio", c.ratio});
        EXPECT_EQ(reply.out, c.out) << c.width << " at " << c.ratio << ": " << reply.err;
        EXPECT_EQ(reply.status, cli::answered);
    }
    // The window's own ratio means what it always did.
    EXPECT_EQ(run({"frame-height", "--width", "592", "--ratio", "185"}).out, "320 320\n");
    // A bare number is the width per 100 of height: 720 × 100 / 10 = 7200, as 592 × 100 / 185 =
    // 320 above.
    EXPECT_EQ(run({"frame-height", "--width", "720", "--ratio", "10"}).out, "7200 7200\n");
}

// What the whole file comes to is shown with the real ffmpeg (ffmpeg_test); here, what holds of
// any count of the container's bytes.
TEST(TerminalCommands, WithAContainerTheWholeFileIsCountedAndNothingMore) {
    // Runs video-rate with args and reads the rate as a number, or -1 when the command does not
    // answer, which the checks below then fail on.
    const auto rate = [](std::vector<std::string_view> args) -> std::int64_t {
        args.insert(args.begin(), "video-rate");
        const cli::Reply reply = run(args);
        return reply.status == cli::answered ? std::stoll(reply.out) : -1;
    };
    // Three containers times four sizes, three with a unit and 700 as the window counts it.
    for (const std::string_view container : {"mp4", "mkv", "webm"}) {
        for (const std::string_view size : {"8MB", "25MB", "700", "4.7GB"}) {
            SCOPED_TRACE(std::string(container) + ", " + std::string(size));
            // The reference rate r: two minutes, one 128 kbit/s audio stream, 25 frames per
            // second.
            const std::int64_t r = rate({"--seconds", "120", "--size", size, "--audio", "128",
                                         "--container", container, "--fps", "25"});
            ASSERT_GT(r, 0);
            // The streams at the rate fit the size with room to spare, in ffmpeg's units.
            const auto bytes =
                std::stod(run({"video-rate", "--seconds", "1", "--size", size}).out) * 1024 /
                8;  // the plain rule over one second is the size in kbit
            // Video and audio in kbit of 1000 bits over 120 seconds, taken to bytes, must stay
            // under the file's size.
            EXPECT_LT((r + 128) * 1000.0 * 120 / 8, bytes);
            // The frame count from a rate or given, in either form a rate is written.
            EXPECT_EQ(r, rate({"--seconds", "120", "--size", size, "--audio", "128", "--container",
                               container, "--frames", "3000"}));
            // An average rate as ffprobe can write it, a hair over 25.
            EXPECT_NEAR(
                rate({"--seconds", "120", "--size", size, "--container", container, "--fps",
                      "8589934592/343597383"}),
                rate({"--seconds", "120", "--size", size, "--container", container, "--fps", "25"}),
                1);
            // As 3000 frames over 120 seconds is the 25 per second above, 30000/1001 and 29.97
            // differ slightly yet must give the same rate.
            EXPECT_EQ(rate({"--seconds", "120", "--size", size, "--container", container, "--fps",
                            "30000/1001"}),
                      rate({"--seconds", "120", "--size", size, "--container", container, "--fps",
                            "29.97"}));
            // More frames and packets, less room for the video.
            EXPECT_LE(rate({"--seconds", "120", "--size", size, "--audio", "128", "--container",
                            container, "--fps", "60"}),
                      r);
            // A second audio stream of 64 must take at least 64 kbit/s from the video.
            EXPECT_LE(rate({"--seconds", "120", "--size", size, "--audio", "128", "--audio", "64",
                            "--container", container, "--fps", "25"}),
                      r - 64);
            // The length as a time is the same length.
            EXPECT_EQ(r, rate({"--length", "2:00", "--size", size, "--audio", "128", "--container",
                               container, "--fps", "25"}));
        }
    }
    // WebM's encoders keep their rates less closely, and it keeps more room for them.
    EXPECT_LT(rate({"--seconds", "60", "--size", "25MB", "--container", "webm", "--fps", "25"}),
              rate({"--seconds", "60", "--size", "25MB", "--container", "mkv", "--fps", "25"}));

    struct Case {
        std::vector<std::string_view> args;
        std::string err;
    };
    // The page's messages again, with a container: 1 MB is 1000000 bytes, of which 128 kbit/s of
    // audio over 60 seconds takes 960000, leaving too little for video and the container.
    const std::vector<Case> messages{
        {{"video-rate", "--seconds", "0", "--size", "8MB", "--container", "mp4", "--fps", "25"},
         "tolvane: Set Length Video!!!\n"},
        {{"video-rate", "--length", "-1", "--size", "8MB", "--container", "mp4", "--fps", "25"},
         "tolvane: Its impossible!\n"},
        {{"video-rate", "--length", "1", "--size", "-8", "--container", "mp4", "--fps", "25"},
         "tolvane: Its impossible!\n"},
        // The index alone would fill it.
        {{"video-rate", "--seconds", "60", "--size", "20kB", "--container", "mp4", "--fps", "25"},
         "tolvane: Its impossible!\n"},
        {{"video-rate", "--seconds", "60", "--size", "1MB", "--audio", "128", "--container", "mkv",
          "--fps", "25"},
         "tolvane: Its impossible!\n"},
    };
    // Like the page's other refusals: noNumber and the message alone, with no line pointing to
    // help.
    for (const Case& c : messages) {
        const cli::Reply reply = run(c.args);
        EXPECT_EQ(reply.status, cli::noNumber) << c.err;
        EXPECT_EQ(reply.err, c.err);
    }
}

}  // namespace
