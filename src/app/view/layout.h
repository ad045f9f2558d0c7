#pragma once

// Where every widget of the window goes and how it looks, as data. The view walks these tables
// once per page; nothing here knows Qt. Places are pixels relative to the parent's client area:
// the window, a tab page, or GroupBox1 for the controls of the Prop.Calc. page.

#include <array>
#include <cstdint>
#include <string_view>

#include "app/controls.h"

namespace tolvane::view {

enum class Kind : std::uint8_t {
    PageControl,
    Label,
    Picture,
    Edit,
    FlatEdit,  // read-only, takes no focus
    UpDown,
    ComboBox,
    RadioButton,
    Button,
    Bevel,
    GroupBox,
    Memo,  // the help text: fills its page, scrolls, can be selected and copied
    Note,  // a borderless read-only memo that takes no focus
};

enum class Align : std::uint8_t { Left, Center, Right };

// Background. ParentColor on a flat edit also drops its frame, so that it reads as plain text.
enum class Fill : std::uint8_t { None, ParentColor, ButtonHighlight, ButtonFace, ScrollBar, Lime };

enum class BevelShape : std::uint8_t {
    None,
    SunkenBox,
    RaisedFrame,
    RaisedTopLine,
    RaisedBottomLine,
    RaisedLeftLine,
    RaisedRightLine,
};

enum class Picture : std::uint8_t { None, Banner, Length, Sound, Disk, Bitrate, Frame, About };

struct Box {
    int left = 0, top = 0, width = 0, height = 0;
};

struct TextStyle {
    int pixelSize = 11;
    bool bold = false;
    bool underline = false;
    friend constexpr bool operator==(const TextStyle&, const TextStyle&) = default;
};

inline constexpr TextStyle windowFont{};

struct ControlLayout {
    std::string_view name;
    std::string_view parent;  // "Form1", a tab page or "GroupBox1"
    Kind kind = Kind::Label;
    Box box = {};
    TextStyle text = windowFont;
    Align align = Align::Left;
    Fill fill = Fill::None;
    // Text colour of controls whose model has none (keys, the calculator display); labels take
    // theirs from the model, which may change it at run time.
    Color color = colors::windowText;
    BevelShape bevel = BevelShape::None;
    Picture picture = Picture::None;
    bool autoSize = false;   // a label that grows to its text from its left edge
    bool fillsPage = false;  // takes the whole client area of its page
    bool link = false;       // a hand pointer, and read as a link
    bool computed = false;   // a result: its text is written at run time, not one of the captions
};

inline constexpr std::string_view formName = "Form1";

inline constexpr int clientWidth = 339;
inline constexpr int clientHeight = 390;

namespace detail {
inline constexpr TextStyle size13{13};
inline constexpr TextStyle bold13{13, true};
inline constexpr TextStyle bold16{16, true};
inline constexpr TextStyle bold32{32, true};
inline constexpr TextStyle bold19{19, true};
inline constexpr TextStyle link13{13, false, true};
inline constexpr Color blue = colors::blue;

constexpr ControlLayout label(std::string_view name, std::string_view parent, Box box,
                              Align align = Align::Left, TextStyle text = windowFont) {
    return {.name = name,
            .parent = parent,
            .kind = Kind::Label,
            .box = box,
            .text = text,
            .align = align};
}
constexpr ControlLayout picture(std::string_view name, std::string_view parent, Box box,
                                Picture picture) {
    return {.name = name, .parent = parent, .kind = Kind::Picture, .box = box, .picture = picture};
}
constexpr ControlLayout control(std::string_view name, std::string_view parent, Kind kind,
                                Box box) {
    return {.name = name, .parent = parent, .kind = kind, .box = box};
}
constexpr ControlLayout key(std::string_view name, Box box, TextStyle text) {
    return {.name = name,
            .parent = "TabSheet5",
            .kind = Kind::Button,
            .box = box,
            .text = text,
            .color = blue};
}
constexpr ControlLayout bevel(std::string_view name, std::string_view parent, Box box,
                              BevelShape shape) {
    return {.name = name, .parent = parent, .kind = Kind::Bevel, .box = box, .bevel = shape};
}
constexpr ControlLayout autoLabel(std::string_view name, std::string_view parent, int left, int top,
                                  TextStyle text) {
    return {.name = name,
            .parent = parent,
            .kind = Kind::Label,
            .box = {left, top, 0, 0},
            .text = text,
            .autoSize = true};
}
constexpr ControlLayout link(std::string_view name, int top) {
    return {.name = name,
            .parent = "TabSheet4",
            .kind = Kind::Label,
            .box = {136, top, 161, 16},
            .text = link13,
            .align = Align::Center,
            .link = true};
}
constexpr ControlLayout result(std::string_view name, std::string_view parent, Box box,
                               Fill fill = Fill::None) {
    return {.name = name,
            .parent = parent,
            .kind = Kind::Label,
            .box = box,
            .text = bold13,
            .align = Align::Center,
            .fill = fill,
            .computed = true};
}
}  // namespace detail

// In creation order, which is also the stacking order: a later control lies above an earlier one.
// A parent comes before its children.
inline constexpr auto controlLayouts = [] {
    using namespace detail;
    constexpr std::string_view form = formName;
    constexpr std::string_view video = "TabSheet1", disk = "TabSheet2", calc = "TabSheet5",
                               help = "TabSheet6", about = "TabSheet4", group = "GroupBox1";
    return std::array{
        // The window: the pages and the strip below them.
        control("Tabs", form, Kind::PageControl, {0, 0, 337, 249}),
        label("Label9", form, {0, 256, 305, 17}, Align::Center),
        label("Label10", form, {0, 272, 305, 17}, Align::Center),
        label("StaticText3", form, {0, 300, 81, 17}, Align::Center),
        control("LangBox", form, Kind::ComboBox, {88, 297, 106, 21}),
        control("ExitProg", form, Kind::Button, {232, 297, 107, 21}),
        ControlLayout{.name = "Image9",
                      .parent = form,
                      .kind = Kind::Picture,
                      .box = {0, 322, 339, 68},
                      .picture = Picture::Banner,
                      .link = true},

        // VideoRate.
        picture("Image1", video, {8, 0, 26, 26}, Picture::Length),
        label("Label1", video, {40, 5, 204, 17}),
        control("LeInput", video, Kind::Edit, {248, 0, 41, 21}),
        control("UpDown1", video, Kind::UpDown, {289, 0, 15, 21}),
        picture("Image2", video, {8, 46, 26, 26}, Picture::Sound),
        label("Label2", video, {40, 44, 104, 13}),
        control("SoundBox", video, Kind::ComboBox, {144, 40, 161, 21}),
        label("Label3", video, {40, 68, 104, 13}),
        control("SoundBox1", video, Kind::ComboBox, {144, 64, 161, 21}),
        label("Label14", video, {40, 92, 104, 13}),
        control("SoundBox11", video, Kind::ComboBox, {144, 88, 161, 21}),
        picture("Image3", video, {8, 134, 26, 26}, Picture::Disk),
        label("Label15", video, {40, 127, 105, 13}),
        label("Label19", video, {248, 128, 57, 16}),
        control("VideoRadioB1", video, Kind::RadioButton, {96, 147, 17, 17}),
        control("HDDSpaceG", video, Kind::ComboBox, {112, 144, 101, 21}),
        control("VideoRadioB2", video, Kind::RadioButton, {232, 147, 17, 17}),
        control("DiInput", video, Kind::Edit, {248, 144, 41, 21}),
        control("UpDown2", video, Kind::UpDown, {289, 144, 15, 21}),
        picture("Image4", video, {8, 192, 26, 26}, Picture::Bitrate),
        autoLabel("Label4", video, 40, 196, size13),
        bevel("Bevel1", video, {192, 193, 113, 25}, BevelShape::SunkenBox),
        result("Output", video, {196, 197, 105, 19}),

        // DiskSpace.
        picture("Image5", disk, {8, 0, 26, 26}, Picture::Length),
        label("Label5", disk, {40, 5, 204, 17}),
        control("LeInput2", disk, Kind::Edit, {248, 0, 41, 21}),
        control("UpDown3", disk, Kind::UpDown, {289, 0, 15, 21}),
        picture("Image6", disk, {8, 46, 26, 26}, Picture::Sound),
        label("Label6", disk, {40, 44, 104, 13}),
        control("SoundBox2", disk, Kind::ComboBox, {144, 40, 161, 21}),
        label("Label20", disk, {40, 68, 104, 13}),
        control("SoundBox21", disk, Kind::ComboBox, {144, 64, 161, 21}),
        label("Label21", disk, {40, 92, 104, 13}),
        control("SoundBox22", disk, Kind::ComboBox, {144, 88, 161, 21}),
        picture("Image7", disk, {8, 142, 26, 26}, Picture::Bitrate),
        label("Label7", disk, {40, 148, 189, 13}),
        control("DiInput2", disk, Kind::Edit, {248, 144, 41, 21}),
        control("UpDown4", disk, Kind::UpDown, {289, 144, 15, 21}),
        picture("Image8", disk, {8, 192, 26, 26}, Picture::Disk),
        autoLabel("Label8", disk, 40, 196, size13),
        bevel("Bevel2", disk, {192, 193, 113, 25}, BevelShape::SunkenBox),
        result("Output2", disk, {196, 197, 105, 18}),

        // Prop.Calc.: everything sits in the group box.
        control("GroupBox1", "TabSheet3", Kind::GroupBox, {8, 0, 313, 217}),
        label("FrameF", group, {8, 16, 137, 18}),
        label("Label17", group, {168, 16, 105, 16}),
        control("AspectRadioB1", group, Kind::RadioButton, {12, 44, 17, 17}),
        control("AspectRatioChoice", group, Kind::ComboBox, {28, 40, 105, 21}),
        control("AspectRadioB2", group, Kind::RadioButton, {168, 44, 17, 17}),
        control("FFac", group, Kind::Edit, {184, 40, 33, 21}),
        control("UpDown6", group, Kind::UpDown, {217, 40, 15, 21}),
        ControlLayout{.name = "Edit1",
                      .parent = group,
                      .kind = Kind::FlatEdit,
                      .box = {232, 42, 41, 19},
                      .fill = Fill::ParentColor},
        label("Label11", group, {16, 80, 161, 17}),
        control("PC16", group, Kind::Edit, {184, 76, 41, 21}),
        control("UpDown5", group, Kind::UpDown, {225, 76, 15, 21}),
        label("Label12", group, {16, 110, 153, 17}),
        result("PC9", group, {184, 110, 41, 18}, Fill::ButtonHighlight),
        label("Label16", group, {16, 136, 153, 17}),
        result("NearValue", group, {184, 134, 41, 18}, Fill::Lime),
        picture("Image11", group, {16, 158, 100, 50}, Picture::Frame),
        ControlLayout{.name = "PropCalcNote",
                      .parent = group,
                      .kind = Kind::Note,
                      .box = {128, 160, 177, 49},
                      .fill = Fill::ButtonFace},

        // Calc!: the decoration first, so that the keys lie above it.
        bevel("Bevel3", calc, {32, 16, 265, 185}, BevelShape::RaisedFrame),
        bevel("Bevel4", calc, {296, 24, 9, 17}, BevelShape::RaisedTopLine),
        bevel("Bevel7", calc, {296, 24, 9, 184}, BevelShape::RaisedRightLine),
        bevel("Bevel5", calc, {40, 200, 33, 9}, BevelShape::RaisedLeftLine),
        bevel("Bevel6", calc, {40, 200, 265, 9}, BevelShape::RaisedBottomLine),
        label("Label13", calc, {280, 0, 42, 13}, Align::Right),
        ControlLayout{.name = "CalcOut",
                      .parent = calc,
                      .kind = Kind::FlatEdit,
                      .box = {48, 32, 129, 25},
                      .text = bold13,
                      .color = colors::navy},
        key("ResetCalc", {192, 32, 89, 25}, bold13),
        key("Button7", {48, 64, 25, 25}, bold13),
        key("Button8", {80, 64, 25, 25}, bold13),
        key("Button9", {112, 64, 25, 25}, bold13),
        key("Button12", {152, 64, 25, 25}, bold16),
        key("Multi16", {192, 64, 41, 25}, bold13),
        key("Multi32", {240, 64, 41, 25}, bold13),
        key("Button4", {48, 96, 25, 25}, bold13),
        key("Button5", {80, 96, 25, 25}, bold13),
        key("Button6", {112, 96, 25, 25}, bold13),
        key("Multi", {152, 96, 25, 25}, bold16),
        key("Delen16", {192, 96, 41, 25}, bold13),
        key("Delen32", {240, 96, 41, 25}, bold13),
        key("Button1", {48, 128, 25, 25}, bold13),
        key("Button2", {80, 128, 25, 25}, bold13),
        key("Button3", {112, 128, 25, 25}, bold13),
        key("Raznost", {152, 128, 25, 25}, bold16),
        key("Itogo", {192, 128, 89, 57}, bold32),
        key("Button10", {48, 160, 89, 25}, bold13),
        key("Summa", {152, 160, 25, 25}, bold16),

        // Help!
        ControlLayout{.name = "Memo1",
                      .parent = help,
                      .kind = Kind::Memo,
                      .fill = Fill::ScrollBar,
                      .fillsPage = true},

        // About.
        autoLabel("StaticText1", about, 16, 0, bold19),
        picture("Image12", about, {0, 28, 129, 193}, Picture::About),
        label("Label23", about, {136, 32, 161, 16}, Align::Center, size13),
        autoLabel("Label18", about, 184, 48, size13),
        label("Label24", about, {136, 64, 161, 16}, Align::Center, size13),
        link("Label26", 96),
        link("Label22", 112),
        link("Label25", 128),
        link("Label28", 144),
        label("Label29", about, {136, 176, 161, 13}, Align::Center),
        label("Label30", about, {136, 192, 161, 13}, Align::Center),
    };
}();

struct PictureFile {
    Picture picture;
    std::string_view resource;
};

inline constexpr std::array<PictureFile, 7> pictureFiles{{
    {Picture::Banner, ":/pictures/banner"},
    {Picture::Length, ":/pictures/length"},
    {Picture::Sound, ":/pictures/sound"},
    {Picture::Disk, ":/pictures/disk"},
    {Picture::Bitrate, ":/pictures/bitrate"},
    {Picture::Frame, ":/pictures/frame"},
    {Picture::About, ":/pictures/about"},
}};

inline constexpr std::string_view applicationIcon = ":/pictures/tolvane";
inline constexpr std::string_view desktopFileId = "org.example.Tolvane";

// The keyboard order: the window's own controls, then the tab bar, then the selected page's
// controls in this order. Of a radio pair only the selected button is a stop. The links of the
// About page, the page's only controls, are stops there so that a keyboard opens them too; the
// banner below the pages, a link as well, is not.
inline constexpr std::array<std::string_view, 2> windowKeyboardOrder{"LangBox", "ExitProg"};

struct KeyboardStop {
    std::string_view page;
    std::string_view control;
};

inline constexpr auto pageKeyboardOrder = std::to_array<KeyboardStop>({
    {"TabSheet1", "LeInput"},       {"TabSheet1", "SoundBox"},
    {"TabSheet1", "SoundBox1"},     {"TabSheet1", "HDDSpaceG"},
    {"TabSheet1", "DiInput"},       {"TabSheet1", "VideoRadioB1"},
    {"TabSheet1", "VideoRadioB2"},  {"TabSheet1", "SoundBox11"},
    {"TabSheet2", "LeInput2"},      {"TabSheet2", "SoundBox2"},
    {"TabSheet2", "DiInput2"},      {"TabSheet2", "SoundBox21"},
    {"TabSheet2", "SoundBox22"},    {"TabSheet3", "FFac"},
    {"TabSheet3", "PC16"},          {"TabSheet3", "AspectRatioChoice"},
    {"TabSheet3", "AspectRadioB1"}, {"TabSheet3", "AspectRadioB2"},
    {"TabSheet5", "Button1"},       {"TabSheet5", "Button2"},
    {"TabSheet5", "Button3"},       {"TabSheet5", "Button4"},
    {"TabSheet5", "Button5"},       {"TabSheet5", "Button6"},
    {"TabSheet5", "Button7"},       {"TabSheet5", "Button8"},
    {"TabSheet5", "Button9"},       {"TabSheet5", "Button10"},
    {"TabSheet5", "Itogo"},         {"TabSheet5", "Button12"},
    {"TabSheet5", "Multi"},         {"TabSheet5", "Raznost"},
    {"TabSheet5", "Summa"},         {"TabSheet5", "Multi16"},
    {"TabSheet5", "Delen16"},       {"TabSheet5", "Multi32"},
    {"TabSheet5", "Delen32"},       {"TabSheet5", "ResetCalc"},
    {"TabSheet6", "Memo1"},         {"TabSheet4", "Label26"},
    {"TabSheet4", "Label22"},       {"TabSheet4", "Label25"},
    {"TabSheet4", "Label28"},
});

// What an assistive technology calls each input and result: the captions of the labels that
// describe it on screen, so that the names follow the interface language. An up-down's arrows
// are read as part of their edit, which carries the name.
enum class Naming : std::uint8_t { Name, Description };

struct SpokenLabel {
    std::string_view control;
    Naming naming;
    std::string_view label;
    std::string_view secondLabel = {};
};

inline constexpr auto spokenLabels = std::to_array<SpokenLabel>({
    {"LangBox", Naming::Name, "StaticText3"},
    {"LeInput", Naming::Name, "Label1"},
    {"SoundBox", Naming::Name, "Label2"},
    {"SoundBox1", Naming::Name, "Label3"},
    {"SoundBox11", Naming::Name, "Label14"},
    {"HDDSpaceG", Naming::Name, "Label15"},
    {"VideoRadioB1", Naming::Name, "Label15"},
    {"VideoRadioB2", Naming::Name, "Label15", "Label19"},
    {"DiInput", Naming::Name, "Label15", "Label19"},
    {"Output", Naming::Description, "Label4"},
    {"LeInput2", Naming::Name, "Label5"},
    {"SoundBox2", Naming::Name, "Label6"},
    {"SoundBox21", Naming::Name, "Label20"},
    {"SoundBox22", Naming::Name, "Label21"},
    {"DiInput2", Naming::Name, "Label7"},
    {"Output2", Naming::Description, "Label8"},
    {"AspectRatioChoice", Naming::Name, "FrameF"},
    {"AspectRadioB1", Naming::Name, "FrameF"},
    {"AspectRadioB2", Naming::Name, "FrameF", "Label17"},
    {"FFac", Naming::Name, "FrameF", "Label17"},
    {"PC16", Naming::Name, "Label11"},
    {"PC9", Naming::Description, "Label12"},
    {"NearValue", Naming::Description, "Label16"},
    // The banner opens the address that the first web link shows.
    {"Image9", Naming::Description, "Label26"},
});

// Names for what no label on screen describes: the help text, the keypad's display and the
// pictures. They are spoken only, never shown, and follow the language picked in LangBox.
struct SpokenText {
    std::string_view control;
    Naming naming;
    std::string_view russian;  // UTF-8
    std::string_view english;
};

inline constexpr auto spokenTexts = std::to_array<SpokenText>({
    {"Memo1", Naming::Name, "Справка", "Help"},
    {"CalcOut", Naming::Name, "Результат", "Result"},
    {"Image9", Naming::Name, "Логотип Tolvane", "Tolvane logo"},
    {"Image1", Naming::Name, "Длина фильма", "Video length"},
    {"Image1", Naming::Description, "Часы над киноплёнкой", "A clock over a film strip"},
    {"Image2", Naming::Name, "Звук", "Sound"},
    {"Image2", Naming::Description, "Громкоговоритель со звуковыми волнами",
     "A loudspeaker with sound waves"},
    {"Image3", Naming::Name, "Место на диске", "Disk space"},
    {"Image3", Naming::Description, "Диск над дисководом", "A disc over a drive"},
    {"Image4", Naming::Name, "Битрейт", "Bitrate"},
    {"Image4", Naming::Description, "Вопросительный знак над красно-чёрной полосой",
     "A question mark over a red and black stripe"},
    {"Image5", Naming::Name, "Длина фильма", "Video length"},
    {"Image5", Naming::Description, "Часы над киноплёнкой", "A clock over a film strip"},
    {"Image6", Naming::Name, "Звук", "Sound"},
    {"Image6", Naming::Description, "Громкоговоритель со звуковыми волнами",
     "A loudspeaker with sound waves"},
    {"Image7", Naming::Name, "Битрейт", "Bitrate"},
    {"Image7", Naming::Description, "Вопросительный знак над красно-чёрной полосой",
     "A question mark over a red and black stripe"},
    {"Image8", Naming::Name, "Место на диске", "Disk space"},
    {"Image8", Naming::Description, "Диск над дисководом", "A disc over a drive"},
    {"Image11", Naming::Name, "Схема кадра", "Frame diagram"},
    {"Image11", Naming::Description, "Кадр с шириной W и высотой H",
     "A frame with its width W and its height H"},
    {"Image12", Naming::Name, "Tolvane", "Tolvane"},
    {"Image12", Naming::Description, "Киноплёнка, сходящая с катушки, за диском",
     "A film reel unwinding behind a disc"},
});

// What a screen reader says shortly after the results of the page on screen change, or after a
// key of the page is pressed: each result in this order with what describes it (the label
// linked to it, or its spoken name), and for a result painted red the words that say so, in the
// language picked in LangBox. Said without moving the focus, once the typing pauses.
struct SpokenResult {
    std::string_view page;
    std::string_view control;
    std::string_view redRussian = {};  // UTF-8
    std::string_view redEnglish = {};
};

inline constexpr auto spokenResults = std::to_array<SpokenResult>({
    {"TabSheet1", "Output"},
    {"TabSheet2", "Output2"},
    {"TabSheet3", "PC9", "не делится на 16", "not a multiple of 16"},
    {"TabSheet3", "NearValue"},
    {"TabSheet5", "CalcOut"},
});

// How long the typing must pause before the results are said: long enough to pass between the
// keys of a number typed digit by digit, short enough to follow the last key at once.
inline constexpr int spokenResultsDelayMs = 500;

}  // namespace tolvane::view
