// The DiskSpace page as a user drives it: type, pick, then read Output2 and the error boxes.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/form.h"

namespace {

using namespace tolvane;

// Audio list rows by their rate; row 2 of SoundBox2 reads "Dolby Surnd 2.0" and counts 192.
constexpr int r448 = 0, r384 = 1, r192Surround = 2, r160 = 7, r128 = 8, none = 21;

struct Page {
    std::vector<std::string> shown;
    TForm1 form{[this](const std::string& text) { shown.push_back(text); }};

    void streams(const std::array<int, 3>& rows) {
        form.SoundBox2.pick(rows[0]);
        form.SoundBox21.pick(rows[1]);
        form.SoundBox22.pick(rows[2]);
    }
    void run(const std::string& length, const std::string& video) {
        form.LeInput2.type(length);
        form.DiInput2.type(video);
    }
};

TEST(DiskSpacePage, ComputesTheSpaceABitrateNeeds) {
    struct Case {
        const char* name;
        std::string length;
        std::array<int, 3> streams;
        std::string video, caption;
    };
    const std::vector<Case> cases{
        {"the bitrate that fills a CD", "90", {r384, r128, none}, "474", "649 Mbyte"},
        {"default settings", "90", {r160, r448, r448}, "650", "1124 Mbyte"},
        {"one stream", "120", {r448, none, none}, "1000", "1272 Mbyte"},
        {"top of the spinners", "240", {r448, r448, r448}, "6000", "12909 Mbyte"},
        {"exact product", "4", {r128, none, none}, "384", "15 Mbyte"},
        {"just one MB", "1", {none, none, none}, "137", "1 Mbyte"},
        {"under one MB", "1", {none, none, none}, "136", "Its impossible!"},
        {"no length", "0", {r384, r128, none}, "474", "Its impossible!"},
        {"surround row counts 192", "4", {r192Surround, none, none}, "320", "15 Mbyte"},
        {"video below the audio", "90", {r384, r128, none}, "-513", "Its impossible!"},
        {"negative length", "-90", {r384, r128, none}, "474", "Its impossible!"},
        {"both negative", "-90", {none, none, none}, "-474", "312 Mbyte"},
        {"largest size", "240", {none, none, none}, "1221679586", "2147483647 Mbyte"},
        // Lengths whose seconds do not fit 32 bits.
        {"seconds beyond 2^31", "35791395", {none, none, none}, "1", "262144 Mbyte"},
        {"seconds below -2^31", "-35791395", {none, none, none}, "-1", "262144 Mbyte"},
        {"length of 2^30", "1073741824", {none, none, none}, "1", "7864320 Mbyte"},
        {"longest length", "2147483647", {none, none, none}, "1", "15728639 Mbyte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.streams(c.streams);
        page.run(c.length, c.video);
        EXPECT_EQ(page.form.Output2.caption(), c.caption);
        EXPECT_TRUE(page.shown.empty());
    }
}

TEST(DiskSpacePage, EmptyTextsStopAndBadTextsOrSizesReport) {
    struct Input {
        const char* name;
        std::string length, video;
        std::vector<std::string> shown;
    };
    const std::vector<Input> inputs{
        {"empty length", "", "474", {}},
        {"empty bitrate", "240", "", {}},
        {"blank length", " ", "474", {"'' is not a valid integer value."}},
        {"separator in the bitrate", "240", "1'000", {"'1'000' is not a valid integer value."}},
        {"size of 2^31 MB", "240", "1221679587", {"Invalid floating point operation."}},
        {"size of -2^31 MB and less", "240", "-1221680100", {"Invalid floating point operation."}},
    };
    for (const Input& in : inputs) {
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
