// The DiskSpace page as a user drives it: type, pick, then read Output2 and the error boxes.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/form.h"
#include "page_cases.h"

namespace {

using namespace tolvane;
using namespace tolvane::page_cases;
using Page = DiskSpacePage;

TEST(DiskSpacePage, ComputesTheSpaceABitrateNeeds) {
    for (const DiskSpaceCase& c : diskSpaceCases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.streams(c.streams);
        page.run(c.length, c.video);
        EXPECT_EQ(page.form.Output2.caption(), c.caption);
        EXPECT_TRUE(page.shown.empty());
    }
}

TEST(DiskSpacePage, EmptyTextsStopAndBadTextsOrSizesReport) {
    for (const DiskSpaceTexts& in : diskSpaceBadTexts) {
        SCOPED_TRACE(in.name);
        Page page;
        page.streams({r384, r128, none});
        page.run("240", "474");
        ASSERT_EQ(page.form.Output2.caption(), "1733 Mbyte");

        page.run(in.length, in.video);
        EXPECT_EQ(page.form.Output2.caption(), "1733 Mbyte");
        EXPECT_EQ(page.shown, in.shown);
    }
}

TEST(DiskSpacePage, AListWithoutAnItemCountsWhatItLastGave) {
    Page page;
    page.run("4", "512");
    EXPECT_EQ(page.form.Output2.caption(), "15 Mbyte");  // no list has had an item: no audio

    page.form.SoundBox2.pick(r128);
    page.form.DiInput2.type("384");
    EXPECT_EQ(page.form.Output2.caption(), "15 Mbyte");

    // A failing run takes up nothing: the 448 set here must not be remembered.
    page.form.LeInput2.type("x");
    page.form.SoundBox2.setPosition(r448);
    page.form.DiInput2.type("128");
    page.form.SoundBox2.setPosition(-1);
    page.form.LeInput2.type("8");
    EXPECT_EQ(page.form.Output2.caption(), "15 Mbyte");  // (128 + 128) x 480 / 8192
    EXPECT_EQ(page.shown.size(), 2u);

    // The VideoRate page keeps rates of its own.
    page.form.SoundBox.pick(r448);
    page.form.LeInput2.type("4");
    EXPECT_EQ(page.form.Output2.caption(), "7 Mbyte");
}

}  // namespace
