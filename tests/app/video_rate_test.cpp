// The VideoRate page as a user drives it: type, pick, click, open lists, then read Output and the
// error boxes.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "app/form.h"
#include "page_cases.h"

namespace {

using namespace tolvane;
using namespace tolvane::page_cases;
using Page = VideoRatePage;

// Every caption the page writes, with the size source it was computed from. The label is emptied
// after each write, so that a run that writes the same caption again still shows.
struct RunLog {
    std::vector<std::pair<std::string, bool>> runs;  // caption, custom size selected
    explicit RunLog(TForm1& form) {
        form.Output.setCaption("");
        form.Output.onViewUpdate = [this, &form] {
            if (form.Output.caption().empty()) return;
            runs.emplace_back(form.Output.caption(), form.VideoRadioB2.checked());
            form.Output.setCaption("");
        };
    }
};

TEST(VideoRatePage, ComputesTheBitrateThatFillsTheSize) {
    for (const VideoRateCase& c : videoRateCases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.streams(c.streams);
        page.size(c.preset, c.customSize);
        page.form.LeInput.type(c.length);
        EXPECT_EQ(page.form.Output.caption(), c.caption);
        EXPECT_TRUE(page.shown.empty());
    }
}

TEST(VideoRatePage, EmptyTextsStopAndBadTextsReportWhicheverSizeRules) {
    for (const VideoRateTexts& in : videoRateBadTexts) {
        SCOPED_TRACE(in.name);
        Page page;
        page.streams({r384, r128, none});
        page.size(0, "");
        page.form.LeInput.type("90");
        ASSERT_EQ(page.form.Output.caption(), "474 Kbit/s");
        ASSERT_TRUE(page.form.VideoRadioB1.checked());

        page.form.DiInput.type(in.customSize);
        page.form.LeInput.type(in.length);
        EXPECT_EQ(page.form.Output.caption(), "474 Kbit/s");
        EXPECT_EQ(page.shown, in.shown);
    }
}

TEST(VideoRatePage, AListWithoutAnItemCountsWhatItLastGave) {
    Page page;
    page.form.DiInput.click();
    page.form.LeInput.type("1");
    // No list has had an item: no audio.
    EXPECT_EQ(page.form.Output.caption(), "88746 Kbit/s");

    page.form.LeInput.type("90");
    page.form.SoundBox.pick(r384);
    page.form.SoundBox1.pick(r128);
    page.form.DiInput.type("339");
    EXPECT_EQ(page.form.Output.caption(), "2 Kbit/s");

    // A run that fails on its texts keeps the remembered rates: 448 must not be taken up here.
    page.form.LeInput.type("x");
    page.form.SoundBox.setPosition(r448);
    page.form.DiInput.type("340");
    page.form.SoundBox.setPosition(-1);
    page.form.SoundBox1.setPosition(99);  // outside the list: no item
    page.form.LeInput.type("90");
    EXPECT_EQ(page.form.Output.caption(), "3 Kbit/s");
    EXPECT_EQ(page.shown.size(), 2u);

    // The preset list has never had an item: 0 MB.
    page.form.VideoRadioB1.click();
    EXPECT_EQ(page.form.Output.caption(), "Its impossible!");
}

TEST(VideoRatePage, AnUpDownArrowRecomputesTwiceAndEndsWithTheCustomSize) {
    Page page;
    page.streams({r384, r128, none});
    page.size(0, "");
    page.form.DiInput.type("330");
    page.form.LeInput.type("90");
    ASSERT_TRUE(page.form.VideoRadioB1.checked());

    RunLog log(page.form);
    page.form.UpDown2.up();
    EXPECT_EQ(page.form.DiInput.text(), "340");
    // First the edit's change, still with the preset; then the selection of the custom size.
    EXPECT_EQ(log.runs, (std::vector<std::pair<std::string, bool>>{{"474 Kbit/s", false},
                                                                   {"3 Kbit/s", true}}));
    page.form.UpDown2.down();
    EXPECT_EQ(log.runs.back(), (std::pair<std::string, bool>{"Its impossible!", true}));
    EXPECT_EQ(log.runs.size(), 3u);
}

TEST(VideoRatePage, ReachingForASizeSourceSelectsItAndRecomputesOnlyWhenItChanges) {
    Page page;
    page.streams({r384, r128, none});
    page.size(0, "");
    page.form.DiInput.type("339");
    page.form.LeInput.type("90");

    RunLog log(page.form);
    page.form.DiInput.click();
    page.form.DiInput.click();
    EXPECT_TRUE(page.form.VideoRadioB2.checked());
    EXPECT_EQ(log.runs, (std::vector<std::pair<std::string, bool>>{{"2 Kbit/s", true}}));

    // Opening the preset list and closing it without a choice still switches back.
    page.form.HDDSpaceG.dropDown();
    page.form.HDDSpaceG.dropDown();
    EXPECT_TRUE(page.form.VideoRadioB1.checked());
    ASSERT_EQ(log.runs.size(), 2u);
    EXPECT_EQ(log.runs[1], (std::pair<std::string, bool>{"474 Kbit/s", false}));

    page.form.HDDSpaceG.pick(1);
    ASSERT_EQ(log.runs.size(), 3u);
    EXPECT_EQ(log.runs[2], (std::pair<std::string, bool>{"549 Kbit/s", false}));
}

}  // namespace
