// The VideoRate page as a user drives it: type, pick, click, open lists, then read Output and the
// error boxes.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "app/form.h"

namespace {

using namespace tolvane;

// Audio list rows by their rate.
constexpr int r448 = 0, r384 = 1, r128 = 8, none = 21;
constexpr int custom = -1;  // a row that takes its size from DiInput

struct Page {
    std::vector<std::string> shown;
    TForm1 form{[this](const std::string& text) { shown.push_back(text); }};

    void streams(const std::array<int, 3>& rows) {
        form.SoundBox.pick(rows[0]);
        form.SoundBox1.pick(rows[1]);
        form.SoundBox11.pick(rows[2]);
    }
    // Reaches for the size source the way a user does: opens the preset list and picks, or
    // clicks into the custom size and types.
    void size(int preset, const std::string& megabytes) {
        if (preset == custom) {
            form.DiInput.click();
            form.DiInput.type(megabytes);
        } else {
            form.HDDSpaceG.dropDown();
            form.HDDSpaceG.pick(preset);
        }
    }
};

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

struct Case {
    const char* name;
    std::string length;
    std::array<int, 3> streams;
    int preset;
    std::string customSize;
    std::string caption;
};

TEST(VideoRatePage, ComputesTheBitrateThatFillsTheSize) {
    const std::vector<Case> cases{
        {"default settings", "90", {r384, r128, none}, 0, "", "474 Kbit/s"},
        {"1 CD 80 min", "90", {r384, r128, none}, 1, "", "549 Kbit/s"},
        {"2 CD 74 min", "90", {r384, r128, none}, 2, "", "1460 Kbit/s"},
        {"2 CD 80 min", "120", {r448, none, none}, 3, "", "1144 Kbit/s"},
        {"exact quotient", "1", {none, none, none}, custom, "75", "10240 Kbit/s"},
        {"large custom", "1", {none, none, none}, custom, "650", "88746 Kbit/s"},
        {"one short", "90", {r384, r128, none}, custom, "338", "Its impossible!"},
        {"just enough", "90", {r384, r128, none}, custom, "339", "2 Kbit/s"},
        {"audio fills it", "240", {r448, r448, r448}, 0, "", "Its impossible!"},
        {"no length", "0", {r384, r128, none}, 0, "", "Set Length Video!!!"},
        {"no length custom", "0", {none, none, none}, custom, "-5", "Set Length Video!!!"},
        {"negative length", "-90", {r384, r128, none}, 0, "", "Its impossible!"},
        {"blanks and a sign", " +90 ", {r384, r128, none}, custom, "$28A", "474 Kbit/s"},
        // Far beyond the spinners: 32-bit products would wrap here.
        {"audio beyond 2^31", "79892", {r448, none, none}, custom, "2000000", "2969 Kbit/s"},
        {"audio beyond 2^31 on a CD", "79892", {r448, none, none}, 0, "", "Its impossible!"},
        {"size beyond 2^31 KB", "1", {none, none, none}, custom, "2097152", "286331153 Kbit/s"},
        {"bitrate beyond 2^31",
         "1",
         {none, none, none},
         custom,
         "2147483647",
         "293203100603 Kbit/s"},
        {"seconds beyond 2^31",
         "35791395",
         {none, none, none},
         custom,
         "2147483647",
         "8191 Kbit/s"},
        {"length of 2^30", "1073741824", {none, none, none}, custom, "2147483647", "273 Kbit/s"},
        {"length of 2^30 with audio",
         "1073741824",
         {r448, none, none},
         custom,
         "2147483647",
         "Its impossible!"},
        {"both negative", "-1073741824", {none, none, none}, custom, "-2147483648", "273 Kbit/s"},
        {"negative custom size", "-1", {none, none, none}, custom, "-650", "88746 Kbit/s"},
        {"lowest length",
         "-2147483648",
         {r448, r448, r448},
         custom,
         "2147483647",
         "Its impossible!"},
    };
    for (const Case& c : cases) {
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
    struct Input {
        const char* name;
        std::string length, customSize;
        std::vector<std::string> shown;
    };
    const std::vector<Input> inputs{
        {"empty length", "", "650", {}},
        {"empty custom size", "90", "", {}},
        {"blank length", "   ", "650", {"'' is not a valid integer value."}},
        {"lone sign", "-", "650", {"'-' is not a valid integer value."}},
        {"decimal length", " 1.5 ", "650", {"'1.5' is not a valid integer value."}},
        {"letters in the unused custom size", "90", "abc", {"'abc' is not a valid integer value."}},
        {"length beyond 32 bits",
         "2147483648",
         "650",
         {"'2147483648' is not a valid integer value."}},
    };
    for (const Input& in : inputs) {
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
