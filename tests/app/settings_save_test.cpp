// The save: what each control contributes to the record, which edit texts it accepts, and the
// destroy path that runs it once at the end.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "settings/file_layer.h"
#include "settings/settings_file.h"
#include "settings_fixture.h"

namespace {

using namespace tolvane;
using namespace tolvane::fixtures;

using SaveTest = FormInWorkingDir;

TEST_F(SaveTest, EachControlGoesToItsOwnField) {
    startWith(fieldsWith({{settings::Language, 1}}));
    form.LeInput.type("100");
    form.SoundBox.pick(2);
    form.SoundBox1.pick(3);
    form.SoundBox11.pick(4);
    form.HDDSpaceG.pick(1);
    form.DiInput.type("700");
    form.VideoRadioB2.click();
    form.LeInput2.type("110");
    form.SoundBox2.pick(5);
    form.SoundBox21.pick(6);
    form.SoundBox22.pick(9);
    form.DiInput2.type("800");
    form.AspectRatioChoice.pick(2);
    form.FFac.type("150");
    form.PC16.type("640");
    form.destroy();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(WorkingDir::read(),
              recordBytes({1, 100, 2, 3, 1, 700, 4, 0, 110, 5, 6, 9, 800, 2, 150, 640}));
    EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
}

// A load that fails leaves the controls as created, the lists without an item.
TEST_F(SaveTest, ListsWithoutAnItemAreSavedAsMinusOne) {
    WorkingDir::write(Bytes(10, 0));
    start();
    ASSERT_EQ(shown, std::vector<std::string>{"Read beyond end of file."});
    form.VideoRadioB2.click();
    form.destroy();
    EXPECT_EQ(WorkingDir::read(),
              recordBytes({-1, 1, -1, -1, -1, 650, -1, 0, 1, -1, -1, -1, 10, -1, 10, 32}));
}

// A window closed before the first tick (a signal as the session ends, say) has loaded nothing:
// whatever file there is stays as it was, and a first start leaves none.
TEST_F(SaveTest, AWindowGoneBeforeTheRestoreLeavesTheSettingsAsTheyWere) {
    const Bytes users = recordBytes(fieldsWith({{settings::Length, 123}}));
    WorkingDir::write(users);
    form.destroy();
    EXPECT_TRUE(form.destroyed());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(WorkingDir::read(), users);

    std::filesystem::remove("Tolvane.ini");
    TForm1 firstStart([this](const std::string& text) { shown.push_back(text); });
    firstStart.destroy();
    EXPECT_EQ(dir.entries(), std::set<std::string>{});
}

// The display can go while an error box of the start-up is shown, and the program then saves from
// inside that box. A restore cut short there has put only some loaded values in place, beside
// creation values: the file stays as it was. The box of a failed load comes after the restore has
// ended, and the controls are saved as they stand, as at any end.
TEST_F(SaveTest, AWindowGoneFromAnErrorBoxOfTheStartSavesOnlyOnceTheRestoreHasEnded) {
    struct Case {
        const char* name;
        Bytes file;
        const char* box;
        std::optional<Bytes> saved;
    };
    const Case cases[] = {
        {"a calculator error while restoring",
         recordBytes(fieldsWith({{settings::Length2, 240}, {settings::VideoRate2, 2147483647}})),
         "Invalid floating point operation.", std::nullopt},
        {"a failed load", Bytes(10, 0), "Read beyond end of file.",
         recordBytes({-1, 1, -1, -1, -1, 650, -1, 1, 1, -1, -1, -1, 10, -1, 10, 32})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingDir::write(c.file);
        std::vector<std::string> boxes;
        TForm1* self = nullptr;
        TForm1 gone([&](const std::string& text) {
            boxes.push_back(text);
            if (boxes.size() == 1) self->destroy();
        });
        self = &gone;
        gone.Timer1.tick();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.front(), c.box);
        EXPECT_TRUE(gone.destroyed());
        EXPECT_EQ(WorkingDir::read(), c.saved.value_or(c.file));
    }
}

// Every edit takes its text by the integer text rule; a text that is not an integer ends the save
// before the file is touched.
TEST(SaveEditTexts, EveryEditAcceptsIntegerTextsOnly) {
    struct Text {
        const char* text;
        std::int32_t value;
        const char* error;  // nullptr when the save succeeds
    };
    const Text texts[] = {
        {" 42 ", 42, nullptr},
        {"\t42\n", 42, nullptr},
        {"$2A", 42, nullptr},
        {"2147483647", 2147483647, nullptr},
        {"-2147483648", -2147483647 - 1, nullptr},
        {"", 0, "'' is not a valid integer value."},
        {"2147483648", 0, "'2147483648' is not a valid integer value."},
        {" 4 2 ", 0, "'4 2' is not a valid integer value."},
    };
    struct EditField {
        Edit TForm1::* edit;
        std::size_t field;
    };
    const EditField edits[] = {
        {&TForm1::LeInput, settings::Length},   {&TForm1::DiInput, settings::CustomSize},
        {&TForm1::LeInput2, settings::Length2}, {&TForm1::DiInput2, settings::VideoRate2},
        {&TForm1::FFac, settings::CustomRatio}, {&TForm1::PC16, settings::FrameWidth},
    };
    for (const EditField& e : edits) {
        for (const Text& t : texts) {
            WorkingDir dir;
            std::vector<std::string> shown;
            TForm1 form([&](const std::string& text) { shown.push_back(text); });
            SCOPED_TRACE(std::string((form.*e.edit).name()) + " '" + t.text + "'");
            WorkingDir::write(defaultFileBytes);
            form.Timer1.tick();
            (form.*e.edit).setText(t.text);
            shown.clear();  // what the page's calculator made of it is not the save's concern

            form.destroy();
            if (t.error) {
                EXPECT_EQ(shown, std::vector<std::string>{t.error});
                EXPECT_EQ(WorkingDir::read(), defaultFileBytes);
            } else {
                std::vector<std::int32_t> expected = defaultFields;
                expected[e.field] = t.value;
                EXPECT_TRUE(shown.empty());
                EXPECT_EQ(WorkingDir::read(), recordBytes(expected));
            }
        }
    }
}

TEST_F(SaveTest, TheEditsAreParsedInTheirOrderAndTheFirstBadOneIsReported) {
    startWith(defaultFields);
    Edit* const inOrder[] = {&form.LeInput,  &form.DiInput, &form.LeInput2,
                             &form.DiInput2, &form.FFac,    &form.PC16};
    const char* const bad[] = {"a", "b", "c", "d", "e", "f"};
    for (std::size_t i = 0; i < 6; ++i) inOrder[i]->setText(bad[i]);
    for (std::size_t i = 0; i < 6; ++i) {
        shown.clear();
        form.host().guard([this] { form.SaveClick(); });
        EXPECT_EQ(shown.back(), std::string("'") + bad[i] + "' is not a valid integer value.");
        inOrder[i]->setText("7");
    }
    EXPECT_EQ(WorkingDir::read(), defaultFileBytes);
    form.SaveClick();
    EXPECT_EQ(WorkingDir::read(), recordBytes({0, 7, 1, 8, 0, 7, 21, 1, 7, 7, 0, 0, 7, 0, 7, 7}));
}

// Counts the saves that reach the file, each the one write of a whole record (to a new file or
// into the file itself), and can make those writes fail.
class CountingFiles : public settings::FileLayer {
public:
    int saves = 0;
    int failWritesWith = 0;

    ssize_t write(int fd, const void* data, std::size_t size) override {
        if (!counted(size)) return -1;
        return FileLayer::write(fd, data, size);
    }
    ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
        if (!counted(size)) return -1;
        return FileLayer::pwrite(fd, data, size, offset);
    }

private:
    bool counted(std::size_t size) {
        if (failWritesWith != 0) {
            errno = failWritesWith;
            return false;
        }
        if (size == settings::RecordSize) ++saves;
        return true;
    }
};

TEST_F(SaveTest, TheWindowSavesOnceWhenItIsDestroyed) {
    const auto files = std::make_shared<CountingFiles>();
    form.setSettingsFile(settings::SettingsFile("Tolvane.ini", files));
    start();
    ASSERT_EQ(files->saves, 1);  // the default file of a first start
    form.LeInput.type("95");
    form.ExitProg.click();
    EXPECT_TRUE(form.closeRequested());
    EXPECT_EQ(files->saves, 1);  // closing asks; the destroy that follows saves

    form.destroy();
    form.destroy();
    EXPECT_TRUE(form.destroyed());
    EXPECT_EQ(files->saves, 2);
    EXPECT_EQ(WorkingDir::read(), recordBytes(fieldsWith({{settings::Length, 95}})));
}

TEST_F(SaveTest, AFailedSaveAtTheEndIsReportedAndTheWindowStillGoes) {
    const auto files = std::make_shared<CountingFiles>();
    form.setSettingsFile(settings::SettingsFile("Tolvane.ini", files));
    start();
    form.LeInput.type("95");

    files->failWritesWith = ENOSPC;
    form.destroy();
    EXPECT_TRUE(form.destroyed());
    EXPECT_EQ(shown, std::vector<std::string>{"Disk full."});
    EXPECT_EQ(WorkingDir::read(), defaultFileBytes);
    EXPECT_EQ(dir.entries(), std::set<std::string>{"Tolvane.ini"});
}

TEST_F(SaveTest, ATextThatIsNoIntegerAtTheEndIsReportedAndNothingIsWritten) {
    start();
    form.FFac.type("abc");
    shown.clear();
    form.destroy();
    EXPECT_TRUE(form.destroyed());
    EXPECT_EQ(shown, std::vector<std::string>{"'abc' is not a valid integer value."});
    EXPECT_EQ(WorkingDir::read(), defaultFileBytes);
}

}  // namespace
