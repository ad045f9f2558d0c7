#pragma once

// Where every widget of the window goes and how it looks, as data. The view walks these tables
// once per page; nothing here knows Qt. Places are pixels relative to the parent's client area:
// the window, a tab page, or GroupBox1 for the controls of the Prop.Calc. page.
//
// The tables refer to the form's controls by the members of TForm1 that hold them, so that the
// compiler checks every reference: a misspelt control does not compile, nor one of another kind
// where a kind is asked for (a label as a spoken label, a page as a keyboard stop's page). What
// holds between the rows of the tables is asserted below them, also when compiling.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

#include "app/controls.h"
#include "app/form.h"
#include "app/member_name.h"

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

namespace detail {
using LaidOutMember =
    std::variant<PageControl TForm1::*, Label TForm1::*, Image TForm1::*, Edit TForm1::*,
                 UpDown TForm1::*, ComboBox TForm1::*, RadioButton TForm1::*, Button TForm1::*,
                 Decoration TForm1::*, Memo TForm1::*>;
template <class T, class Members = LaidOutMember>
inline constexpr bool laidOut = false;
template <class T, class... Members>
inline constexpr bool laidOut<T, std::variant<Members...>> =
    std::disjunction_v<std::is_same<T TForm1::*, Members>...>;
}  // namespace detail

// A control the window lays out, as the member of the form that holds it: `&TForm1::LeInput` is an
// Edit, and the type says so to every table and to the view. The tab pages come with the page
// control and are no rows of their own; the timer shows nothing.
class ControlMember {
public:
    template <class T>
        requires detail::laidOut<T>
    constexpr ControlMember(T TForm1::* member)
        : member_(std::in_place_type<T TForm1::*>, member) {}

    template <class T>
    constexpr bool is() const {
        return std::holds_alternative<T TForm1::*>(member_);
    }
    // Calls f with the control of the form as its own class.
    template <class Form, class F>
        requires std::same_as<std::remove_const_t<Form>, TForm1>
    decltype(auto) visit(Form& form, F&& f) const {
        return std::visit([&form, &f](auto member) -> decltype(auto) { return f(form.*member); },
                          member_);
    }
    Control& of(TForm1& form) const {
        return visit(form, [](Control& control) -> Control& { return control; });
    }
    const Control& of(const TForm1& form) const {
        return visit(form, [](const Control& control) -> const Control& { return control; });
    }
    // The control when it is of class T, else nullptr.
    template <class T>
    T* as(TForm1& form) const {
        const auto* member = std::get_if<T TForm1::*>(&member_);
        return member ? &(form.**member) : nullptr;
    }

    friend constexpr bool operator==(const ControlMember&, const ControlMember&) = default;

private:
    detail::LaidOutMember member_;
};

// The window's own client area: the parent of the page control and of the strip below the pages.
struct WindowArea {
    friend constexpr bool operator==(WindowArea, WindowArea) = default;
};

// Where a widget sits: on the window, on a tab page, or in a group box laid out before it.
using Parent = std::variant<WindowArea, TabSheet TForm1::*, Decoration TForm1::*>;

// Made by the helpers below, which take the control as a template argument and its name from the
// member, so that the name is the member's own spelling.
struct ControlLayout {
    ControlMember control;
    std::string_view name;  // the control's name, and its widget's
    Parent parent;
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

template <auto member>
constexpr ControlLayout row(Parent parent, Kind kind, Box box) {
    return {.control = member,
            .name = memberName<member>(),
            .parent = parent,
            .kind = kind,
            .box = box};
}

template <PageControl TForm1::* member>
constexpr ControlLayout pageControl(Parent parent, Box box) {
    return row<member>(parent, Kind::PageControl, box);
}
template <Label TForm1::* member>
constexpr ControlLayout label(Parent parent, Box box, Align align = Align::Left,
                              TextStyle text = windowFont) {
    ControlLayout layout = row<member>(parent, Kind::Label, box);
    layout.text = text;
    layout.align = align;
    return layout;
}
template <Image TForm1::* member>
constexpr ControlLayout picture(Parent parent, Box box, Picture picture) {
    ControlLayout layout = row<member>(parent, Kind::Picture, box);
    layout.picture = picture;
    return layout;
}
template <Edit TForm1::* member>
constexpr ControlLayout edit(Parent parent, Box box) {
    return row<member>(parent, Kind::Edit, box);
}
template <Edit TForm1::* member>
constexpr ControlLayout flatEdit(Parent parent, Box box, Fill fill, TextStyle text = windowFont,
                                 Color color = colors::windowText) {
    ControlLayout layout = row<member>(parent, Kind::FlatEdit, box);
    layout.fill = fill;
    layout.text = text;
    layout.color = color;
    return layout;
}
template <UpDown TForm1::* member>
constexpr ControlLayout upDown(Parent parent, Box box) {
    return row<member>(parent, Kind::UpDown, box);
}
template <ComboBox TForm1::* member>
constexpr ControlLayout comboBox(Parent parent, Box box) {
    return row<member>(parent, Kind::ComboBox, box);
}
template <RadioButton TForm1::* member>
constexpr ControlLayout radioButton(Parent parent, Box box) {
    return row<member>(parent, Kind::RadioButton, box);
}
template <Button TForm1::* member>
constexpr ControlLayout button(Parent parent, Box box) {
    return row<member>(parent, Kind::Button, box);
}
template <Button TForm1::* member>
constexpr ControlLayout key(Box box, TextStyle text) {
    ControlLayout layout = row<member>(&TForm1::TabSheet5, Kind::Button, box);
    layout.text = text;
    layout.color = blue;
    return layout;
}
template <Decoration TForm1::* member>
constexpr ControlLayout bevel(Parent parent, Box box, BevelShape shape) {
    ControlLayout layout = row<member>(parent, Kind::Bevel, box);
    layout.bevel = shape;
    return layout;
}
template <Decoration TForm1::* member>
constexpr ControlLayout groupBox(Parent parent, Box box) {
    return row<member>(parent, Kind::GroupBox, box);
}
// A memo that fills its page.
template <Memo TForm1::* member>
constexpr ControlLayout memo(Parent parent, Fill fill) {
    ControlLayout layout = row<member>(parent, Kind::Memo, {});
    layout.fill = fill;
    layout.fillsPage = true;
    return layout;
}
template <Memo TForm1::* member>
constexpr ControlLayout note(Parent parent, Box box, Fill fill) {
    ControlLayout layout = row<member>(parent, Kind::Note, box);
    layout.fill = fill;
    return layout;
}
template <Label TForm1::* member>
constexpr ControlLayout autoLabel(Parent parent, int left, int top, TextStyle text) {
    ControlLayout layout = row<member>(parent, Kind::Label, {left, top, 0, 0});
    layout.text = text;
    layout.autoSize = true;
    return layout;
}
// A web or mail address of the About page.
template <Label TForm1::* member>
constexpr ControlLayout link(int top) {
    ControlLayout layout =
        label<member>(&TForm1::TabSheet4, {136, top, 161, 16}, Align::Center, link13);
    layout.link = true;
    return layout;
}
template <Label TForm1::* member>
constexpr ControlLayout result(Parent parent, Box box, Fill fill = Fill::None) {
    ControlLayout layout = label<member>(parent, box, Align::Center, bold13);
    layout.fill = fill;
    layout.computed = true;
    return layout;
}
// The same row, with a hand pointer and read as a link.
constexpr ControlLayout asLink(ControlLayout layout) {
    layout.link = true;
    return layout;
}
}  // namespace detail

// In creation order, which is also the stacking order: a later control lies above an earlier one.
// A parent comes before its children.
inline constexpr auto controlLayouts = [] {
    using namespace detail;
    using F = TForm1;
    constexpr Parent window = WindowArea{};
    constexpr Parent video = &F::TabSheet1, disk = &F::TabSheet2, proportions = &F::TabSheet3,
                     calc = &F::TabSheet5, help = &F::TabSheet6, about = &F::TabSheet4,
                     group = &F::GroupBox1;
    return std::array{
        // The window: the pages and the strip below them.
        pageControl<&F::Tabs>(window, {0, 0, 337, 249}),
        label<&F::Label9>(window, {0, 256, 305, 17}, Align::Center),
        label<&F::Label10>(window, {0, 272, 305, 17}, Align::Center),
        label<&F::StaticText3>(window, {0, 300, 81, 17}, Align::Center),
        comboBox<&F::LangBox>(window, {88, 297, 106, 21}),
        button<&F::ExitProg>(window, {232, 297, 107, 21}),
        asLink(picture<&F::Image9>(window, {0, 322, 339, 68}, Picture::Banner)),

        // VideoRate.
        picture<&F::Image1>(video, {8, 0, 26, 26}, Picture::Length),
        label<&F::Label1>(video, {40, 5, 204, 17}),
        edit<&F::LeInput>(video, {248, 0, 41, 21}),
        upDown<&F::UpDown1>(video, {289, 0, 15, 21}),
        picture<&F::Image2>(video, {8, 46, 26, 26}, Picture::Sound),
        label<&F::Label2>(video, {40, 44, 104, 13}),
        comboBox<&F::SoundBox>(video, {144, 40, 161, 21}),
        label<&F::Label3>(video, {40, 68, 104, 13}),
        comboBox<&F::SoundBox1>(video, {144, 64, 161, 21}),
        label<&F::Label14>(video, {40, 92, 104, 13}),
        comboBox<&F::SoundBox11>(video, {144, 88, 161, 21}),
        picture<&F::Image3>(video, {8, 134, 26, 26}, Picture::Disk),
        label<&F::Label15>(video, {40, 127, 105, 13}),
        label<&F::Label19>(video, {248, 128, 57, 16}),
        radioButton<&F::VideoRadioB1>(video, {96, 147, 17, 17}),
        comboBox<&F::HDDSpaceG>(video, {112, 144, 101, 21}),
        radioButton<&F::VideoRadioB2>(video, {232, 147, 17, 17}),
        edit<&F::DiInput>(video, {248, 144, 41, 21}),
        upDown<&F::UpDown2>(video, {289, 144, 15, 21}),
        picture<&F::Image4>(video, {8, 192, 26, 26}, Picture::Bitrate),
        autoLabel<&F::Label4>(video, 40, 196, size13),
        bevel<&F::Bevel1>(video, {192, 193, 113, 25}, BevelShape::SunkenBox),
        result<&F::Output>(video, {196, 197, 105, 19}),

        // DiskSpace.
        picture<&F::Image5>(disk, {8, 0, 26, 26}, Picture::Length),
        label<&F::Label5>(disk, {40, 5, 204, 17}),
        edit<&F::LeInput2>(disk, {248, 0, 41, 21}),
        upDown<&F::UpDown3>(disk, {289, 0, 15, 21}),
        picture<&F::Image6>(disk, {8, 46, 26, 26}, Picture::Sound),
        label<&F::Label6>(disk, {40, 44, 104, 13}),
        comboBox<&F::SoundBox2>(disk, {144, 40, 161, 21}),
        label<&F::Label20>(disk, {40, 68, 104, 13}),
        comboBox<&F::SoundBox21>(disk, {144, 64, 161, 21}),
        label<&F::Label21>(disk, {40, 92, 104, 13}),
        comboBox<&F::SoundBox22>(disk, {144, 88, 161, 21}),
        picture<&F::Image7>(disk, {8, 142, 26, 26}, Picture::Bitrate),
        label<&F::Label7>(disk, {40, 148, 189, 13}),
        edit<&F::DiInput2>(disk, {248, 144, 41, 21}),
        upDown<&F::UpDown4>(disk, {289, 144, 15, 21}),
        picture<&F::Image8>(disk, {8, 192, 26, 26}, Picture::Disk),
        autoLabel<&F::Label8>(disk, 40, 196, size13),
        bevel<&F::Bevel2>(disk, {192, 193, 113, 25}, BevelShape::SunkenBox),
        result<&F::Output2>(disk, {196, 197, 105, 18}),

        // Prop.Calc.: everything sits in the group box.
        groupBox<&F::GroupBox1>(proportions, {8, 0, 313, 217}),
        label<&F::FrameF>(group, {8, 16, 137, 18}),
        label<&F::Label17>(group, {168, 16, 105, 16}),
        radioButton<&F::AspectRadioB1>(group, {12, 44, 17, 17}),
        comboBox<&F::AspectRatioChoice>(group, {28, 40, 105, 21}),
        radioButton<&F::AspectRadioB2>(group, {168, 44, 17, 17}),
        edit<&F::FFac>(group, {184, 40, 33, 21}),
        upDown<&F::UpDown6>(group, {217, 40, 15, 21}),
        flatEdit<&F::Edit1>(group, {232, 42, 41, 19}, Fill::ParentColor),
        label<&F::Label11>(group, {16, 80, 161, 17}),
        edit<&F::PC16>(group, {184, 76, 41, 21}),
        upDown<&F::UpDown5>(group, {225, 76, 15, 21}),
        label<&F::Label12>(group, {16, 110, 153, 17}),
        result<&F::PC9>(group, {184, 110, 41, 18}, Fill::ButtonHighlight),
        label<&F::Label16>(group, {16, 136, 153, 17}),
        result<&F::NearValue>(group, {184, 134, 41, 18}, Fill::Lime),
        picture<&F::Image11>(group, {16, 158, 100, 50}, Picture::Frame),
        note<&F::PropCalcNote>(group, {128, 160, 177, 49}, Fill::ButtonFace),

        // Calc!: the decoration first, so that the keys lie above it.
        bevel<&F::Bevel3>(calc, {32, 16, 265, 185}, BevelShape::RaisedFrame),
        bevel<&F::Bevel4>(calc, {296, 24, 9, 17}, BevelShape::RaisedTopLine),
        bevel<&F::Bevel7>(calc, {296, 24, 9, 184}, BevelShape::RaisedRightLine),
        bevel<&F::Bevel5>(calc, {40, 200, 33, 9}, BevelShape::RaisedLeftLine),
        bevel<&F::Bevel6>(calc, {40, 200, 265, 9}, BevelShape::RaisedBottomLine),
        label<&F::Label13>(calc, {280, 0, 42, 13}, Align::Right),
        flatEdit<&F::CalcOut>(calc, {48, 32, 129, 25}, Fill::None, bold13, colors::navy),
        key<&F::ResetCalc>({192, 32, 89, 25}, bold13),
        key<&F::Button7>({48, 64, 25, 25}, bold13),
        key<&F::Button8>({80, 64, 25, 25}, bold13),
        key<&F::Button9>({112, 64, 25, 25}, bold13),
        key<&F::Button12>({152, 64, 25, 25}, bold16),
        key<&F::Multi16>({192, 64, 41, 25}, bold13),
        key<&F::Multi32>({240, 64, 41, 25}, bold13),
        key<&F::Button4>({48, 96, 25, 25}, bold13),
        key<&F::Button5>({80, 96, 25, 25}, bold13),
        key<&F::Button6>({112, 96, 25, 25}, bold13),
        key<&F::Multi>({152, 96, 25, 25}, bold16),
        key<&F::Delen16>({192, 96, 41, 25}, bold13),
        key<&F::Delen32>({240, 96, 41, 25}, bold13),
        key<&F::Button1>({48, 128, 25, 25}, bold13),
        key<&F::Button2>({80, 128, 25, 25}, bold13),
        key<&F::Button3>({112, 128, 25, 25}, bold13),
        key<&F::Raznost>({152, 128, 25, 25}, bold16),
        key<&F::Itogo>({192, 128, 89, 57}, bold32),
        key<&F::Button10>({48, 160, 89, 25}, bold13),
        key<&F::Summa>({152, 160, 25, 25}, bold16),

        // Help!
        memo<&F::Memo1>(help, Fill::ScrollBar),

        // About.
        autoLabel<&F::StaticText1>(about, 16, 0, bold19),
        picture<&F::Image12>(about, {0, 28, 129, 193}, Picture::About),
        label<&F::Label23>(about, {136, 32, 161, 16}, Align::Center, size13),
        autoLabel<&F::Label18>(about, 184, 48, size13),
        label<&F::Label24>(about, {136, 64, 161, 16}, Align::Center, size13),
        link<&F::Label26>(96),
        link<&F::Label22>(112),
        link<&F::Label25>(128),
        link<&F::Label28>(144),
        label<&F::Label29>(about, {136, 176, 161, 13}, Align::Center),
        label<&F::Label30>(about, {136, 192, 161, 13}, Align::Center),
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
inline constexpr std::array<ControlMember, 2> windowKeyboardOrder{&TForm1::LangBox,
                                                                  &TForm1::ExitProg};

struct KeyboardStop {
    TabSheet TForm1::* page;
    ControlMember control;
};

inline constexpr auto pageKeyboardOrder = [] {
    using F = TForm1;
    constexpr auto video = &F::TabSheet1, disk = &F::TabSheet2, proportions = &F::TabSheet3,
                   calc = &F::TabSheet5, help = &F::TabSheet6, about = &F::TabSheet4;
    const KeyboardStop stops[] = {
        {video, &F::LeInput},
        {video, &F::SoundBox},
        {video, &F::SoundBox1},
        {video, &F::HDDSpaceG},
        {video, &F::DiInput},
        {video, &F::VideoRadioB1},
        {video, &F::VideoRadioB2},
        {video, &F::SoundBox11},
        {disk, &F::LeInput2},
        {disk, &F::SoundBox2},
        {disk, &F::DiInput2},
        {disk, &F::SoundBox21},
        {disk, &F::SoundBox22},
        {proportions, &F::FFac},
        {proportions, &F::PC16},
        {proportions, &F::AspectRatioChoice},
        {proportions, &F::AspectRadioB1},
        {proportions, &F::AspectRadioB2},
        {calc, &F::Button1},
        {calc, &F::Button2},
        {calc, &F::Button3},
        {calc, &F::Button4},
        {calc, &F::Button5},
        {calc, &F::Button6},
        {calc, &F::Button7},
        {calc, &F::Button8},
        {calc, &F::Button9},
        {calc, &F::Button10},
        {calc, &F::Itogo},
        {calc, &F::Button12},
        {calc, &F::Multi},
        {calc, &F::Raznost},
        {calc, &F::Summa},
        {calc, &F::Multi16},
        {calc, &F::Delen16},
        {calc, &F::Multi32},
        {calc, &F::Delen32},
        {calc, &F::ResetCalc},
        {help, &F::Memo1},
        {about, &F::Label26},
        {about, &F::Label22},
        {about, &F::Label25},
        {about, &F::Label28},
    };
    return std::to_array(stops);
}();

// What an assistive technology calls each input and result: the spoken form of the caption of
// the label that describes it on screen, so that the names follow the interface language. An
// up-down's arrows are read as part of their edit, which carries the name.
enum class Naming : std::uint8_t { Name, Description };

struct SpokenLabel {
    ControlMember control;
    Naming naming;
    Label TForm1::* label;
};

inline constexpr auto spokenLabels = [] {
    using F = TForm1;
    const SpokenLabel labels[] = {
        {&F::LangBox, Naming::Name, &F::StaticText3},
        {&F::LeInput, Naming::Name, &F::Label1},
        {&F::SoundBox, Naming::Name, &F::Label2},
        {&F::SoundBox1, Naming::Name, &F::Label3},
        {&F::SoundBox11, Naming::Name, &F::Label14},
        {&F::HDDSpaceG, Naming::Name, &F::Label15},
        {&F::Output, Naming::Description, &F::Label4},
        {&F::LeInput2, Naming::Name, &F::Label5},
        {&F::SoundBox2, Naming::Name, &F::Label6},
        {&F::SoundBox21, Naming::Name, &F::Label20},
        {&F::SoundBox22, Naming::Name, &F::Label21},
        {&F::DiInput2, Naming::Name, &F::Label7},
        {&F::Output2, Naming::Description, &F::Label8},
        {&F::AspectRatioChoice, Naming::Name, &F::FrameF},
        {&F::PC16, Naming::Name, &F::Label11},
        {&F::PC9, Naming::Description, &F::Label12},
        {&F::NearValue, Naming::Description, &F::Label16},
        // The banner opens the address that the first web link shows.
        {&F::Image9, Naming::Description, &F::Label26},
    };
    return std::to_array(labels);
}();

// Words said in the interface language: UTF-8, and an empty English text where the drawn English
// is what is said.
struct SpokenWords {
    std::string_view russian;
    std::string_view english;
};

// Captions a reader would read letter by letter, or with a sign it spells out: what they say in
// full words. The label reads so, and so does every name taken from it. A caption not listed is
// said as drawn, without its closing colon. The drawn captions stay as they are.
struct SpokenCaption {
    Label TForm1::* label;
    SpokenWords words;
};

inline constexpr auto spokenCaptions = [] {
    using F = TForm1;
    const SpokenCaption captions[] = {
        // Below the pages, the same "Language :" in both languages.
        {&F::StaticText3, {"Язык", "Language"}},
        {&F::Label1, {"Введите длину фильма в минутах", ""}},
        {&F::Label5, {"Введите длину фильма в минутах", ""}},
        {&F::Label2, {"Введите поток аудио", ""}},
        {&F::Label6, {"Введите поток аудио", ""}},
        {&F::Label3, {"Введите поток аудио 2", ""}},
        {&F::Label20, {"Введите поток аудио 2", ""}},
        {&F::Label14, {"Введите поток аудио 3", ""}},
        {&F::Label21, {"Введите поток аудио 3", ""}},
        // The window's first caption has a smiley in it, which a reader spells out.
        {&F::Label4, {"Установите битрейт DivX", "Set Video DivX Bitrate"}},
        {&F::Label7,
         {"Введите битрейт DivX в килобитах в секунду",
          "Input DivX bitrate in kilobits per second"}},
        {&F::Label8, {"Необходимое место на диске", "Need hard disk space"}},
        {&F::Label15, {"Место в мегабайтах", "Input space in megabytes"}},
        {&F::Label12, {"Необходимая высота кадра", ""}},
        {&F::Label16, {"Ближайшая правильная высота", ""}},
        {&F::FrameF, {"Размер кадра, ширина к высоте", "Aspect ratios, width to height"}},
    };
    return std::to_array(captions);
}();

// The pages as a reader names them, where their tabs are abbreviated.
struct SpokenPageName {
    TabSheet TForm1::* page;
    SpokenWords words;
};

inline constexpr auto spokenPageNames = [] {
    using F = TForm1;
    const SpokenPageName names[] = {
        {&F::TabSheet1, {"", "Video rate"}},
        {&F::TabSheet2, {"Место на диске", "Disk space"}},
        {&F::TabSheet3, {"Калькулятор пропорций", "Proportions calculator"}},
        {&F::TabSheet5, {"Калькулятор", "Calculator"}},
    };
    return std::to_array(names);
}();

// Names for what no label on screen describes (the help text, the keypad's display, the
// pictures), for the radio buttons, which say what they choose, and for the custom values they
// choose. They are spoken only, never shown, and follow the language picked in LangBox.
struct SpokenText {
    ControlMember control;
    Naming naming;
    std::string_view russian;  // UTF-8
    std::string_view english;
};

inline constexpr auto spokenTexts = [] {
    using F = TForm1;
    const SpokenText texts[] = {
        {&F::Memo1, Naming::Name, "Справка", "Help"},
        // Where a reader of the help learns of the key that says a result again.
        {&F::Memo1, Naming::Description, "Клавиша F2 на любой странице повторяет её результат",
         "F2 on any page says its result again"},
        {&F::VideoRadioB1, Naming::Name, "Место из списка", "Space from the list"},
        {&F::VideoRadioB2, Naming::Name, "Своё место в мегабайтах", "Custom space in megabytes"},
        {&F::DiInput, Naming::Name, "Своё место в мегабайтах", "Custom space in megabytes"},
        {&F::AspectRadioB1, Naming::Name, "Размер кадра из списка", "Aspect ratio from the list"},
        {&F::AspectRadioB2, Naming::Name, "Свой размер кадра", "Custom aspect ratio"},
        {&F::FFac, Naming::Name, "Свой размер кадра, к 100", "Custom aspect ratio, to 100"},
        {&F::CalcOut, Naming::Name, "Результат", "Result"},
        {&F::Image9, Naming::Name, "Логотип Tolvane", "Tolvane logo"},
        {&F::Image1, Naming::Name, "Длина фильма", "Video length"},
        {&F::Image1, Naming::Description, "Часы над киноплёнкой", "A clock over a film strip"},
        {&F::Image2, Naming::Name, "Звук", "Sound"},
        {&F::Image2, Naming::Description, "Громкоговоритель со звуковыми волнами",
         "A loudspeaker with sound waves"},
        {&F::Image3, Naming::Name, "Место на диске", "Disk space"},
        {&F::Image3, Naming::Description, "Диск над дисководом", "A disc over a drive"},
        {&F::Image4, Naming::Name, "Битрейт", "Bitrate"},
        {&F::Image4, Naming::Description, "Вопросительный знак над красно-чёрной полосой",
         "A question mark over a red and black stripe"},
        {&F::Image5, Naming::Name, "Длина фильма", "Video length"},
        {&F::Image5, Naming::Description, "Часы над киноплёнкой", "A clock over a film strip"},
        {&F::Image6, Naming::Name, "Звук", "Sound"},
        {&F::Image6, Naming::Description, "Громкоговоритель со звуковыми волнами",
         "A loudspeaker with sound waves"},
        {&F::Image7, Naming::Name, "Битрейт", "Bitrate"},
        {&F::Image7, Naming::Description, "Вопросительный знак над красно-чёрной полосой",
         "A question mark over a red and black stripe"},
        {&F::Image8, Naming::Name, "Место на диске", "Disk space"},
        {&F::Image8, Naming::Description, "Диск над дисководом", "A disc over a drive"},
        {&F::Image11, Naming::Name, "Схема кадра", "Frame diagram"},
        {&F::Image11, Naming::Description, "Кадр с шириной W и высотой H",
         "A frame with its width W and its height H"},
        {&F::Image12, Naming::Name, "Tolvane", "Tolvane"},
        {&F::Image12, Naming::Description, "Киноплёнка, сходящая с катушки, за диском",
         "A film reel unwinding behind a disc"},
    };
    return std::to_array(texts);
}();

// The hint of the second and third audio lists, said once a second or third stream is chosen,
// where it helps; a reader would otherwise say it at every visit of the list. The English is the
// hint as the list's tooltip shows it.
inline constexpr SpokenWords addedStreamHint{"Второй поток добавьте программой AVIMux", ""};

// What the result key says on a page without results, after the page's name.
inline constexpr SpokenWords noResultOnPage{"на этой странице нет результата",
                                            "this page has no result"};

// What a screen reader says shortly after the results of the page on screen change, or after a
// key of the page is pressed: each result in this order with what describes it (the label
// linked to it, or its spoken name), and for a result painted red the words that say so, in the
// language picked in LangBox. Said without moving the focus, once the typing pauses.
struct SpokenResult {
    TabSheet TForm1::* page;
    ControlMember control;
    std::string_view redRussian = {};  // UTF-8
    std::string_view redEnglish = {};
};

inline constexpr auto spokenResults = [] {
    using F = TForm1;
    const SpokenResult results[] = {
        {&F::TabSheet1, &F::Output},
        {&F::TabSheet2, &F::Output2},
        {&F::TabSheet3, &F::PC9, "не делится на 16", "not a multiple of 16"},
        {&F::TabSheet3, &F::NearValue},
        {&F::TabSheet5, &F::CalcOut},
    };
    return std::to_array(results);
}();

// How long the typing must pause before the results are said: long enough to pass between the
// keys of a number typed digit by digit, short enough to follow the last key at once.
inline constexpr int spokenResultsDelayMs = 500;

// --- What holds between the rows of the tables ---
//
// Each rule is a function over a table that gives the place of the first entry breaking it,
// counted from 0, or noFault. layout.cpp asserts that the tables keep them all, once for the whole
// program rather than in every file that includes this one; when one does not, the compiler's note
// on the failed assertion shows that place.

inline constexpr std::ptrdiff_t noFault = -1;

// The row of a control, nullptr when it has none.
constexpr const ControlLayout* rowOf(std::span<const ControlLayout> rows,
                                     const ControlMember& control) {
    const auto found = std::ranges::find(rows, control, &ControlLayout::control);
    return found == rows.end() ? nullptr : &*found;
}

// The tab page a row's widget shows on, through its group box; nullptr for the window's own.
constexpr TabSheet TForm1::* pageOf(std::span<const ControlLayout> rows, const ControlLayout& row) {
    if (const auto* page = std::get_if<TabSheet TForm1::*>(&row.parent)) return *page;
    if (const auto* group = std::get_if<Decoration TForm1::*>(&row.parent)) {
        const ControlLayout* box = rowOf(rows, *group);
        return box ? pageOf(rows, *box) : nullptr;
    }
    return nullptr;
}
constexpr TabSheet TForm1::* pageOf(const ControlLayout& row) {
    return pageOf(controlLayouts, row);
}

// A widget of the window's own strip, below the pages.
constexpr bool onWindow(const ControlLayout& row) {
    return std::holds_alternative<WindowArea>(row.parent);
}

// The model class that the view builds each kind of widget for.
constexpr bool fitsItsControl(const ControlLayout& row) {
    switch (row.kind) {
        case Kind::PageControl:
            return row.control.is<PageControl>();
        case Kind::Label:
            return row.control.is<Label>();
        case Kind::Picture:
            return row.control.is<Image>();
        case Kind::Edit:
        case Kind::FlatEdit:
            return row.control.is<Edit>();
        case Kind::UpDown:
            return row.control.is<UpDown>();
        case Kind::ComboBox:
            return row.control.is<ComboBox>();
        case Kind::RadioButton:
            return row.control.is<RadioButton>();
        case Kind::Button:
            return row.control.is<Button>();
        case Kind::Bevel:
        case Kind::GroupBox:
            return row.control.is<Decoration>();
        case Kind::Memo:
        case Kind::Note:
            return row.control.is<Memo>();
    }
    return false;
}

// Inputs, keys and the help text; of the labels, only links.
constexpr bool takesKeyboard(const ControlLayout& row) {
    return row.kind == Kind::Edit || row.kind == Kind::ComboBox || row.kind == Kind::RadioButton ||
           row.kind == Kind::Button || row.kind == Kind::Memo ||
           (row.kind == Kind::Label && row.link);
}

namespace detail {
template <class T, class Breaks>
constexpr std::ptrdiff_t firstBreaking(std::span<const T> entries, Breaks breaks) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (breaks(entries[i], entries.first(i))) return static_cast<std::ptrdiff_t>(i);
    return noFault;
}
}  // namespace detail

// A row whose kind is not its control's class (a designated row that skipped the helpers).
constexpr std::ptrdiff_t rowOfAnotherKind(std::span<const ControlLayout> rows) {
    return detail::firstBreaking(
        rows, [](const ControlLayout& row, auto) { return !fitsItsControl(row); });
}

// A control with a row before this one.
constexpr std::ptrdiff_t secondRow(std::span<const ControlLayout> rows) {
    return detail::firstBreaking(rows, [](const ControlLayout& row, auto before) {
        return rowOf(before, row.control) != nullptr;
    });
}

// A row in a decoration that is no group box laid out before it: its parent's widget must exist
// by the time its own is built. Pages and the window are always there.
constexpr std::ptrdiff_t rowBeforeItsGroupBox(std::span<const ControlLayout> rows) {
    return detail::firstBreaking(rows, [](const ControlLayout& row, auto before) {
        const auto* group = std::get_if<Decoration TForm1::*>(&row.parent);
        if (!group) return false;
        const ControlLayout* box = rowOf(before, *group);
        return !box || box->kind != Kind::GroupBox;
    });
}

// A stop of the window's order that is no keyboard control of the window's own strip.
constexpr std::ptrdiff_t windowStopElsewhere(std::span<const ControlLayout> rows,
                                             std::span<const ControlMember> stops) {
    return detail::firstBreaking(stops, [rows](const ControlMember& stop, auto) {
        const ControlLayout* row = rowOf(rows, stop);
        return !row || !onWindow(*row) || !takesKeyboard(*row);
    });
}

// A stop of a page's order that is no keyboard control of that page, or a control that is a stop
// already.
constexpr std::ptrdiff_t stopOffItsPage(std::span<const ControlLayout> rows,
                                        std::span<const KeyboardStop> stops) {
    return detail::firstBreaking(stops, [rows](const KeyboardStop& stop, auto before) {
        const ControlLayout* row = rowOf(rows, stop.control);
        const bool twice =
            std::ranges::find(before, stop.control, &KeyboardStop::control) != before.end();
        return twice || !row || pageOf(rows, *row) != stop.page || !takesKeyboard(*row);
    });
}

// A spoken label for a control the window does not show.
constexpr std::ptrdiff_t spokenLabelOfNoRow(std::span<const ControlLayout> rows,
                                            std::span<const SpokenLabel> labels) {
    return detail::firstBreaking(labels, [rows](const SpokenLabel& spoken, auto) {
        return rowOf(rows, spoken.control) == nullptr;
    });
}

// A spoken text for a control the window does not show, or a second text of the same kind for
// one control.
constexpr std::ptrdiff_t spokenTextOfNoRow(std::span<const ControlLayout> rows,
                                           std::span<const SpokenText> texts) {
    return detail::firstBreaking(texts, [rows](const SpokenText& spoken, auto before) {
        const bool twice = std::ranges::any_of(before, [&spoken](const SpokenText& earlier) {
            return earlier.control == spoken.control && earlier.naming == spoken.naming;
        });
        return twice || rowOf(rows, spoken.control) == nullptr;
    });
}

// A result that is no label or display of the page it is said for.
constexpr std::ptrdiff_t resultOffItsPage(std::span<const ControlLayout> rows,
                                          std::span<const SpokenResult> results) {
    return detail::firstBreaking(results, [rows](const SpokenResult& result, auto) {
        const ControlLayout* row = rowOf(rows, result.control);
        return !row || pageOf(rows, *row) != result.page ||
               !(row->kind == Kind::Label || row->kind == Kind::FlatEdit);
    });
}
}  // namespace tolvane::view
