#include "calc/tables.h"

#include <gtest/gtest.h>

namespace {

using namespace tolvane::calc;

TEST(AudioRates, MapPositionsAndTellNoValueApartFromZero) {
    EXPECT_EQ(audioRate(0), 448);
    EXPECT_EQ(audioRate(2), 192);
    EXPECT_EQ(audioRate(6), 192);
    EXPECT_EQ(audioRate(20), 8);
    EXPECT_EQ(audioRate(21), 0);  // "None Sound" is a real row
    EXPECT_EQ(audioRate(-1), std::nullopt);
    EXPECT_EQ(audioRate(22), std::nullopt);
    EXPECT_EQ(audioRate(INT32_MIN), std::nullopt);
}

TEST(AudioRates, TheSurroundListDiffersInOneTextOnly) {
    const auto standard = audioItems(AudioList::Standard);
    const auto surround = audioItems(AudioList::Surround);
    for (std::size_t i = 0; i < standard.size(); ++i) {
        if (i == 2) continue;
        EXPECT_EQ(standard[i], surround[i]);
    }
    EXPECT_EQ(standard[2], "192 kBit/s, Dolby Digital 2.1");
    EXPECT_EQ(surround[2], "192 kBit/s, Dolby Surnd 2.0");
    EXPECT_EQ(standard[21], "None Sound");
}

TEST(MediaPresets, MapPositionsToMegabytes) {
    EXPECT_EQ(presetSize(0), 650);
    EXPECT_EQ(presetSize(1), 700);
    EXPECT_EQ(presetSize(2), 1300);
    EXPECT_EQ(presetSize(3), 1400);
    EXPECT_EQ(presetSize(-1), std::nullopt);
    EXPECT_EQ(presetSize(4), std::nullopt);
    EXPECT_EQ(mediaItems()[3], "2 CD (2x80min)");
}

}  // namespace
