// The Prop.Calc. page as a user drives it: type the width and the custom ratio, open and pick
// the presets, click into the custom ratio and its arrows, then read PC9, its colour and
// NearValue.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/form.h"

namespace {

using namespace tolvane;

constexpr bool red = true, black = false;

struct Shown {
    std::string height;
    bool red;
    std::string nearest;
    friend bool operator==(const Shown&, const Shown&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Shown& s) {
        return out << s.height << (s.red ? " red, " : " black, ") << s.nearest;
    }
};

struct Page {
    std::vector<std::string> shown;
    TForm1 form{[this](const std::string& text) { shown.push_back(text); }};

    void preset(int position) {
        form.AspectRatioChoice.dropDown();
        form.AspectRatioChoice.pick(position);
    }
    void custom(const std::string& ratio) {
        form.FFac.click();
        form.FFac.type(ratio);
    }
    Shown result() const {
        return {form.PC9.caption(), form.PC9.color() == colors::red, form.NearValue.caption()};
    }
};

// Every height the page writes, with the mode it ran in. PC9 is emptied after each write, so that
// a run that writes the same height again still shows.
struct RunLog {
    std::vector<std::pair<std::string, bool>> runs;  // height, preset mode
    explicit RunLog(TForm1& form) {
        form.PC9.setCaption("");
        form.PC9.onViewUpdate = [this, &form] {
            if (form.PC9.caption().empty()) return;
            runs.emplace_back(form.PC9.caption(), form.AspectRadioB1.checked());
            form.PC9.setCaption("");
        };
    }
};
using Runs = std::vector<std::pair<std::string, bool>>;

TEST(PropCalcPage, Width720AtEveryPreset) {
    const std::vector<Shown> expected{
        {"576", black, "576"}, {"540", red, "544"}, {"480", black, "480"}, {"405", red, "400"},
        {"400", black, "400"}, {"389", red, "384"}, {"360", red, "352"},   {"306", red, "304"},
    };
    Page page;
    page.form.PC16.type("720");
    for (int position = 0; position < 8; ++position) {
        page.preset(position);
        EXPECT_EQ(page.result(), expected[position])
            << page.form.AspectRatioChoice.items()[position];
    }
    EXPECT_TRUE(page.shown.empty());
}

TEST(PropCalcPage, Width720AtCustomRatios) {
    const std::vector<std::pair<std::string, Shown>> cases{
        {"125", {"576", black, "576"}},  {"133", {"541", red, "544"}},
        {"178", {"404", red, "400"}},    {"235", {"306", red, "304"}},
        {"10", {"7200", black, "7200"}}, {"500", {"144", black, "144"}},
    };
    Page page;
    page.form.PC16.type("720");
    for (const auto& [ratio, expected] : cases) {
        page.custom(ratio);
        EXPECT_EQ(page.result(), expected) << ratio;
    }
    EXPECT_TRUE(page.shown.empty());
}

TEST(PropCalcPage, HeightsRoundingAndWidthsOutsideTheSpinner) {
    struct Case {
        const char* name;
        int preset;  // -1: custom mode
        std::string ratio, width;
        Shown expected;
    };
    const std::vector<Case> cases{
        {"first start", 0, "125", "576", {"460", red, "464"}},
        {"whole height at 1.85", 5, "125", "592", {"320", black, "320"}},
        {"whole height at 2.35", 7, "125", "470", {"200", red, "192"}},
        {"a half stays down", 6, "125", "16", {"8", red, "0"}},
        {"remainder nine goes up", 6, "125", "50", {"25", red, "32"}},
        {"small height", -1, "500", "32", {"6", red, "0"}},
        {"ratio with a fraction", -1, "133.33", "720", {"540", red, "544"}},
        {"blanks around both", -1, " 133.33 ", " 720 ", {"540", red, "544"}},
        {"blanks around the width", 1, "125", " 720 ", {"540", red, "544"}},
        {"negative width", 1, "125", "-720", {"-540", red, "-544"}},
        {"negative whole multiple", 0, "125", "-720", {"-576", black, "-576"}},
        {"negative half", 6, "125", "-16", {"-8", red, "0"}},
        {"negative remainder twelve", 6, "125", "-25", {"-12", red, "-16"}},
        {"negative ratio", -1, "-133", "720", {"-541", red, "-544"}},
        {"custom width past 21474836", -1, "100", "21474837", {"21474837", red, "21474832"}},
        {"largest width", -1, "100", "2147483647", {"2147483647", red, "2147483648"}},
        {"lowest width", -1, "100", "-2147483648", {"-2147483648", black, "-2147483648"}},
        {"largest width at a preset", 1, "125", "2147483647", {"1610612735", red, "1610612736"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.form.FFac.type(c.ratio);
        if (c.preset >= 0) {
            page.preset(c.preset);
        } else {
            page.form.FFac.click();
        }
        page.form.PC16.type(c.width);
        EXPECT_EQ(page.result(), c.expected);
        EXPECT_TRUE(page.shown.empty());
    }
}

TEST(PropCalcPage, EveryPresetAgreesWithItsRatioTypedAsACustomValue) {
    const std::vector<std::pair<int, std::string>> ratios{{0, "125"}, {2, "150"}, {4, "180"},
                                                          {5, "185"}, {6, "200"}, {7, "235"}};
    for (const std::string width : {"1", "7", "470", "592", "720", "999999", "21474836",
                                    "2147483647", "-2147483648", "-592"}) {
        for (const auto& [position, ratio] : ratios) {
            Page page;
            page.form.PC16.type(width);
            page.preset(position);
            const Shown fromPreset = page.result();
            page.custom(ratio);
            EXPECT_EQ(page.result(), fromPreset) << width << " at " << ratio;
        }
    }
}

TEST(PropCalcPage, StopsChangeNothingAndErrorsAreReported) {
    struct Case {
        const char* name;
        bool presetMode;
        std::function<void(TForm1&)> act;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases{
        {"empty width", true, [](TForm1& f) { f.PC16.type(""); }, {}},
        {"letters as width",
         true,
         [](TForm1& f) { f.PC16.type("abc"); },
         {"'abc' is not a valid integer value."}},
        {"width read before the empty ratio",
         true,
         [](TForm1& f) {
             f.FFac.type("");
             f.PC16.type(" 1.5 ");
         },
         {"'1.5' is not a valid integer value."}},
        {"empty ratio", true, [](TForm1& f) { f.FFac.type(""); }, {}},
        {"zero ratio", true, [](TForm1& f) { f.FFac.type("0"); }, {}},
        {"zero ratio with a fraction", false, [](TForm1& f) { f.FFac.type("0.0"); }, {}},
        {"ratio too small to hold", false, [](TForm1& f) { f.FFac.type("1E-40"); }, {}},
        {"unused bad ratio",
         true,
         [](TForm1& f) { f.FFac.type(" x "); },
         {"' x ' is not a valid floating point value."}},
        {"ratio too large to hold",
         true,
         [](TForm1& f) { f.FFac.type("2E38"); },
         {"Floating point overflow."}},
        {"height too large to hold",
         false,
         [](TForm1& f) { f.FFac.type("1E-35"); },
         {"Floating point overflow."}},
        {"no preset selected",
         true,
         [](TForm1& f) {
             f.AspectRatioChoice.setPosition(-1);
             f.PC16.type("721");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.form.PC16.type("720");
        page.form.FFac.type("125");
        page.preset(1);
        if (!c.presetMode) page.form.FFac.click();
        const Shown before = page.result();
        ASSERT_EQ(before, (c.presetMode ? Shown{"540", red, "544"} : Shown{"576", black, "576"}));

        c.act(page.form);
        EXPECT_EQ(page.result(), before);
        EXPECT_EQ(page.shown, c.shown);
    }
}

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

TEST(PropCalcPage, ReachingForTheCustomRatioSwitchesModeOnce) {
    Page page;
    page.form.FFac.type("133");
    page.preset(0);
    page.form.PC16.type("720");

    RunLog log(page.form);
    page.form.FFac.click();
    page.form.FFac.click();
    page.form.AspectRadioB2.click();
    EXPECT_EQ(log.runs, (Runs{{"541", false}}));

    page.form.AspectRadioB1.click();
    EXPECT_EQ(log.runs, (Runs{{"541", false}, {"576", true}}));
}

TEST(PropCalcPage, AnArrowOfTheCustomRatioRecomputesInTheOldModeFirst) {
    Page page;
    page.form.FFac.type("125");
    page.preset(0);
    page.form.PC16.type("720");

    RunLog log(page.form);
    page.form.UpDown6.up();
    EXPECT_EQ(page.form.FFac.text(), "130");
    EXPECT_EQ(log.runs, (Runs{{"576", true}, {"553", false}}));
    EXPECT_EQ(page.form.NearValue.caption(), "560");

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
    page.form.AspectRatioChoice.dropDown();
    page.form.AspectRatioChoice.pick(6);
    EXPECT_EQ(log.runs, (Runs{{"576", true}, {"360", true}, {"360", true}}));
}

}  // namespace
