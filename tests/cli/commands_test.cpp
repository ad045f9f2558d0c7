// The terminal commands' command lines: where a command line goes, the commands' options, and
// what each mistake says with which status. The results themselves are held against the pages
// in process_test.cpp and against exact arithmetic in lengths_test.cpp.

#include "cli/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/terminal.h"

namespace {

using namespace tolvane;

cli::Reply run(const std::vector<std::string_view>& args, char separator = '.') {
    return cli::run(args, separator);
}

TEST(TerminalCommandLine, GoesToTheWindowOnlyWithNoArgumentsOrQtsOwnOptions) {
    struct Case {
        std::vector<const char*> args;  // after the program's name
        bool terminal;
    };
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
        std::vector<const char*> argv{"tolvane"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(nullptr);
        std::string line;
        for (const char* arg : c.args) line += std::string(" '") + arg + "'";
        EXPECT_EQ(cli::forTerminal(static_cast<int>(argv.size()) - 1, argv.data()), c.terminal)
            << "tolvane" << line;
    }
}

TEST(TerminalCommands, HelpAndVersionGoToStandardOutput) {
    for (const std::vector<std::string_view>& args : {std::vector<std::string_view>{"--help"},
                                                      {"-h"},
                                                      {"video-rate", "--help"},
                                                      {"frame-height", "--width", "720", "-h"},
                                                      {"--help", "--no-such-option"}}) {
        const cli::Reply reply = run(args);
        EXPECT_EQ(reply.status, cli::answered) << args.front();
        EXPECT_TRUE(reply.out.starts_with("Usage: tolvane")) << reply.out;
        EXPECT_TRUE(reply.err.empty()) << reply.err;
    }
    const std::string help = run({"--help"}).out;
    for (const char* words :
         {"tolvane video-rate --length LENGTH (--size MB | --media N) [--audio KBIT]...",
          "tolvane disk-space --length LENGTH --video KBIT [--audio KBIT]...",
          "tolvane frame-height --width PIXELS (--aspect A | --ratio R)", "[H:]MM:SS",
          "MB of 1024 x 1024 bytes", "2  1 CD (80min), 700 MB", "1.33 or 4:3", "16:9"})
        EXPECT_NE(help.find(words), std::string::npos) << words;

    const cli::Reply version = run({"--version"});
    EXPECT_EQ(version.status, cli::answered);
    EXPECT_EQ(version.out, "tolvane 1.95\n");
    EXPECT_TRUE(version.err.empty());
}

TEST(TerminalCommands, OptionsTakeTheirValueInTheNextArgumentOrAfterAnEqualsSign) {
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
        EXPECT_EQ(run(args).out, "312\n");
    }
}

TEST(TerminalCommands, MistakesInTheCommandLineSayWhatAndEndWithStatus2) {
    const std::string tryHelp = "Try 'tolvane --help' for more information.\n";
    struct Case {
        std::vector<std::string_view> args;
        std::string err;
    };
    const std::vector<Case> usage{
        {{"video"}, "tolvane: unknown command 'video'\n"},
        {{"--verbose"}, "tolvane: unknown option '--verbose'\n"},
        {{"-v"}, "tolvane: unknown option '-v'\n"},
        {{"video-rate", "--lenght", "90"}, "tolvane: video-rate takes no option '--lenght'\n"},
        {{"frame-height", "--length=90"}, "tolvane: frame-height takes no option '--length'\n"},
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
        {{"video-rate", "--size", "700"}, "tolvane: video-rate needs --length\n"},
        {{"video-rate", "--length", "90"}, "tolvane: video-rate needs either --size or --media\n"},
        {{"video-rate", "--length", "90", "--size", "700", "--media", "1"},
         "tolvane: video-rate needs either --size or --media\n"},
        {{"disk-space", "--video", "500"}, "tolvane: disk-space needs --length\n"},
        {{"disk-space", "--length", "90"}, "tolvane: disk-space needs --video\n"},
        {{"frame-height", "--aspect", "4:3"}, "tolvane: frame-height needs --width\n"},
        {{"frame-height", "--width", "720"},
         "tolvane: frame-height needs either --aspect or --ratio\n"},
    };
    for (const Case& c : usage) {
        const cli::Reply reply = run(c.args);
        EXPECT_EQ(reply.status, cli::badCommand) << c.err;
        EXPECT_TRUE(reply.out.empty()) << c.err;
        EXPECT_EQ(reply.err, c.err + tryHelp);
    }

    // Values: the window's message where the window has one, after the option's name.
    const std::vector<Case> values{
        {{"video-rate", "--length", "abc", "--size", "700"},
         "tolvane: --length: 'abc' is not a valid integer value.\n"},
        {{"video-rate", "--length", "   ", "--size", "700"},
         "tolvane: --length: '' is not a valid integer value.\n"},
        {{"video-rate", "--length", "1.5", "--size", "700"},
         "tolvane: --length: '1.5' is not a valid integer value.\n"},
        {{"video-rate", "--length", "2147483648", "--size", "700"},
         "tolvane: --length: '2147483648' is not a valid integer value.\n"},
        {{"video-rate", "--length", "1:60", "--size", "700"},
         "tolvane: --length: '1:60' is not a valid time ([H:]MM:SS)\n"},
        {{"video-rate", "--length", "90:00", "--size", "700"},
         "tolvane: --length: '90:00' is not a valid time ([H:]MM:SS)\n"},
        {{"video-rate", "--length", "90", "--size", "7OO"},
         "tolvane: --size: '7OO' is not a valid integer value.\n"},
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
    };
    for (const Case& c : values) {
        const cli::Reply reply = run(c.args);
        EXPECT_EQ(reply.status, cli::badCommand) << c.err;
        EXPECT_TRUE(reply.out.empty()) << c.err;
        EXPECT_EQ(reply.err, c.err);
    }
}

TEST(TerminalCommands, WhereThePageShowsAMessageForItsNumberTheStatusIs1) {
    struct Case {
        std::vector<std::string_view> args;
        std::string err;
    };
    const std::vector<Case> cases{
        {{"video-rate", "--length", "0", "--size", "700"}, "tolvane: Set Length Video!!!\n"},
        {{"video-rate", "--length", "0:00", "--size", "700"}, "tolvane: Set Length Video!!!\n"},
        {{"video-rate", "--length", "90", "--size", "338", "--audio", "384", "--audio", "128"},
         "tolvane: Its impossible!\n"},
        {{"video-rate", "--length", "-90", "--media", "1"}, "tolvane: Its impossible!\n"},
        {{"disk-space", "--length", "1", "--video", "136"}, "tolvane: Its impossible!\n"},
        {{"disk-space", "--length", "0:07", "--video", "1170"}, "tolvane: Its impossible!\n"},
        // The page's error boxes: a size beyond 32 bits, a height too large to keep.
        {{"disk-space", "--length", "240", "--video", "1221679587"},
         "tolvane: Invalid floating point operation.\n"},
        {{"frame-height", "--width", "720", "--ratio", "1E-35"},
         "tolvane: Floating point overflow.\n"},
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

TEST(TerminalCommands, NumbersAreReadAndShownWithTheDecimalSeparatorGiven) {
    EXPECT_EQ(run({"frame-height", "--width", "720", "--ratio", "133,33"}, ',').out, "540 544\n");
    // A height of 25 digits is shown in scientific form, with the separator.
    EXPECT_EQ(run({"frame-height", "--width", "7", "--ratio", "1E-20"}, ',').out,
              "7,0000000000022E22 7,0000000000022E22\n");
    EXPECT_EQ(run({"frame-height", "--width", "7", "--ratio", "1E-20"}, '.').out,
              "7.0000000000022E22 7.0000000000022E22\n");
}

}  // namespace
