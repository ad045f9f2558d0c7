// Picking a language: the captions, the VideoRate and DiskSpace inputs put back to what the start
// loaded, and the save that follows.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "settings_fixture.h"

namespace {

using namespace tolvane;
using namespace tolvane::fixtures;
namespace fields = tolvane::settings;

// The captions that follow the language, written out here apart from the program's own table, so
// that a wrong or missing text in it fails: both languages, and the text the window is created
// with where it is not the English one.
struct Captions {
    const char* control;
    const char* russian;
    const char* english;
    const char* creation = nullptr;  // the English text unless given
};

const Captions languageTable[] = {
    {"Label1", "Введите длину фильма (мин):", "Input Length Video (minutes):"},
    {"Label2", "Введ. поток Аудио:", "Input Sound Rate:"},
    {"Label3", "Введ. поток Аудио 2:", "Input Sound Rate 2:"},
    {"Label14", "Введ. поток Аудио 3:", "Input Sound Rate 3:"},
    {"Label20", "Введ. поток Аудио 2:", "Input Sound Rate 2:"},
    {"Label21", "Введ. поток Аудио 3:", "Input Sound Rate 3:"},
    {"Label4", "Устан. DivX битрейт:", "Set Video DivX Bitrate :", "Set Video DivX ;-) Bitrate :"},
    {"Label5", "Введите длину фильма (мин):", "Input Length Video (minutes):"},
    {"Label6", "Введ. поток Аудио:", "Input Sound Rate :", "Input Sound Rate:"},
    {"Label7", "Введите DivX Битрейт (Kbit/s):", "Input DivX Bitrate (Kbit/s) :"},
    {"Label8", "Необход. Диск. Место:", "Need HDD Space :"},
    {"Label11", "Введите ширину кадра:", "Input width frame:"},
    {"Label12", "Необход. высота кадра:", "Set height frame:"},
    {"Label16", "Ближ. правильная высота:", "Nearest right height:"},
    {"Label17", "Другой:", "Custom:", "Custom :"},
    {"FrameF", "Размер кадра (ш/в):", "Aspect Ratios (w/h):"},
    {"Label15", "Место (Mb):", "Input Space (Mb):"},
    {"ExitProg", "= Пока! =", "= See You! ="},
    {"TabSheet1", "Битрейт", "VideoRate"},
    {"TabSheet2", "Диск.Место", "DiskSpace"},
    {"TabSheet3", "Проп.Кальк", "Prop.Calc", "Prop.Calc."},
    {"TabSheet4", "Кто?", "About"},
    {"TabSheet5", "Кальк!", "Calc!"},
    {"TabSheet6", "Хэлп", "Help", "Help!"},
};

// Texts that are the same in both languages.
const std::pair<const char*, const char*> fixedTexts[] = {
    {"Label19", "Custom :"},
    {"StaticText3", "Language :"},
    {"Label13", "alpha"},
};

// The caption of every control that has one and does not follow the language.
std::map<std::string, std::string> captionsOutsideTheTable(const TForm1& form) {
    std::map<std::string, std::string> captions;
    for (const Control* control : form.controls()) {
        const auto* captioned = dynamic_cast<const Captioned*>(control);
        const bool inTable =
            std::any_of(std::begin(languageTable), std::end(languageTable),
                        [control](const Captions& row) { return row.control == control->name(); });
        if (captioned && !inTable) captions.emplace(control->name(), captioned->caption());
    }
    return captions;
}

using LanguageTest = FormInWorkingDir;

TEST(LanguageTable, AWindowWithNoLanguageAppliedShowsTheCreationTexts) {
    const TForm1 form([](const std::string&) {});
    for (const Captions& row : languageTable)
        EXPECT_EQ(captionOf(form, row.control), row.creation ? row.creation : row.english)
            << row.control;
}

TEST_F(LanguageTest, EachPickRewritesTheTableCaptionsAndNoOthers) {
    start();
    const std::map<std::string, std::string> others = captionsOutsideTheTable(form);
    for (const Captions& row : languageTable)
        EXPECT_EQ(captionOf(form, row.control), row.russian) << row.control;

    form.LangBox.pick(1);
    for (const Captions& row : languageTable)
        EXPECT_EQ(captionOf(form, row.control), row.english) << row.control;
    for (const auto& [control, text] : fixedTexts) EXPECT_EQ(captionOf(form, control), text);
    EXPECT_EQ(captionsOutsideTheTable(form), others);

    form.LangBox.pick(0);
    for (const Captions& row : languageTable)
        EXPECT_EQ(captionOf(form, row.control), row.russian) << row.control;
    EXPECT_EQ(captionsOutsideTheTable(form), others);
    EXPECT_TRUE(shown.empty());
}

TEST_F(LanguageTest, RightAfterAFirstStartOnlyTheLanguageChanges) {
    start();
    form.LangBox.pick(1);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(form.LeInput.text(), "90");
    EXPECT_EQ(form.SoundBox.position(), 1);
    EXPECT_EQ(form.Output.caption(), "474 Kbit/s");
    EXPECT_EQ(form.Output2.caption(), "1124 Mbyte");
    EXPECT_EQ(WorkingDir::read(), recordBytes(fieldsWith({{fields::Language, 1}})));
    EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
}

// The VideoRate and DiskSpace inputs go back to the start-up values and the media list is chosen
// again; every result label then shows the result for those inputs.
TEST_F(LanguageTest, TheInputsGoBackAndTheResultsFollowThem) {
    startWith(fieldsWith({{fields::CustomSize, 700}}));
    form.LeInput.type("120");
    form.SoundBox.pick(0);
    form.VideoRadioB2.click();
    form.DiInput.type("900");
    form.LeInput2.type("30");
    form.SoundBox2.pick(21);
    form.DiInput2.type("1000");
    ASSERT_NE(form.Output.caption(), "474 Kbit/s");
    ASSERT_NE(form.Output2.caption(), "1124 Mbyte");

    form.LangBox.pick(1);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(form.LeInput.text(), "90");
    EXPECT_EQ(form.SoundBox.position(), 1);
    EXPECT_EQ(form.DiInput.text(), "700");
    EXPECT_TRUE(form.VideoRadioB1.checked());
    EXPECT_EQ(form.Output.caption(), "474 Kbit/s");
    EXPECT_EQ(form.LeInput2.text(), "90");
    EXPECT_EQ(form.SoundBox2.position(), 7);
    EXPECT_EQ(form.DiInput2.text(), "650");
    EXPECT_EQ(form.Output2.caption(), "1124 Mbyte");
}

// With only lists changed, no edit's text changes when the inputs go back, yet the results must
// not keep showing the user's choice.
TEST_F(LanguageTest, ListsPutBackAreRecomputedToo) {
    start();
    form.SoundBox.pick(0);    // 448 instead of 384 kbit/s
    form.SoundBox2.pick(21);  // no audio instead of 160 kbit/s
    ASSERT_EQ(form.Output.caption(), "410 Kbit/s");
    ASSERT_EQ(form.Output2.caption(), "1019 Mbyte");
    form.LangBox.pick(1);
    EXPECT_EQ(form.Output.caption(), "474 Kbit/s");
    EXPECT_EQ(form.Output2.caption(), "1124 Mbyte");
}

TEST_F(LanguageTest, TheProportionsPageKeepsWhatTheUserSetAndIsSavedSo) {
    start();
    form.AspectRatioChoice.pick(6);
    form.FFac.type("130");
    form.PC16.type("720");
    const std::string height = form.PC9.caption();
    form.LangBox.pick(1);
    EXPECT_EQ(form.FFac.text(), "130");
    EXPECT_EQ(form.PC16.text(), "720");
    EXPECT_EQ(form.AspectRatioChoice.position(), 6);
    EXPECT_EQ(form.PC9.caption(), height);
    EXPECT_EQ(WorkingDir::read(), recordBytes(fieldsWith({{fields::Language, 1},
                                                          {fields::AspectRatio, 6},
                                                          {fields::CustomRatio, 130},
                                                          {fields::FrameWidth, 720}})));
}

TEST_F(LanguageTest, AStartUpPositionOutsideItsListIsSavedAsMinusOne) {
    startWith(fieldsWith({{fields::Audio1, 30}, {fields::MediaChoice, 0}}));
    form.LangBox.pick(1);
    EXPECT_EQ(WorkingDir::read(),
              recordBytes(fieldsWith(
                  {{fields::Language, 1}, {fields::Audio1, -1}, {fields::MediaChoice, 1}})));
}

// After a failed start-up load there is nothing to go back to: the inputs stay as they are, and
// the pick still applies the captions and saves.
TEST_F(LanguageTest, WithoutAStartUpRecordThePickKeepsTheInputs) {
    Bytes damaged = defaultFileBytes;
    damaged.resize(10);
    WorkingDir::write(damaged);
    start();
    ASSERT_EQ(shown, std::vector<std::string>{"Read beyond end of file."});
    form.LeInput.type("5");
    form.SoundBox.pick(3);
    form.DiInput2.type("20");
    shown.clear();

    form.LangBox.pick(1);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(form.LeInput.text(), "5");
    EXPECT_EQ(form.SoundBox.position(), 3);
    EXPECT_EQ(form.DiInput2.text(), "20");
    EXPECT_EQ(form.Label4.caption(), "Set Video DivX Bitrate :");
    EXPECT_EQ(WorkingDir::read(),
              recordBytes({1, 5, 3, -1, -1, 650, -1, 1, 1, -1, -1, -1, 20, -1, 10, 32}));
}

// The save is the last step: when it fails, the captions are already in place.
TEST_F(LanguageTest, AFailedSaveComesAfterTheCaptions) {
    struct Case {
        const char* name;
        bool readOnly;
        const char* message;
    };
    for (const Case c : {Case{"NoIntegerInFFac", false, "'abc' is not a valid integer value."},
                         Case{"ReadOnlyFile", true, "File access denied."}}) {
        SCOPED_TRACE(c.name);
        WorkingDir dir;
        std::vector<std::string> errors;
        std::string label4WhenShown;
        TForm1* watched = nullptr;
        TForm1 form([&](const std::string& text) {
            errors.push_back(text);
            if (watched) label4WhenShown = watched->Label4.caption();
        });
        form.Timer1.tick();
        if (c.readOnly)
            std::filesystem::permissions("Tolvane.ini", std::filesystem::perms::owner_read);
        else
            form.FFac.type("abc");
        errors.clear();
        watched = &form;

        form.LangBox.pick(1);
        EXPECT_EQ(errors, std::vector<std::string>{c.message});
        EXPECT_EQ(label4WhenShown, "Set Video DivX Bitrate :");
        EXPECT_EQ(form.TabSheet6.caption(), "Help");
        EXPECT_EQ(WorkingDir::read(), defaultFileBytes);
    }
}

}  // namespace
