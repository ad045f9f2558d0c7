// Lengths given as times, from one second to hours, with the sizes and audio rates of today's
// uploads and discs: the commands' bitrates and sizes against the same quantities worked out
// exactly here, in integers, where the pages compute in floating point.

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

TEST(LengthAsTime, ReadsHoursMinutesAndSecondsOrTheWindowsWholeMinutes) {
    struct Case {
        std::string text;
        std::int64_t seconds;
    };
    const std::vector<Case> valid{
        {"0:45", 45},
        {"00:01", 1},
        {"0:00", 0},
        {"59:59", 3599},
        {"1:00:00", 3600},
        {"1:32:10", 5530},
        {"2:5:07", 7507},
        {" 1:30:00 ", 5400},
        {"\t0:45\n", 45},
        {"0001:00:00", 3600},
        {"100:00:00", 360000},
        {"35791394:07:00", 128849018820},  // the longest length in minutes, to the second
        {"90", 5400},
        {" +90 ", 5400},
        {"$5A", 5400},
        {"-90", -5400},
        {"0", 0},
        {"2147483647", 128849018820},
    };
    for (const Case& c : valid) EXPECT_EQ(cli::lengthSeconds(c.text), c.seconds) << c.text;

    const auto messageOf = [](const std::string& text) -> std::string {
        try {
            return "read as " + std::to_string(cli::lengthSeconds(text)) + " s";
        } catch (const Error& e) {
            return e.what();
        }
    };
    for (const std::string text :
         {"1:60", "60:00", "1:5", "1:005", ":45", "1:", "1::00", "1:00:00:00", "-0:45", "+0:45",
          "0:4a", "1:30:00.5", "x:00:00", "1 :00", "1: 00", "35791394:07:01",
          "99999999999999999999:00:00"})
        EXPECT_EQ(messageOf(text), "'" + text + "' is not a valid time ([H:]MM:SS)");
    // Without a colon it is the window's integer text, with the window's message.
    EXPECT_EQ(messageOf(" 90m "), "'90m' is not a valid integer value");
    EXPECT_EQ(messageOf("1.5"), "'1.5' is not a valid integer value");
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

TEST(LengthAsTime, VideoRateIsTheExactBitrateThatFillsTheSize) {
    // MB of 1024 x 1024 bytes: upload limits of 8, 10, 25, 50, 100 and 500 MB, a CD, a DVD-5
    // (4.7 GB), a DVD-9 (8.5 GB), a BD-25 (25 GB).
    const std::vector<std::int64_t> sizes{8, 10, 25, 50, 100, 500, 700, 4482, 8152, 23841};
    std::vector<std::string> storage;
    for (const std::int64_t seconds : lengths()) {
        const std::string length = timeText(seconds);
        const std::string minutes = std::to_string(seconds / 60);
        for (const std::int64_t size : sizes) {
            const std::string sizeText = std::to_string(size);
            for (const Audio& audio : audioSets) {
                // What is left for the video, in kbit, over the seconds: 8 x 1024 kbit per MB.
                const std::int64_t videoKilobits = 8192 * size - seconds * total(audio);
                const std::string expected =
                    videoKilobits >= seconds ? std::to_string(videoKilobits / seconds) + "\n" : "";
                const cli::Reply reply =
                    cli::run(withAudio({"video-rate", "--length", length, "--size", sizeText},
                                       audio, storage),
                             '.');
                ASSERT_EQ(reply.out, expected)
                    << length << ", " << size << " MB, audio " << total(audio) << ": " << reply.err;
                ASSERT_EQ(reply.status, expected.empty() ? cli::noNumber : cli::answered);
                if (seconds % 60 == 0) {
                    const cli::Reply inMinutes =
                        cli::run(withAudio({"video-rate", "--length", minutes, "--size", sizeText},
                                           audio, storage),
                                 '.');
                    ASSERT_EQ(inMinutes.out, reply.out) << minutes << " min";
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
            }
        }
    }
}

}  // namespace
