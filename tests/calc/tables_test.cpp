// What the tables must keep however rows are added: a list stores its position, so a position is
// its row for good, and each item says what its row stands for.

#include "calc/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace tolvane::calc;

// The number an item text starts with: "448 kBit/s, ..." is 448, "1.78 : 1" is 1.78.
template <class Number>
std::optional<Number> leadingNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{}) return std::nullopt;
    return value;
}

// Positions a settings file may hold that are no row: no item selected, and whatever a damaged or
// foreign file says.
template <class Table>
std::vector<std::int32_t> positionsOutside(const Table& table) {
    const auto size = static_cast<std::int32_t>(table.size());
    return {-1, size, size + 1, std::numeric_limits<std::int32_t>::min(),
            std::numeric_limits<std::int32_t>::max()};
}

// What the positions in the settings files already written stand for. Rows may follow these, but
// none may move, go or change its value.
constexpr std::int32_t storedAudioRates[] = {448, 384, 192, 320, 256, 224, 192, 160, 128, 112, 96,
                                             64,  56,  48,  40,  32,  24,  20,  18,  16,  8,   0};
constexpr std::int32_t storedPresetSizes[] = {650, 700, 1300, 1400};
constexpr std::pair<std::int32_t, std::int32_t> storedAspectRatios[] = {
    {4, 5}, {3, 4}, {2, 3}, {9, 16}, {5, 9}, {20, 37}, {1, 2}, {20, 47}};

TEST(SettingsFilePositions, StandForWhatTheyStoodForWhenTheFilesWereWritten) {
    ASSERT_GE(AudioRateTable.size(), std::size(storedAudioRates));
    for (std::size_t row = 0; row < std::size(storedAudioRates); ++row)
        EXPECT_EQ(audioRate(static_cast<std::int32_t>(row)), storedAudioRates[row]) << row;
    ASSERT_GE(MediaPresetTable.size(), std::size(storedPresetSizes));
    for (std::size_t row = 0; row < std::size(storedPresetSizes); ++row)
        EXPECT_EQ(presetSize(static_cast<std::int32_t>(row)), storedPresetSizes[row]) << row;
    ASSERT_GE(AspectPresetTable.size(), std::size(storedAspectRatios));
    for (std::size_t row = 0; row < std::size(storedAspectRatios); ++row) {
        const AspectPreset& preset = AspectPresetTable[row];
        EXPECT_EQ(std::pair(preset.heightNumerator, preset.heightDenominator),
                  storedAspectRatios[row])
            << row;
    }
}

TEST(AudioRates, EachPositionIsItsRowAndNoOtherPositionHasARate) {
    for (std::size_t row = 0; row < AudioRateTable.size(); ++row)
        EXPECT_EQ(audioRate(static_cast<std::int32_t>(row)), AudioRateTable[row].kbps) << row;
    for (std::int32_t position : positionsOutside(AudioRateTable))
        EXPECT_EQ(audioRate(position), std::nullopt) << position;
}

// "None Sound" is a real row whose rate is 0, not the absence of a rate; every other item starts
// with the rate it stands for.
TEST(AudioRates, EachItemNamesTheRateOfItsRow) {
    for (const AudioList list : {AudioList::Standard, AudioList::Surround}) {
        const auto items = audioItems(list);
        ASSERT_EQ(items.size(), AudioRateTable.size());
        for (std::size_t row = 0; row < items.size(); ++row) {
            SCOPED_TRACE(items[row]);
            const std::int32_t kbps = AudioRateTable[row].kbps;
            if (kbps == 0) {
                EXPECT_EQ(items[row], "None Sound");
                continue;
            }
            EXPECT_EQ(leadingNumber<std::int32_t>(items[row]), kbps);
            EXPECT_TRUE(items[row].substr(items[row].find(' ')).starts_with(" kBit/s, "));
        }
    }
}

// The first list of the DiskSpace page names one row differently; the rate, read by position
// alone, is the same.
TEST(AudioRates, TheSurroundListDiffersInItsOneRowOnly) {
    const auto standard = audioItems(AudioList::Standard);
    const auto surround = audioItems(AudioList::Surround);
    for (std::size_t row = 0; row < standard.size(); ++row) {
        if (row == surroundRow) {
            EXPECT_EQ(surround[row], surroundRowText);
            EXPECT_NE(standard[row], surround[row]);
        } else {
            EXPECT_EQ(surround[row], standard[row]) << row;
        }
    }
    EXPECT_TRUE(surroundRowText.ends_with("Dolby Surnd 2.0"));
}

TEST(MediaPresets, EachPositionIsItsRowAndNoOtherPositionHasASize) {
    for (std::size_t row = 0; row < MediaPresetTable.size(); ++row)
        EXPECT_EQ(presetSize(static_cast<std::int32_t>(row)), MediaPresetTable[row].megabytes);
    for (std::int32_t position : positionsOutside(MediaPresetTable))
        EXPECT_EQ(presetSize(position), std::nullopt) << position;
    for (std::size_t row = 0; row < MediaPresetTable.size(); ++row)
        EXPECT_EQ(mediaItems()[row], MediaPresetTable[row].text);
}

// "2 CD (2x80min)" holds twice what "1 CD (80min)" holds.
TEST(MediaPresets, SeveralDiscsHoldTheSizeOfOneTimesTheirCount) {
    for (const MediaPreset& preset : MediaPresetTable) {
        SCOPED_TRACE(preset.text);
        const std::optional<int> discs = leadingNumber<int>(preset.text);
        ASSERT_TRUE(discs);
        if (*discs == 1) continue;
        // "N CD (Nx74min)" against "1 CD (74min)".
        const std::string_view minutes = preset.text.substr(preset.text.find('x') + 1);
        const auto single = std::find_if(
            MediaPresetTable.begin(), MediaPresetTable.end(), [&](const MediaPreset& one) {
                return one.text.starts_with("1 CD (") && one.text.ends_with(minutes);
            });
        ASSERT_NE(single, MediaPresetTable.end());
        EXPECT_EQ(preset.megabytes, *discs * single->megabytes);
    }
}

TEST(AspectPresets, EachPositionIsItsRowAndNoOtherPositionHasARatio) {
    for (std::size_t row = 0; row < AspectPresetTable.size(); ++row) {
        const std::optional<AspectPreset> preset = aspectPreset(static_cast<std::int32_t>(row));
        ASSERT_TRUE(preset) << row;
        EXPECT_EQ(preset->text, AspectPresetTable[row].text);
        EXPECT_EQ(aspectItems()[row], AspectPresetTable[row].text);
    }
    for (std::int32_t position : positionsOutside(AspectPresetTable))
        EXPECT_FALSE(aspectPreset(position)) << position;
}

// "1.78 : 1 (16:9)" is 9/16 of the width high: the item shows the ratio to two decimals.
TEST(AspectPresets, EachItemNamesTheRatioOfItsRow) {
    for (const AspectPreset& preset : AspectPresetTable) {
        SCOPED_TRACE(preset.text);
        const std::optional<double> shown = leadingNumber<double>(preset.text);
        ASSERT_TRUE(shown);
        const double ratio = static_cast<double>(preset.heightDenominator) / preset.heightNumerator;
        EXPECT_LE(std::abs(ratio - *shown), 0.005);
    }
}

}  // namespace
