// The first timer tick: the settings come back into the controls, in their order, and every page
// shows the result for what it holds once the restore is done.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings/record.h"
#include "settings_fixture.h"

namespace {

using namespace tolvane;
using namespace tolvane::fixtures;
namespace fields = tolvane::settings;

using RestoreTest = FormInWorkingDir;

// With no file in the working directory, the first tick writes the default file, then fills every
// page and turns the timer off.
TEST_F(RestoreTest, AFirstStartCreatesTheDefaultFileBeforeFillingAnyControl) {
    Bytes fileWhenLangBoxWasSet;
    // The file is read whenever LangBox's view updates, which shows whether the default file
    // existed when the first control was filled.
    form.LangBox.onViewUpdate = [&] { fileWhenLangBoxWasSet = WorkingDir::read(); };
    start();

    EXPECT_EQ(fileWhenLangBoxWasSet, defaultFileBytes);
    EXPECT_EQ(WorkingDir::read(), defaultFileBytes);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(form.Timer1.enabled());
    EXPECT_EQ(&form.Tabs.activePage(), &form.TabSheet1);

    EXPECT_EQ(form.LangBox.position(), 0);
    // Language position 0 gives the Russian captions.
    EXPECT_EQ(form.Label1.caption(), "Введите длину фильма (мин):");
    EXPECT_EQ(form.TabSheet1.caption(), "Битрейт");

    EXPECT_EQ(form.LeInput.text(), "90");
    EXPECT_EQ(form.SoundBox.position(), 1);
    EXPECT_EQ(form.SoundBox1.position(), 8);
    EXPECT_EQ(form.SoundBox11.position(), 21);
    EXPECT_EQ(form.HDDSpaceG.position(), 0);
    EXPECT_EQ(form.DiInput.text(), "650");
    EXPECT_TRUE(form.VideoRadioB1.checked());
    // This is the VideoRate "default settings" case: 90 minutes, rows 1 and 8 (384 and 128
    // kbit/s), preset 0.
    EXPECT_EQ(form.Output.caption(), "474 Kbit/s");

    EXPECT_EQ(form.LeInput2.text(), "90");
    EXPECT_EQ(form.SoundBox2.position(), 7);
    EXPECT_EQ(form.SoundBox21.position(), 0);
    EXPECT_EQ(form.SoundBox22.position(), 0);
    EXPECT_EQ(form.DiInput2.text(), "650");
    // This is the DiskSpace "default settings" case: 90 minutes, rows 7, 0, 0 (160, 448, 448) and
    // 650 kbit/s.
    EXPECT_EQ(form.Output2.caption(), "1124 Mbyte");

    EXPECT_EQ(form.AspectRatioChoice.position(), 0);
    EXPECT_EQ(form.FFac.text(), "125");
    EXPECT_EQ(form.PC16.text(), "576");
    EXPECT_TRUE(form.AspectRadioB1.checked());
    // 576 / 1.25 = 460.8, shown as 460 in red because it is not a whole height, with 464 as the
    // nearest value.
    EXPECT_EQ(form.PC9.caption(), "460");
    EXPECT_EQ(form.PC9.color(), colors::red);
    EXPECT_EQ(form.NearValue.caption(), "464");
}

// Lists set by the program raise nothing, so a page whose only calculator run came before its
// lists were set would show a result for inputs it no longer has; each page is brought in line.
TEST_F(RestoreTest, EveryPageEndsWithTheResultForTheRestoredInputs) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> fields;
        const char* output;
        const char* output2;
        const char* height;
    };
    const Case cases[] = {
        // 1 minute with 384 and 128 kbit/s into a custom 650 MB, not the 88746 of no audio.
        {"CustomSizeAndCreationLength", fieldsWith({{fields::Length, 1}, {fields::MediaChoice, 0}}),
         "88234 Kbit/s", "1124 Mbyte", "460"},
        // 90 minutes at 10 kbit/s with 160, 448 and 448 kbit/s of audio, not the 6 of no audio.
        {"DiskSpaceCreationBitrate", fieldsWith({{fields::VideoRate2, 10}}), "474 Kbit/s",
         "702 Mbyte", "460"},
        // Every edit equal to its creation text: no change event at all, and still results.
        {"AllEditsAsCreated",
         fieldsWith({{fields::Length, 1},
                     {fields::Length2, 1},
                     {fields::VideoRate2, 10},
                     {fields::CustomRatio, 10},
                     {fields::FrameWidth, 32}}),
         "88234 Kbit/s", "7 Mbyte", "25"},
        // A list position outside the list selects nothing and counts no audio.
        {"AudioPositionPastTheList", fieldsWith({{fields::Audio1, 30}}), "858 Kbit/s", "1124 Mbyte",
         "460"},
        {"NegativeAudioPosition", fieldsWith({{fields::Audio1, -5}}), "858 Kbit/s", "1124 Mbyte",
         "460"},
        {"NoMediaItem", fieldsWith({{fields::Media, 9}}), "Its impossible!", "1124 Mbyte", "460"},
    };
    // Each case builds its own directory and form, so its record is in place before that form's
    // first tick.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingDir dir;
        std::vector<std::string> errors;
        TForm1 form([&](const std::string& text) { errors.push_back(text); });
        WorkingDir::write(recordBytes(c.fields));
        form.Timer1.tick();
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(form.Output.caption(), c.output);
        EXPECT_EQ(form.Output2.caption(), c.output2);
        EXPECT_EQ(form.PC9.caption(), c.height);
        // The restored Audio1 is selected only when it lies in the list; here that is the default
        // 1, while 30 and -5 leave the list at -1.
        EXPECT_EQ(form.SoundBox.position(), c.fields[fields::Audio1] == 1 ? 1 : -1);
        // Media 0 selects preset row 0; 9 has no row and leaves -1, so VideoRate has no size and
        // shows "Its impossible!".
        EXPECT_EQ(form.HDDSpaceG.position(), c.fields[fields::Media] == 0 ? 0 : -1);
        // MediaChoice 0 picks the custom-size button VideoRadioB2.
        EXPECT_EQ(form.VideoRadioB2.checked(), c.fields[fields::MediaChoice] != 1);
        // The snapshot keeps the field's value as text even when the list rejected the position,
        // e.g. "30" or "-5".
        EXPECT_EQ(form.startupSnapshot()[fields::Audio1], std::to_string(c.fields[fields::Audio1]));
        EXPECT_EQ(WorkingDir::read(), recordBytes(c.fields));  // a load writes nothing
    }
}

TEST_F(RestoreTest, TheControlsAreFilledInTheirOrder) {
    std::vector<std::string> log;
    // The control is captured by reference and the getter by copy; the getter runs inside the
    // update, so each entry holds the value after the change.
    const auto watch = [&](Control& control, auto value) {
        control.onViewUpdate = [&log, &control, value] {
            log.push_back(std::string(control.name()) + "=" + value());
        };
    };
    const auto text = [](const Edit& edit) { return [&edit] { return edit.text(); }; };
    const auto position = [](const ComboBox& list) {
        return [&list] { return std::to_string(list.position()); };
    };
    const auto caption = [](const Label& label) { return [&label] { return label.caption(); }; };
    for (ComboBox* list :
         {&form.LangBox, &form.SoundBox, &form.SoundBox1, &form.SoundBox11, &form.HDDSpaceG,
          &form.SoundBox2, &form.SoundBox21, &form.SoundBox22, &form.AspectRatioChoice})
        watch(*list, position(*list));
    for (Edit* edit :
         {&form.LeInput, &form.DiInput, &form.LeInput2, &form.DiInput2, &form.FFac, &form.PC16})
        watch(*edit, text(*edit));
    for (RadioButton* radio : {&form.VideoRadioB1, &form.VideoRadioB2})
        watch(*radio, [radio] { return std::to_string(radio->checked()); });
    // The tab control logs the name of its active page, showing which page is open while its
    // controls are filled.
    watch(form.Tabs, [this] { return std::string(form.Tabs.activePage().name()); });
    watch(form.Label4, caption(form.Label4));

    // The log's order is not the record's: 4 is stored after 700, yet SoundBox11=4 comes before
    // DiInput=700, and Label4 takes its language caption only at the very end.
    startWith({1, 100, 2, 3, 1, 700, 4, 0, 110, 5, 6, 9, 800, 2, 150, 640});

    EXPECT_EQ(log, (std::vector<std::string>{
                       "LangBox=1",      "Tabs=TabSheet1",
                       "VideoRadioB1=0", "VideoRadioB2=1",
                       "SoundBox=2",     "SoundBox1=3",
                       "SoundBox11=4",   "HDDSpaceG=1",
                       "LeInput=100",    "DiInput=700",
                       "Tabs=TabSheet2", "LeInput2=110",
                       "SoundBox2=5",    "SoundBox21=6",
                       "SoundBox22=9",   "DiInput2=800",
                       "Tabs=TabSheet3", "AspectRatioChoice=2",
                       "FFac=150",       "PC16=640",
                       "Tabs=TabSheet1", "Label4=Set Video DivX Bitrate :",
                   }));
    EXPECT_TRUE(shown.empty());
}

TEST_F(RestoreTest, TheLanguageOfTheFileIsAppliedAndAnUnknownOneLeavesTheCreationCaptions) {
    struct Case {
        std::int32_t language;
        std::int32_t position;
        const char* label4;
        const char* tab3;
    };
    // Positions 2, 5 and -1 are not languages; LangBox stays at -1 and the captions keep their
    // creation text, with ";-)" and the trailing dot.
    for (const Case c : {Case{0, 0, "Устан. DivX битрейт:", "Проп.Кальк"},
                         Case{1, 1, "Set Video DivX Bitrate :", "Prop.Calc"},
                         Case{2, -1, "Set Video DivX ;-) Bitrate :", "Prop.Calc."},
                         Case{5, -1, "Set Video DivX ;-) Bitrate :", "Prop.Calc."},
                         Case{-1, -1, "Set Video DivX ;-) Bitrate :", "Prop.Calc."}}) {
        SCOPED_TRACE(c.language);
        WorkingDir dir;
        TForm1 form([](const std::string&) {});
        WorkingDir::write(recordBytes(fieldsWith({{fields::Language, c.language}})));
        form.Timer1.tick();
        EXPECT_EQ(form.LangBox.position(), c.position);
        EXPECT_EQ(form.Label4.caption(), c.label4);
        EXPECT_EQ(form.TabSheet3.caption(), c.tab3);
    }
}

// One byte past a record written with language 1 and length 120.
TEST_F(RestoreTest, BytesPastTheRecordAreIgnored) {
    Bytes bytes = recordBytes(fieldsWith({{fields::Language, 1}, {fields::Length, 120}}));
    bytes.push_back(0x55);
    WorkingDir::write(bytes);
    start();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(form.LangBox.position(), 1);
    EXPECT_EQ(form.LeInput.text(), "120");
    // The load leaves an existing file untouched, extra byte included.
    EXPECT_EQ(WorkingDir::read(), bytes);
}

// A failed load ends the restore before anything is set; the save at the end then writes the
// controls as they stand, which replaces a damaged file with a complete record.
TEST_F(RestoreTest, AFailedLoadLeavesTheWindowAsCreated) {
    struct Case {
        const char* name;
        std::size_t fileSize;  // 0: a directory named like the file; 1: a read-only file
        const char* message;
        bool endSaves;
    };
    // 10 and 63 bytes both end inside the record; the read-only and directory cases fail on
    // opening.
    for (const Case c : {Case{"TenBytes", 10, "Read beyond end of file.", true},
                         Case{"SixtyThreeBytes", 63, "Read beyond end of file.", true},
                         Case{"ReadOnly", 1, "File access denied.", false},
                         Case{"Directory", 0, "File access denied.", false}}) {
        SCOPED_TRACE(c.name);
        WorkingDir dir;
        std::vector<std::string> errors;
        TForm1 form([&](const std::string& text) { errors.push_back(text); });
        Bytes bytes = defaultFileBytes;
        // A directory with the file's name makes the open fail with access denied.
        if (c.fileSize == 0) {
            std::filesystem::create_directory("Tolvane.ini");
        } else if (c.fileSize == 1) {
            WorkingDir::write(bytes);
            // The file stays readable, yet the load reports access denied.
            std::filesystem::permissions("Tolvane.ini", std::filesystem::perms::owner_read);
        } else {
            bytes.resize(c.fileSize);
            WorkingDir::write(bytes);
        }

        form.Timer1.tick();
        EXPECT_EQ(errors, std::vector<std::string>{c.message});
        EXPECT_FALSE(form.Timer1.enabled());
        // The restore stops before the first page is chosen, leaving TabSheet6 open and every
        // control at its creation value.
        EXPECT_EQ(&form.Tabs.activePage(), &form.TabSheet6);
        EXPECT_EQ(form.LangBox.position(), -1);
        EXPECT_EQ(form.LeInput.text(), "1");
        EXPECT_EQ(form.SoundBox.position(), -1);
        EXPECT_EQ(form.Output.caption(), "");
        EXPECT_EQ(form.Output2.caption(), "");
        EXPECT_EQ(form.PC9.caption(), "");
        EXPECT_EQ(form.Label4.caption(), "Set Video DivX ;-) Bitrate :");
        EXPECT_TRUE(form.startupSnapshot().empty());

        form.Timer1.tick();  // never again
        EXPECT_EQ(errors.size(), 1u);

        errors.clear();
        // Destroying the form runs the closing save: a truncated file is replaced by the creation
        // values, while the directory and read-only cases fail again with the same message.
        form.destroy();
        if (c.endSaves) {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(WorkingDir::read(),
                      recordBytes({-1, 1, -1, -1, -1, 650, -1, 1, 1, -1, -1, -1, 10, -1, 10, 32}));
        } else {
            EXPECT_EQ(errors, std::vector<std::string>{c.message});
            // Only the read-only file can be read back; it must keep the bytes it had.
            if (c.fileSize == 1) {
                EXPECT_EQ(WorkingDir::read(), bytes);
            }
        }
    }
}

// The media radio button's click is part of the restore: its error ends it there.
TEST_F(RestoreTest, AnErrorOfTheMediaChoiceEndsTheRestore) {
    // Typing "x" shows its conversion error at once; the list is cleared so that only the
    // restore's errors remain.
    form.LeInput.type("x");
    ASSERT_EQ(shown, std::vector<std::string>{"'x' is not a valid integer value."});
    shown.clear();
    // MediaChoice 0 clicks VideoRadioB2, whose handler reads the "x" and fails, so language and
    // tab are set but no list, edit or later page is filled, and Label4 keeps its creation
    // caption.
    startWith(fieldsWith({{fields::Language, 1}, {fields::MediaChoice, 0}}));

    EXPECT_EQ(shown, std::vector<std::string>{"'x' is not a valid integer value."});
    EXPECT_EQ(form.LangBox.position(), 1);
    EXPECT_EQ(&form.Tabs.activePage(), &form.TabSheet1);
    EXPECT_TRUE(form.VideoRadioB2.checked());
    EXPECT_EQ(form.SoundBox.position(), -1);
    EXPECT_EQ(form.LeInput.text(), "x");
    EXPECT_EQ(form.LeInput2.text(), "1");
    EXPECT_EQ(form.Output2.caption(), "");
    EXPECT_EQ(form.Label4.caption(), "Set Video DivX ;-) Bitrate :");
}

// A calculator that fails on a restored text shows its error at once, the restore goes on, and
// the failed run is not repeated when the pages are brought in line.
TEST_F(RestoreTest, ACalculatorErrorIsShownOnceAndTheRestoreGoesOn) {
    // 240 minutes at 2147483647 kbit/s overflows the DiskSpace size, like the 1221679587 bad text,
    // and its error is shown during the restore.
    startWith(fieldsWith({{fields::Length2, 240}, {fields::VideoRate2, 2147483647}}));
    EXPECT_EQ(shown, std::vector<std::string>{"Invalid floating point operation."});
    EXPECT_EQ(form.DiInput2.text(), "2147483647");
    // The Prop.Calc. page and the language captions are still restored after the failed run.
    EXPECT_EQ(form.FFac.text(), "125");
    EXPECT_EQ(form.PC16.text(), "576");
    EXPECT_EQ(form.TabSheet1.caption(), "Битрейт");
}

}  // namespace
