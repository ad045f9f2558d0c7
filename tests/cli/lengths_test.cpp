// Lengths given as times, in seconds and as ffprobe writes them, from one second to hours, with the
// sizes and audio rates of today's uploads and discs, sizes named with their units too: the
// commands' bitrates and sizes against the same quantities worked out exactly here, in integers,
// where the pages compute in floating point. And how a length is read.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cli/commands.h"
#include "cli/length.h"

namespace {

using namespace tolvane;

std::string messageOf(std::int64_t (*read)(std::string_view, char), const std::string& text,
                      char separator = '.') {
    try {
        return "read as " + std::to_string(read(text, separator)) + " s";
    } catch (const Error& e) {
        return e.what();
    }
}

TEST(LengthAsTime, ReadsHoursMinutesAndSecondsOrTheWindowsWholeMinutes) {
    struct Case {
        std::string text;
        std::int64_t seconds;
        char separator = '.';
    };
    const std::vector<Case> valid{
        {"0:45", 45},
        {"00:01", 1},
        {"0:00", 0},
        {"59:59", 3599},
        {"60:00", 3600},
        {"66:41", 4001},  // minutes beyond 59 when no hours are given
        {"90:00", 5400},
        {"1:00:00", 3600},
        {"1:32:10", 5530},
        {"2:5:07", 7507},
        {" 1:30:00 ", 5400},
        {"\t0:45\n", 45},
        {"0001:00:00", 3600},
        {"100:00:00", 360000},
        {"35791394:07:00", 128849018820},  // the longest length in minutes, to the second
        {"2147483647:00", 128849018820},
        // A fraction of a second makes a whole one more, after a full stop (ffprobe's) or the
        // locale's separator.
        {"0:01:35.000000", 95},
        {"0:01:35.000001", 96},
        {"1:30:00.5", 5401},
        {"0:45.0", 45},
        {"0:45,5", 46, ','},
        {"0:45.5", 46, ','},
        {"35791394:06:59.999999", 128849018820},
        {"90", 5400},
        {" +90 ", 5400},
        {"$5A", 5400},
        {"-90", -5400},
        {"0", 0},
        {"2147483647", 128849018820},
    };
    for (const Case& c : valid)
        EXPECT_EQ(cli::lengthSeconds(c.text, c.separator), c.seconds) << c.text;

    for (const std::string text : {"1:60",
                                   "1:60:00",
                                   "1:5",
                                   "1:005",
                                   ":45",
                                   "1:",
                                   "1::00",
                                   "1:00:00:00",
                                   "-0:45",
                                   "+0:45",
                                   "0:4a",
                                   "x:00:00",
                                   "1 :00",
                                   "1: 00",
                                   "35791394:07:01",
                                   "35791394:07:00.1",
                                   "2147483647:01",
                                   "99999999999999999999:00:00",
                                   "0:45.",
                                   "0:45.x",
                                   "0:4.5",
                                   "0:45,5",
                                   "0:45.5.5",
                                   "0:45e1"})
        EXPECT_EQ(messageOf(cli::lengthSeconds, text),
                  "'" + text + "' is not a valid time ([H:]MM:SS)");
    // Without a colon it is the window's integer text, with the window's message.
    EXPECT_EQ(messageOf(cli::lengthSeconds, " 90m "), "'90m' is not a valid integer value");
    EXPECT_EQ(messageOf(cli::lengthSeconds, "1,5"), "'1,5' is not a valid integer value");
    // A number with a fraction is never taken for minutes.
    for (const std::string text : {"95.000000", "1.5", " 95. ", ".5"}) {
        const std::string number =
            text.substr(text.find_first_not_of(' '),
                        text.find_last_not_of(' ') - text.find_first_not_of(' ') + 1);
        EXPECT_EQ(messageOf(cli::lengthSeconds, text),
                  "'" + number +
                      "' is no number of minutes, which are whole; a length in seconds goes with "
                      "--seconds " +
                      number);
    }
    EXPECT_EQ(messageOf(cli::lengthSeconds, "1,5", ','),
              "'1,5' is no number of minutes, which are whole; a length in seconds goes with "
              "--seconds 1,5");
}

TEST(LengthInSeconds, ReadsAWholeNumberOrOneWithAFractionThatCountsAWholeSecond) {
    struct Case {
        std::string text;
        std::int64_t seconds;
        char separator = '.';
    };
    const std::vector<Case> valid{
        {"95", 95},
        {"95.000000", 95},
        {"95.000001", 96},
        {"95.5", 96},
        {"0.5", 1},
        {".5", 1},
        {"5.", 5},
        {"0", 0},
        {"000095.00", 95},
        {" 95 ", 95},
        {"95,5", 96, ','},
        {"95.5", 96, ','},
        {"128849018820", 128849018820},
        {"128849018819.000001", 128849018820},
    };
    for (const Case& c : valid)
        EXPECT_EQ(cli::secondsValue(c.text, c.separator), c.seconds) << c.text;
    for (const std::string text :
         {"", " ", "-5", "+5", "1e3", "95s", "N/A", "1:35", "95,5", "9 5", ".", "0x5F",
          "128849018820.5", "128849018821", "999999999999999999999999999"})
        EXPECT_EQ(messageOf(cli::secondsValue, text),
                  "'" + std::string(text.find_first_not_of(' ') == std::string::npos ? "" : text) +
                      "' is no number of seconds (such as 95 or 95.5)")
            << text;
}

// Lengths: every second of the first ten minutes, then every 37 seconds up to four hours.
std::vector<std::int64_t> lengths() {
    std::vector<std::int64_t> seconds;
    for (std::int64_t s = 1; s <= 600; ++s) seconds.push_back(s);
    for (std::int64_t s = 637; s <= 4 * 3600; s += 37) seconds.push_back(s);
    seconds.push_back(4 * 3600);
    return seconds;
}

// As a person writes it: M:SS below an hour, H:MM:SS from an hour on.
std::string timeText(std::int64_t seconds) {
    const auto two = [](std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    const std::int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h == 0) return std::to_string(m) + ":" + two(s);
    return std::to_string(h) + ":" + two(m) + ":" + two(s);
}

using Audio = std::vector<std::int32_t>;

// Opus and AAC for clips, MP3 and AC-3 for films, DTS and E-AC-3 for discs; none at all.
const std::vector<Audio> audioSets{{},    {64},  {96},  {128},      {128, 128},
                                   {160}, {192}, {320}, {448, 192}, {640, 1509, 96}};

std::vector<std::string_view> withAudio(std::vector<std::string_view> args, const Audio& audio,
                                        std::vector<std::string>& storage) {
    storage.clear();
    storage.reserve(audio.size());
    for (const std::int32_t rate : audio) {
        storage.push_back(std::to_string(rate));
        args.push_back("--audio");
        args.push_back(storage.back());
    }
    return args;
}

std::int64_t total(const Audio& audio) {
    std::int64_t sum = 0;
    for (const std::int32_t rate : audio) sum += rate;
    return sum;
}

// A size as a command line names it, and its bytes.
struct SizeText {
    std::string text;
    std::int64_t bytes;
};

TEST(LengthAsTime, VideoRateIsTheExactBitrateThatFillsTheSize) {
    // The window's MB of 1024 x 1024 bytes: upload limits of 8, 10, 25 and 100 MB, a CD, a DVD-5
    // (4.7 GB), a BD-25 (25 GB); and the same targets named with their units, SI and binary.
    constexpr std::int64_t MiB = 1024 * 1024;
    const std::vector<SizeText> sizes{
        {"8", 8 * MiB},        {"10", 10 * MiB},        {"100", 100 * MiB},
        {"700", 700 * MiB},    {"4482", 4482 * MiB},    {"23841", 23841 * MiB},
        {"8MB", 8000000},      {"25MB", 25000000},      {"9.5", 9961472},
        {"4.7GB", 4700000000}, {"25GB", 25000000000},   {"8000000B", 8000000},
        {"25 MiB", 25 * MiB},  {"4.37GiB", 4692251770}, {"0.5TB", 500000000000},
    };
    std::vector<std::string> storage;
    for (const std::int64_t seconds : lengths()) {
        const std::string length = timeText(seconds);
        const std::string minutes = std::to_string(seconds / 60);
        for (const SizeText& size : sizes) {
            for (const Audio& audio : audioSets) {
                // What is left for the video, in kbit (1024 bits), over the seconds: 8 bits a byte.
                const std::int64_t rate = size.bytes / (128 * seconds) - total(audio);
                const std::string expected = rate >= 1 ? std::to_string(rate) + "\n" : "";
                const cli::Reply reply =
                    cli::run(withAudio({"video-rate", "--length", length, "--size", size.text},
                                       audio, storage),
                             '.');
                ASSERT_EQ(reply.out, expected) << length << ", " << size.text << ", audio "
                                               << total(audio) << ": " << reply.err;
                ASSERT_EQ(reply.status, expected.empty() ? cli::noNumber : cli::answered);
                if (seconds % 60 == 0) {
                    const cli::Reply inMinutes =
                        cli::run(withAudio({"video-rate", "--length", minutes, "--size", size.text},
                                           audio, storage),
                                 '.');
                    ASSERT_EQ(inMinutes.out, reply.out) << minutes << " min";
                }
                // As ffprobe gives the length, a hair over the whole second and exactly on it.
                if (seconds % 7 == 0) {
                    const std::string over = std::to_string(seconds - 1) + ".000001";
                    const std::string exact = std::to_string(seconds) + ".000000";
                    for (const std::string& ffprobe : {over, exact}) {
                        const cli::Reply inSeconds = cli::run(
                            withAudio({"video-rate", "--seconds", ffprobe, "--size", size.text},
                                      audio, storage),
                            '.');
                        ASSERT_EQ(inSeconds.out, reply.out) << ffprobe << " s";
                    }
                }
            }
        }
    }
}

TEST(LengthAsTime, DiskSpaceIsTheExactSizeOfTheStreams) {
    const std::vector<std::int64_t> videoRates{100, 250, 500, 800, 1500, 2500, 6000, 15000, 40000};
    std::vector<std::string> storage;
    for (const std::int64_t seconds : lengths()) {
        const std::string length = timeText(seconds);
        const std::string minutes = std::to_string(seconds / 60);
        for (const std::int64_t video : videoRates) {
            const std::string videoText = std::to_string(video);
            for (const Audio& audio : audioSets) {
                // kbit/s x s / 8 is KB; / 1024 is MB.
                const std::int64_t megabytes = (video + total(audio)) * seconds / 8192;
                const std::string expected =
                    megabytes >= 1 ? std::to_string(megabytes) + "\n" : std::string();
                const cli::Reply reply =
                    cli::run(withAudio({"disk-space", "--length", length, "--video", videoText},
                                       audio, storage),
                             '.');
                ASSERT_EQ(reply.out, expected) << length << ", video " << video << ", audio "
                                               << total(audio) << ": " << reply.err;
                ASSERT_EQ(reply.status, expected.empty() ? cli::noNumber : cli::answered);
                if (seconds % 60 == 0) {
                    const cli::Reply inMinutes = cli::run(
                        withAudio({"disk-space", "--length", minutes, "--video", videoText}, audio,
                                  storage),
                        '.');
                    ASSERT_EQ(inMinutes.out, reply.out) << minutes << " min";
                }
                if (seconds % 7 == 0) {
                    const std::string ffprobe = std::to_string(seconds - 1) + ".5";
                    const cli::Reply inSeconds = cli::run(
                        withAudio({"disk-space", "--seconds", ffprobe, "--video", videoText}, audio,
                                  storage),
                        '.');
                    ASSERT_EQ(inSeconds.out, reply.out) << ffprobe << " s";
                }
            }
        }
    }
}

}  // namespace
