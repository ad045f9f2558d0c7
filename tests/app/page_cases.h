#pragma once

// The cases of the VideoRate, DiskSpace and Prop.Calc. pages: what a user gives each page and what
// the page shows for it, and users that give it the way a person does. The form's tests check the
// pages against them; the terminal commands' tests check that the commands show the same.

#include <array>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/form.h"

namespace tolvane::page_cases {

// Audio list rows by their rate; row 2 of SoundBox2 reads "Dolby Surnd 2.0" and counts 192.
inline constexpr int r448 = 0, r384 = 1, r192Surround = 2, r160 = 7, r128 = 8, none = 21;

// ---- VideoRate

inline constexpr int custom = -1;  // a row that takes its size from DiInput

struct VideoRateCase {
    const char* name;
    std::string length;
    std::array<int, 3> streams;
    int preset;
    std::string customSize;
    std::string caption;
};

inline const std::vector<VideoRateCase> videoRateCases{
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
    {"bitrate beyond 2^31", "1", {none, none, none}, custom, "2147483647", "293203100603 Kbit/s"},
    {"seconds beyond 2^31", "35791395", {none, none, none}, custom, "2147483647", "8191 Kbit/s"},
    {"length of 2^30", "1073741824", {none, none, none}, custom, "2147483647", "273 Kbit/s"},
    {"length of 2^30 with audio",
     "1073741824",
     {r448, none, none},
     custom,
     "2147483647",
     "Its impossible!"},
    {"both negative", "-1073741824", {none, none, none}, custom, "-2147483648", "273 Kbit/s"},
    {"negative custom size", "-1", {none, none, none}, custom, "-650", "88746 Kbit/s"},
    {"lowest length", "-2147483648", {r448, r448, r448}, custom, "2147483647", "Its impossible!"},
};

// Texts typed after the page showed 474 Kbit/s for 90 minutes, 384 and 128 kbit/s on the first
// preset, and the error boxes they show; none of them changes the caption.
struct VideoRateTexts {
    const char* name;
    std::string length, customSize;
    std::vector<std::string> shown;
};

inline const std::vector<VideoRateTexts> videoRateBadTexts{
    {"empty length", "", "650", {}},
    {"empty custom size", "90", "", {}},
    {"blank length", "   ", "650", {"'' is not a valid integer value."}},
    {"lone sign", "-", "650", {"'-' is not a valid integer value."}},
    {"decimal length", " 1.5 ", "650", {"'1.5' is not a valid integer value."}},
    {"letters in the unused custom size", "90", "abc", {"'abc' is not a valid integer value."}},
    {"length beyond 32 bits", "2147483648", "650", {"'2147483648' is not a valid integer value."}},
};

struct VideoRatePage {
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

// ---- DiskSpace

struct DiskSpaceCase {
    const char* name;
    std::string length;
    std::array<int, 3> streams;
    std::string video, caption;
};

inline const std::vector<DiskSpaceCase> diskSpaceCases{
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

// Texts typed after the page showed 1733 Mbyte for 240 minutes at 474 kbit/s with 384 and 128
// kbit/s of audio, and the error boxes they show; none of them changes the caption.
struct DiskSpaceTexts {
    const char* name;
    std::string length, video;
    std::vector<std::string> shown;
};

inline const std::vector<DiskSpaceTexts> diskSpaceBadTexts{
    {"empty length", "", "474", {}},
    {"empty bitrate", "240", "", {}},
    {"blank length", " ", "474", {"'' is not a valid integer value."}},
    {"separator in the bitrate", "240", "1'000", {"'1'000' is not a valid integer value."}},
    {"size of 2^31 MB", "240", "1221679587", {"Invalid floating point operation."}},
    {"size of -2^31 MB and less", "240", "-1221680100", {"Invalid floating point operation."}},
};

struct DiskSpacePage {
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

// ---- Prop.Calc.

inline constexpr bool red = true, black = false;

struct Frame {
    std::string height;
    bool red;
    std::string nearest;
    friend bool operator==(const Frame&, const Frame&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Frame& f) {
        return out << f.height << (f.red ? " red, " : " black, ") << f.nearest;
    }
};

// Width 720 at each preset, in list order.
inline const std::vector<Frame> width720AtPresets{
    {"576", black, "576"}, {"540", red, "544"}, {"480", black, "480"}, {"405", red, "400"},
    {"400", black, "400"}, {"389", red, "384"}, {"360", red, "352"},   {"306", red, "304"},
};

inline const std::vector<std::pair<std::string, Frame>> width720AtCustomRatios{
    {"125", {"576", black, "576"}}, {"133", {"541", red, "544"}},    {"178", {"404", red, "400"}},
    {"235", {"306", red, "304"}},   {"10", {"7200", black, "7200"}}, {"500", {"144", black, "144"}},
};

inline constexpr int customMode = -1;  // a case in custom mode rather than at a preset row

struct FrameCase {
    const char* name;
    int preset;
    std::string ratio, width;
    Frame expected;
};

inline const std::vector<FrameCase> frameCases{
    {"first start", 0, "125", "576", {"460", red, "464"}},
    {"whole height at 1.85", 5, "125", "592", {"320", black, "320"}},
    {"whole height at 2.35", 7, "125", "470", {"200", red, "192"}},
    {"a half stays down", 6, "125", "16", {"8", red, "0"}},
    {"remainder nine goes up", 6, "125", "50", {"25", red, "32"}},
    {"small height", customMode, "500", "32", {"6", red, "0"}},
    {"ratio with a fraction", customMode, "133.33", "720", {"540", red, "544"}},
    {"blanks around both", customMode, " 133.33 ", " 720 ", {"540", red, "544"}},
    {"blanks around the width", 1, "125", " 720 ", {"540", red, "544"}},
    {"negative width", 1, "125", "-720", {"-540", red, "-544"}},
    {"negative whole multiple", 0, "125", "-720", {"-576", black, "-576"}},
    {"negative half", 6, "125", "-16", {"-8", red, "0"}},
    {"negative remainder twelve", 6, "125", "-25", {"-12", red, "-16"}},
    {"negative ratio", customMode, "-133", "720", {"-541", red, "-544"}},
    {"custom width past 21474836", customMode, "100", "21474837", {"21474837", red, "21474832"}},
    {"largest width", customMode, "100", "2147483647", {"2147483647", red, "2147483648"}},
    {"lowest width", customMode, "100", "-2147483648", {"-2147483648", black, "-2147483648"}},
    {"largest width at a preset", 1, "125", "2147483647", {"1610612735", red, "1610612736"}},
};

// Presets with their ratio as a custom value, and widths at which each must agree.
inline const std::vector<std::pair<int, std::string>> presetRatios{
    {0, "125"}, {2, "150"}, {4, "180"}, {5, "185"}, {6, "200"}, {7, "235"}};
inline const std::vector<std::string> agreementWidths{
    "1", "7", "470", "592", "720", "999999", "21474836", "2147483647", "-2147483648", "-592"};

// Texts typed after the page showed width 720 with the custom value 125, at "1.33 : 1 (4:3)" in
// preset mode or in custom mode: the custom value, then the width. The page shows the boxes
// listed and keeps what it showed.
struct FrameTexts {
    const char* name;
    bool presetMode;
    std::string ratio, width;
    std::vector<std::string> shown;
    bool noPreset = false;  // the list has lost its item first
};

inline const std::vector<FrameTexts> frameBadTexts{
    {"empty width", true, "125", "", {}},
    {"letters as width", true, "125", "abc", {"'abc' is not a valid integer value."}},
    {"width read before the empty ratio",
     true,
     "",
     " 1.5 ",
     {"'1.5' is not a valid integer value."}},
    {"empty ratio", true, "", "720", {}},
    {"zero ratio", true, "0", "720", {}},
    {"zero ratio with a fraction", false, "0.0", "720", {}},
    {"ratio too small to hold", false, "1E-40", "720", {}},
    {"unused bad ratio", true, " x ", "720", {"' x ' is not a valid floating point value."}},
    {"ratio too large to hold", true, "2E38", "720", {"Floating point overflow."}},
    {"height too large to hold", false, "1E-35", "720", {"Floating point overflow."}},
    {"no preset selected", true, "125", "721", {}, true},
};

struct PropCalcPage {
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
    // The case's ratio, then its preset or custom mode, then its width.
    void enter(const FrameCase& c) {
        form.FFac.type(c.ratio);
        if (c.preset == customMode) {
            form.FFac.click();
        } else {
            preset(c.preset);
        }
        form.PC16.type(c.width);
    }
    Frame result() const {
        return {form.PC9.caption(), form.PC9.color() == colors::red, form.NearValue.caption()};
    }
};

}  // namespace tolvane::page_cases
