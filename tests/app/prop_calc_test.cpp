// The Prop.Calc. page as a user drives it: type the width and the custom ratio, open and pick
// the presets, click into the custom ratio and its arrows, then read PC9, its colour and
// NearValue.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/form.h"
#include "page_cases.h"

namespace {

using namespace tolvane;
using namespace tolvane::page_cases;
using Page = PropCalcPage;
using Shown = Frame;

// Every height the page writes, with the mode it ran in. PC9 is emptied after each write, so that
// a run that writes the same height again still shows.
struct RunLog {
    // Each entry pairs the height written to PC9 with whether AspectRadioB1 was checked at the
    // moment of that write.
    std::vector<std::pair<std::string, bool>> runs;  // height, preset mode
    explicit RunLog(TForm1& form) {
        form.PC9.setCaption("");
        form.PC9.onViewUpdate = [this, &form] {
            // The callback also fires for the setCaption("") two lines down, and this check drops
            // that update instead of logging an empty run.
            if (form.PC9.caption().empty()) return;
            // The mode is read when the write happens, so a run that switches mode is logged with
            // the mode it ran in.
            runs.emplace_back(form.PC9.caption(), form.AspectRadioB1.checked());
            form.PC9.setCaption("");
        };
    }
};
using Runs = std::vector<std::pair<std::string, bool>>;

// The width is typed once, and each pick recomputes on its own; the bound 8 matches the length of
// width720AtPresets, and the list item's text names the failing preset.
TEST(PropCalcPage, Width720AtEveryPreset) {
    Page page;
    page.form.PC16.type("720");
    for (int position = 0; position < 8; ++position) {
        page.preset(position);
        EXPECT_EQ(page.result(), width720AtPresets[position])
            << page.form.AspectRatioChoice.items()[position];
    }
    EXPECT_TRUE(page.shown.empty());
}

// custom() clicks FFac before typing, so every ratio here runs in custom mode; the value is in
// hundredths, e.g. 720 / 1.25 = 576 and 720 / 0.10 = 7200.
TEST(PropCalcPage, Width720AtCustomRatios) {
    Page page;
    page.form.PC16.type("720");
    for (const auto& [ratio, expected] : width720AtCustomRatios) {
        page.custom(ratio);
        EXPECT_EQ(page.result(), expected) << ratio;
    }
    EXPECT_TRUE(page.shown.empty());
}

// A fresh page per case keeps one case's mode and texts from leaking into the next.
TEST(PropCalcPage, HeightsRoundingAndWidthsOutsideTheSpinner) {
    for (const FrameCase& c : frameCases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.enter(c);
        EXPECT_EQ(page.result(), c.expected);
        EXPECT_TRUE(page.shown.empty());
    }
}

// The preset's result at each width is taken first; typing its ratio as a custom value then
// switches mode, and both must give the same height, colour and nearest value, including at the
// 32-bit extremes.
TEST(PropCalcPage, EveryPresetAgreesWithItsRatioTypedAsACustomValue) {
    for (const std::string& width : agreementWidths) {
        for (const auto& [position, ratio] : presetRatios) {
            Page page;
            page.form.PC16.type(width);
            page.preset(position);
            const Shown fromPreset = page.result();
            page.custom(ratio);
            EXPECT_EQ(page.result(), fromPreset) << width << " at " << ratio;
        }
    }
}

// The setup ends at preset 1, giving 720 / 1.33 = 540, or, after the FFac click, in custom mode
// with 125, giving 576.
TEST(PropCalcPage, StopsChangeNothingAndErrorsAreReported) {
    for (const FrameTexts& c : frameBadTexts) {
        SCOPED_TRACE(c.name);
        Page page;
        page.form.PC16.type("720");
        page.form.FFac.type("125");
        page.preset(1);
        if (!c.presetMode) page.form.FFac.click();
        const Shown before = page.result();
        ASSERT_EQ(before, (c.presetMode ? Shown{"540", red, "544"} : Shown{"576", black, "576"}));

        // Position -1 removes the selected item before the bad texts are typed.
        if (c.noPreset) page.form.AspectRatioChoice.setPosition(-1);
        // The ratio is typed before the width, so the width's error, if any, comes after the
        // ratio's.
        page.form.FFac.type(c.ratio);
        page.form.PC16.type(c.width);
        EXPECT_EQ(page.result(), before);
        EXPECT_EQ(page.shown, c.shown);
    }
}

// With ',' as separator "133,33" parses and gives 540, while the dot form then fails to convert.
TEST(PropCalcPage, TheCustomRatioReadsTheDesktopsDecimalSeparator) {
    Page page;
    page.form.setDecimalSeparator(',');
    page.form.PC16.type("720");
    page.custom("133,33");
    EXPECT_EQ(page.result(), (Shown{"540", red, "544"}));
    page.form.FFac.type("133.33");
    EXPECT_EQ(page.shown,
              (std::vector<std::string>{"'133.33' is not a valid floating point value."}));
}

// The log starts after the setup, so only runs caused by the clicks below are recorded.
TEST(PropCalcPage, ReachingForTheCustomRatioSwitchesModeOnce) {
    Page page;
    page.form.FFac.type("133");
    page.preset(0);
    page.form.PC16.type("720");

    RunLog log(page.form);
    // The first click switches to custom mode: 720 / 1.33 = 541.35, shown as 541; the second FFac
    // click and the already checked AspectRadioB2 add no run.
    page.form.FFac.click();
    page.form.FFac.click();
    page.form.AspectRadioB2.click();
    EXPECT_EQ(log.runs, (Runs{{"541", false}}));

    // Going back to preset mode recomputes at preset 0, 720 / 1.25 = 576.
    page.form.AspectRadioB1.click();
    EXPECT_EQ(log.runs, (Runs{{"541", false}, {"576", true}}));
}

TEST(PropCalcPage, AnArrowOfTheCustomRatioRecomputesInTheOldModeFirst) {
    Page page;
    page.form.FFac.type("125");
    page.preset(0);
    page.form.PC16.type("720");

    RunLog log(page.form);
    // The arrow steps FFac from 125 to 130, runs once in preset mode (576), then in custom mode:
    // 720 / 1.30 = 553.8, shown as 553, with nearest 560.
    page.form.UpDown6.up();
    EXPECT_EQ(page.form.FFac.text(), "130");
    EXPECT_EQ(log.runs, (Runs{{"576", true}, {"553", false}}));
    EXPECT_EQ(page.form.NearValue.caption(), "560");

    // Back at 125 the run stays in custom mode, so only one new entry, 576 marked custom.
    page.form.UpDown6.down();
    EXPECT_EQ(log.runs, (Runs{{"576", true}, {"553", false}, {"576", false}}));
}

TEST(PropCalcPage, OpeningThePresetsRecomputesBeforeAndPickingTwiceAfter) {
    Page page;
    page.form.FFac.type("133");
    page.preset(0);
    page.form.PC16.type("720");
    page.form.FFac.click();
    ASSERT_EQ(page.form.PC9.caption(), "541");

    RunLog log(page.form);
    // Opening the list runs in preset mode at the current preset 0 (576); picking row 6 then runs
    // twice, 720 / 2.00 = 360.
    page.form.AspectRatioChoice.dropDown();
    page.form.AspectRatioChoice.pick(6);
    EXPECT_EQ(log.runs, (Runs{{"576", true}, {"360", true}, {"360", true}}));
}

}  // namespace
