// The real program started as a terminal or a script starts it, with no display: every case of
// the VideoRate, DiskSpace and Prop.Calc. pages' own tables through the commands, against what the
// form shows for the same inputs, in the C locale and in a locale with a decimal comma; help,
// version and each exit status without a display or a settings file; standard output that cannot
// be written; and the decimal separator against the window's in the same environment.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../app/page_cases.h"
#include "calc/tables.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using namespace tolvane;
using namespace tolvane::page_cases;
using fixtures::Ran;
using fixtures::Stdout;

// A scratch folder for the whole program, with locales generated into a folder of its own
// (LOCPATH): the system need not have generated them, and the test changes nothing outside its
// folder. ru_RU has a decimal comma everywhere; fr_CH and es_PE are locales where the C library's
// data and Qt's disagree about it.
class Scratch : public ::testing::Environment {
public:
    static inline fs::path root, locales, work, home;

    void SetUp() override {
        root = fs::temp_directory_path() / ("tolvane-cli-" + std::to_string(::getpid()));
        locales = root / "locales", work = root / "work", home = root / "home";
        for (const auto& dir : {root, locales, work, home}) fs::create_directories(dir);
        for (const std::string name : {"ru_RU", "fr_CH", "es_PE"}) {
            // Named as locale-gen names the locales it generates.
            const fs::path made = locales / (name + ".utf8");
            const Ran run = fixtures::runProgram(TOLVANE_LOCALEDEF,
                                                 {"-i", name, "-f", "UTF-8", made}, {}, root, root);
            ASSERT_TRUE(fs::exists(made / "LC_NUMERIC"))
                << "localedef could not make " << name
                << ".UTF-8 (Debian's package 'locales' holds its source): " << run.err;
        }
    }
    void TearDown() override { fs::remove_all(root); }
};
const auto* scratch = ::testing::AddGlobalTestEnvironment(new Scratch);

// The program, with the working directory and home of the test's, in an environment that names
// no display.
Ran tolvane(const std::vector<std::string>& args, std::vector<std::string> environment = {},
            Stdout stdoutKind = Stdout::file) {
    environment.push_back("HOME=" + Scratch::home.string());
    environment.push_back("XDG_CONFIG_HOME=" + (Scratch::home / ".config").string());
    return fixtures::runProgram(TOLVANE_PROGRAM, args, environment, Scratch::work, Scratch::root,
                                stdoutKind);
}

// In a sanitizer build each start of the program ends with a leak check of Qt's libraries, which
// doubles its cost; the hundreds of starts that compare results leave it out. The other tests
// here, and the commands' own tests in process, keep it.
std::vector<std::string> withoutLeakCheck(std::vector<std::string> environment) {
    const char* options = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (options ? options : "") +
                          ":detect_leaks=0");
    return environment;
}

struct Locale {
    const char* name;
    std::vector<std::string> environment;
    char separator;  // the window's for the same environment (TheSeparatorIsTheWindows... below)
};

std::vector<Locale> locales() {
    return {{"C", withoutLeakCheck({"LC_ALL=C"}), '.'},
            {"ru_RU.UTF-8",
             withoutLeakCheck({"LANG=ru_RU.UTF-8", "LOCPATH=" + Scratch::locales.string()}), ','}};
}

// What a page shows for a case: its number (without its unit), the message in its place, the
// error boxes; all empty when the run showed nothing.
struct Shown {
    std::string number, message;
    std::vector<std::string> boxes;
};

Shown fromCaption(const std::string& caption, std::string_view unit,
                  const std::vector<std::string>& boxes) {
    if (caption.ends_with(unit))
        return {caption.substr(0, caption.size() - unit.size()), {}, boxes};
    return {{}, caption, boxes};
}

// The command must show what the page shows: the number alone on standard output; the page's
// message on standard error with status 1; an error box's text on standard error, with status 1
// where the page computed and status 2 after the option whose value it could not take; and where
// the page shows nothing, since a value is missing or unusable, no number and status 2.
void expectSame(const Shown& page, const Ran& run) {
    ASSERT_TRUE(run.finished) << "the command hung";
    if (!page.number.empty()) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, page.number + "\n");
        EXPECT_EQ(run.err, "");
        return;
    }
    EXPECT_EQ(run.out, "");
    if (!page.boxes.empty()) {
        ASSERT_EQ(page.boxes.size(), 1u);
        const std::string& box = page.boxes.front();
        if (run.status == 1) {
            EXPECT_EQ(run.err, "tolvane: " + box + "\n");
        } else {
            EXPECT_EQ(run.status, 2);
            EXPECT_TRUE(run.err.starts_with("tolvane: --") && run.err.ends_with(": " + box + "\n"))
                << run.err;
        }
    } else if (!page.message.empty()) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tolvane: " + page.message + "\n");
    } else {
        EXPECT_EQ(run.status, 2) << run.err;
    }
}

// Types the last input of a case so that the page runs once more with every input in place,
// from nothing shown and no box: what the page shows then is what it shows for the case, not what
// it kept from a run on the way there.
void finally(Edit& edit, const std::string& text, std::initializer_list<Label*> results,
             std::vector<std::string>& boxes) {
    edit.type("");
    for (Label* label : results) label->setCaption("");
    boxes.clear();
    edit.type(text);
}

std::vector<std::string> audioArgs(const std::array<int, 3>& rows) {
    std::vector<std::string> args;
    for (const int row : rows) {
        if (row == none) continue;  // "None Sound" is the stream not given
        args.push_back("--audio");
        args.push_back(std::to_string(calc::AudioRateTable[static_cast<std::size_t>(row)].kbps));
    }
    return args;
}

std::vector<std::string> joined(std::vector<std::string> args,
                                const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A preset's name on the command line: its ratio as the list shows it.
std::string aspectName(int position) {
    const std::string_view text = calc::AspectPresetTable[static_cast<std::size_t>(position)].text;
    return std::string(text.substr(0, text.find(' ')));
}

// A floating text as written, and as a person in the locale writes it.
std::vector<std::string> asWritten(const std::string& text, char separator) {
    std::vector<std::string> texts{text};
    if (separator != '.' && text.find('.') != std::string::npos) {
        std::string local = text;
        std::replace(local.begin(), local.end(), '.', separator);
        texts.push_back(local);
    }
    return texts;
}

TEST(TerminalCommandsAsAProgram, ShowWhatTheirPageShowsForEveryCaseOfItsTables) {
    for (const Locale& locale : locales()) {
        SCOPED_TRACE(locale.name);
        const char sep = locale.separator;

        for (const VideoRateCase& c : videoRateCases) {
            SCOPED_TRACE(c.name);
            VideoRatePage page;
            page.form.setDecimalSeparator(sep);
            page.streams(c.streams);
            page.size(c.preset, c.customSize);
            finally(page.form.LeInput, c.length, {&page.form.Output}, page.shown);
            const std::vector<std::string> size =
                c.preset == custom
                    ? std::vector<std::string>{"--size", c.customSize}
                    : std::vector<std::string>{"--media", std::to_string(c.preset + 1)};
            expectSame(fromCaption(page.form.Output.caption(), " Kbit/s", page.shown),
                       tolvane(joined(joined({"video-rate", "--length", c.length}, size),
                                      audioArgs(c.streams)),
                               locale.environment));
        }
        // The command reads no size it does not use, so typing into the custom size while the
        // preset gives it has no command line.
        for (const VideoRateTexts& c : videoRateBadTexts) {
            // A length with a fraction: the command says how to give seconds (its own test).
            if (c.customSize != "650" || c.length.find('.') != std::string::npos) continue;
            SCOPED_TRACE(c.name);
            VideoRatePage page;
            page.form.setDecimalSeparator(sep);
            page.streams({r384, r128, none});
            page.size(0, "");
            finally(page.form.LeInput, c.length, {&page.form.Output}, page.shown);
            expectSame(fromCaption(page.form.Output.caption(), " Kbit/s", page.shown),
                       tolvane({"video-rate", "--length", c.length, "--media", "1", "--audio",
                                "384", "--audio", "128"},
                               locale.environment));
        }

        for (const DiskSpaceCase& c : diskSpaceCases) {
            SCOPED_TRACE(c.name);
            DiskSpacePage page;
            page.form.setDecimalSeparator(sep);
            page.streams(c.streams);
            page.form.LeInput2.type(c.length);
            finally(page.form.DiInput2, c.video, {&page.form.Output2}, page.shown);
            expectSame(fromCaption(page.form.Output2.caption(), " Mbyte", page.shown),
                       tolvane(joined({"disk-space", "--length", c.length, "--video", c.video},
                                      audioArgs(c.streams)),
                               locale.environment));
        }
        for (const DiskSpaceTexts& c : diskSpaceBadTexts) {
            SCOPED_TRACE(c.name);
            DiskSpacePage page;
            page.form.setDecimalSeparator(sep);
            page.streams({r384, r128, none});
            page.form.LeInput2.type(c.length);
            finally(page.form.DiInput2, c.video, {&page.form.Output2}, page.shown);
            expectSame(fromCaption(page.form.Output2.caption(), " Mbyte", page.shown),
                       tolvane({"disk-space", "--length", c.length, "--video", c.video, "--audio",
                                "384", "--audio", "128"},
                               locale.environment));
        }

        const auto frameShown = [sep](int preset, const std::string& ratio,
                                      const std::string& width) {
            PropCalcPage page;
            page.form.setDecimalSeparator(sep);
            page.form.FFac.type(ratio);
            if (preset == customMode) {
                page.form.FFac.click();
            } else {
                page.preset(preset);
            }
            finally(page.form.PC16, width, {&page.form.PC9, &page.form.NearValue}, page.shown);
            const Frame f = page.result();
            return Shown{f.height.empty() ? "" : f.height + " " + f.nearest, {}, page.shown};
        };
        const auto frameCommand = [&](const FrameCase& c, const std::string& ratio) {
            const std::vector<std::string> aspect =
                c.preset == customMode ? std::vector<std::string>{"--ratio", ratio}
                                       : std::vector<std::string>{"--aspect", aspectName(c.preset)};
            return tolvane(joined({"frame-height", "--width", c.width}, aspect),
                           locale.environment);
        };
        std::vector<FrameCase> frames = frameCases;
        for (std::size_t i = 0; i < width720AtPresets.size(); ++i)
            frames.push_back({"720 at a preset", static_cast<int>(i), "125", "720", {}});
        for (const auto& [ratio, shown] : width720AtCustomRatios)
            frames.push_back({"720 at a custom ratio", customMode, ratio, "720", {}});
        for (const std::string& width : agreementWidths) {
            for (const auto& [position, ratio] : presetRatios) {
                frames.push_back({"a preset", position, ratio, width, {}});
                frames.push_back({"its ratio", customMode, ratio, width, {}});
            }
        }
        for (const FrameCase& c : frames) {
            for (const std::string& ratio : asWritten(c.ratio, sep)) {
                SCOPED_TRACE(std::string(c.name) + ", width '" + c.width + "', ratio '" + ratio +
                             "'");
                expectSame(frameShown(c.preset, ratio, c.width), frameCommand(c, ratio));
            }
        }
        // The command reads only the ratio it uses: the rows that type an unused ratio in preset
        // mode, or lose the preset, have no command line.
        for (const FrameTexts& c : frameBadTexts) {
            if (c.noPreset || (c.presetMode && c.ratio != "125")) continue;
            // A ratio below 10 per 100 of height the command refuses, saying how to give a width
            // to height (its own test).
            if (c.ratio == "1E-35") continue;
            SCOPED_TRACE(c.name);
            const int preset = c.presetMode ? 1 : customMode;
            expectSame(frameShown(preset, c.ratio, c.width),
                       frameCommand({c.name, preset, c.ratio, c.width, {}}, c.ratio));
        }
    }
}

TEST(TerminalCommandsAsAProgram, HelpVersionAndEachStatusWithoutADisplayOrASettingsFile) {
    // A settings file that is a pipe with no writer: opening it to read would wait for ever.
    ASSERT_EQ(::mkfifo((Scratch::work / "Tolvane.ini").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    const std::string tryHelp = "Try 'tolvane --help' for more information.\n";
    const std::string tryVideoRateHelp = "Try 'tolvane video-rate --help' for more information.\n";
    const std::vector<Case> cases{
        {{"--version"}, 0, "tolvane 1.95\n", ""},
        {{"video-rate", "--length", "1:32:10", "--media", "2", "--audio", "128"}, 0, "908\n", ""},
        {{"disk-space", "--length", "0:45", "--video", "2500", "--audio", "128"}, 0, "14\n", ""},
        {{"frame-height", "--width", "1920", "--aspect", "2.35"}, 0, "817 816\n", ""},
        {{"video-rate", "--length", "0", "--size", "8"}, 1, "", "tolvane: Set Length Video!!!\n"},
        {{"video-rate", "--length", "0:45", "--size", "1", "--audio", "256"},
         1,
         "",
         "tolvane: Its impossible!\n"},
        {{"video-rate", "--length", "x", "--size", "8"},
         2,
         "",
         "tolvane: --length: 'x' is not a valid integer value.\n"},
        {{"video-rate", "--length", "90"},
         2,
         "",
         "tolvane: video-rate needs either --size or --media\n" + tryVideoRateHelp},
        {{"--something"}, 2, "", "tolvane: unknown option '--something'\n" + tryHelp},
        {{"-v"}, 2, "", "tolvane: unknown option '-v'\n" + tryHelp},
        {{"film.mkv"}, 2, "", "tolvane: unknown command 'film.mkv'\n" + tryHelp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Ran run = tolvane(c.args);
        ASSERT_TRUE(run.finished) << "the command hung";
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
    for (const std::string help : {"--help", "-h"}) {
        const Ran run = tolvane({help});
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.starts_with("Usage: tolvane ")) << run.out;
        EXPECT_EQ(run.err, "");
    }

    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(Scratch::work))
        left.push_back(entry.path().filename());
    for (const auto& entry : fs::recursive_directory_iterator(Scratch::home))
        left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{"Tolvane.ini"});
    EXPECT_TRUE(fs::is_fifo(Scratch::work / "Tolvane.ini"));
    fs::remove(Scratch::work / "Tolvane.ini");
}

TEST(TerminalCommandsAsAProgram, StandardOutputThatCannotBeWrittenIsReportedWithStatus1) {
    struct Case {
        Stdout kind;
        std::string error;
    };
    const std::vector<Case> cases{{Stdout::closed, "Bad file descriptor"},
                                  {Stdout::full, "No space left on device"},
                                  {Stdout::noReader, "Broken pipe"}};
    for (const Case& c : cases) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"video-rate", "--length", "90", "--size", "700"},
              {"--help"}}) {
            SCOPED_TRACE(c.error + ", " + args.front());
            const Ran run = tolvane(args, {}, c.kind);
            ASSERT_TRUE(run.finished) << "the command hung";
            EXPECT_EQ(run.signal, 0);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "tolvane: cannot write to standard output: " + c.error + "\n");
        }
    }
}

// The commands read and write numbers with the window's separator, whichever variable names the
// locale, whether the system has generated it or not, and where the C library's own data says
// otherwise (fr_CH: a full stop there, a comma in Qt's; es_PE: the other way round).
TEST(TerminalCommandsAsAProgram, TheSeparatorIsTheWindowsInEveryLocale) {
    struct Case {
        std::vector<std::string> environment;
        char window;  // the separator Qt's locale data gives the window there
    };
    const std::vector<Case> cases{
        {{}, '.'},
        {{"LC_ALL=C"}, '.'},
        {{"LANG=POSIX"}, '.'},
        {{"LANG=ru_RU.UTF-8"}, ','},
        {{"LANG=ru_RU.utf8"}, ','},
        {{"LC_NUMERIC=ru_RU.UTF-8", "LANG=C"}, ','},
        {{"LC_ALL=ru_RU.UTF-8", "LC_NUMERIC=C"}, ','},
        {{"LC_ALL=C", "LANG=ru_RU.UTF-8"}, '.'},
        {{"LC_ALL=", "LC_NUMERIC=ru_RU.UTF-8"}, ','},
        {{"LANG=ru_RU.UTF-8", "LC_NUMERIC=POSIX"}, '.'},
        {{"LANG=fr_CH.UTF-8"}, ','},
        {{"LANG=es_PE.UTF-8"}, '.'},
        // Not generated here.
        {{"LANG=de_DE.UTF-8"}, ','},
        {{"LANG=en_ZA.UTF-8"}, ','},
    };
    for (const Case& c : cases) {
        std::vector<std::string> environment = c.environment;
        environment.push_back("LOCPATH=" + Scratch::locales.string());
        std::string named;
        for (const auto& variable : c.environment) named += variable + " ";
        SCOPED_TRACE(named);
        const Ran window =
            fixtures::runProgram(TOLVANE_SEPARATORS, {}, environment, Scratch::work, Scratch::root);
        EXPECT_EQ(window.out, std::string(1, c.window) + "\n") << window.err;

        const char other = c.window == '.' ? ',' : '.';
        const Ran read = tolvane(
            {"frame-height", "--width", "720", "--ratio", std::string("133") + c.window + "33"},
            environment);
        EXPECT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(read.out, "540 544\n");
        const Ran refused = tolvane(
            {"frame-height", "--width", "720", "--ratio", std::string("133") + other + "33"},
            environment);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err, std::string("tolvane: --ratio: '133") + other +
                                   "33' is not a valid floating point value.\n");
        // A height too large for plain digits is written as the window writes it, with the same
        // separator: 2.14748364485217E18.
        const Ran written = tolvane(
            {"frame-height", "--width", "2147483647", "--ratio", "1:999999999"}, environment);
        EXPECT_EQ(written.status, 0) << written.err;
        EXPECT_TRUE(written.out.starts_with(std::string("2") + c.window + "14748364485217E18"))
            << written.out;
        EXPECT_EQ(written.out.find(other), std::string::npos) << written.out;
    }
}

}  // namespace
