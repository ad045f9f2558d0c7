// The shell's handlers around the settings file: the save, the restore at the first timer tick and
// the language change.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "app/form.h"
#include "app/member_name.h"
#include "calc/numbers.h"
#include "lang/captions.h"

namespace tolvane {
namespace {

// A control whose caption follows the language, by its member: a member that is no control with
// a caption does not compile.
struct CaptionedControl {
    Captioned& (*of)(TForm1& form);
    std::string_view name;
};

template <auto member>
constexpr CaptionedControl captioned{[](TForm1& form) -> Captioned& { return form.*member; },
                                     memberName<member>()};

// The control of each row of the caption table, in its order.
constexpr std::array captionedControls{
    captioned<&TForm1::Label1>,    captioned<&TForm1::Label2>,    captioned<&TForm1::Label3>,
    captioned<&TForm1::Label14>,   captioned<&TForm1::Label20>,   captioned<&TForm1::Label21>,
    captioned<&TForm1::Label4>,    captioned<&TForm1::Label5>,    captioned<&TForm1::Label6>,
    captioned<&TForm1::Label7>,    captioned<&TForm1::Label8>,    captioned<&TForm1::Label11>,
    captioned<&TForm1::Label12>,   captioned<&TForm1::Label16>,   captioned<&TForm1::Label17>,
    captioned<&TForm1::FrameF>,    captioned<&TForm1::Label15>,   captioned<&TForm1::ExitProg>,
    captioned<&TForm1::TabSheet1>, captioned<&TForm1::TabSheet2>, captioned<&TForm1::TabSheet3>,
    captioned<&TForm1::TabSheet4>, captioned<&TForm1::TabSheet5>, captioned<&TForm1::TabSheet6>,
};

// The first row of the caption table, counted from 0, that names another control than the one
// paired with it; -1 when they all agree. The compiler's note on the failed assertion shows it.
constexpr std::ptrdiff_t firstUnpairedCaption() {
    const auto row = std::ranges::mismatch(captionedControls, lang::CaptionTable, {},
                                           &CaptionedControl::name, &lang::CaptionRow::control)
                         .in2;
    return row == lang::CaptionTable.end() ? -1 : row - lang::CaptionTable.begin();
}
static_assert(captionedControls.size() == lang::CaptionTable.size(),
              "every row of the caption table has its control, and no more");
constexpr std::ptrdiff_t unpairedCaptionAt = firstUnpairedCaption();
static_assert(unpairedCaptionAt == -1,
              "a row of the caption table names another control than the one paired with it");

}  // namespace

void TForm1::SaveClick(Control*) {
    // Every edit is parsed before the file is touched, so a text that is no integer ends the save
    // with the file as it was.
    const std::int32_t length = calc::parseInteger(LeInput.text());
    const std::int32_t customSize = calc::parseInteger(DiInput.text());
    const std::int32_t length2 = calc::parseInteger(LeInput2.text());
    const std::int32_t videoRate2 = calc::parseInteger(DiInput2.text());
    const std::int32_t customRatio = calc::parseInteger(FFac.text());
    const std::int32_t frameWidth = calc::parseInteger(PC16.text());

    settings::SettingsRecord record;
    record[settings::Language] = LangBox.position();
    record[settings::Length] = length;
    record[settings::Audio1] = SoundBox.position();
    record[settings::Audio2] = SoundBox1.position();
    record[settings::Media] = HDDSpaceG.position();
    record[settings::CustomSize] = customSize;
    record[settings::Audio3] = SoundBox11.position();
    record[settings::MediaChoice] = VideoRadioB1.checked() ? 1 : 0;
    record[settings::Length2] = length2;
    record[settings::Audio21] = SoundBox2.position();
    record[settings::Audio22] = SoundBox21.position();
    record[settings::Audio23] = SoundBox22.position();
    record[settings::VideoRate2] = videoRate2;
    record[settings::AspectRatio] = AspectRatioChoice.position();
    record[settings::CustomRatio] = customRatio;
    record[settings::FrameWidth] = frameWidth;
    settingsFile_.save(record);
}

// Runs once: the timer is stopped first, whatever happens next. A failed load, or an error of the
// media radio button's click, ends the restore where it stands.
void TForm1::Timer1Timer(Control*) {
    Timer1.setEnabled(false);
    // Until the last loaded value is in place, whichever way the restore ends.
    restoring_ = true;
    try {
        restore(settingsFile_.load());
    } catch (...) {
        restoring_ = false;
        throw;
    }
    restoring_ = false;
    recomputeStalePages();
}

// Each edit's change runs its page's calculator at once, so the order of these steps decides with
// which inputs each calculator runs; the pages are brought in line afterwards.
void TForm1::restore(const settings::SettingsRecord& record) {
    LangBox.setPosition(record[settings::Language]);
    Tabs.setActivePage(TabSheet1);

    snapshot_.keep(record, settings::Length, settings::Audio3);
    if (record[settings::MediaChoice] == 1)
        VideoRadioB1.select();
    else
        VideoRadioB2.select();
    SoundBox.setPosition(snapshotPosition(settings::Audio1));
    SoundBox1.setPosition(snapshotPosition(settings::Audio2));
    SoundBox11.setPosition(snapshotPosition(settings::Audio3));
    HDDSpaceG.setPosition(snapshotPosition(settings::Media));
    LeInput.setText(snapshot_[settings::Length]);
    DiInput.setText(snapshot_[settings::CustomSize]);

    Tabs.setActivePage(TabSheet2);
    snapshot_.keep(record, settings::Length2, settings::VideoRate2);
    LeInput2.setText(snapshot_[settings::Length2]);
    SoundBox2.setPosition(snapshotPosition(settings::Audio21));
    SoundBox21.setPosition(snapshotPosition(settings::Audio22));
    SoundBox22.setPosition(snapshotPosition(settings::Audio23));
    DiInput2.setText(snapshot_[settings::VideoRate2]);

    Tabs.setActivePage(TabSheet3);
    snapshot_.keep(record, settings::AspectRatio, settings::FrameWidth);
    AspectRatioChoice.setPosition(snapshotPosition(settings::AspectRatio));
    FFac.setText(snapshot_[settings::CustomRatio]);
    PC16.setText(snapshot_[settings::FrameWidth]);

    Tabs.setActivePage(TabSheet1);
    applyCaptions(LangBox.position());
}

std::int32_t TForm1::snapshotPosition(settings::Field field) const {
    return calc::parseInteger(snapshot_[field]);
}

void TForm1::LangBoxChange(Control*) {
    // A page the start-up restore never reached (the load failed) has nothing to go back to: its
    // inputs stay as the user has them.
    const bool videoRate = snapshot_.holds(settings::Length);
    const bool diskSpace = snapshot_.holds(settings::Length2);
    if (videoRate) {
        LeInput.setText(snapshot_[settings::Length]);
        SoundBox.setPosition(snapshotPosition(settings::Audio1));
        SoundBox1.setPosition(snapshotPosition(settings::Audio2));
        SoundBox11.setPosition(snapshotPosition(settings::Audio3));
        HDDSpaceG.setPosition(snapshotPosition(settings::Media));
        DiInput.setText(snapshot_[settings::CustomSize]);
        VideoRadioB1.select();
    }
    if (diskSpace) {
        LeInput2.setText(snapshot_[settings::Length2]);
        SoundBox2.setPosition(snapshotPosition(settings::Audio21));
        SoundBox21.setPosition(snapshotPosition(settings::Audio22));
        SoundBox22.setPosition(snapshotPosition(settings::Audio23));
        DiInput2.setText(snapshot_[settings::VideoRate2]);
    }
    // The proportions page keeps what the user set, so its result stands.
    recomputeStalePages(videoRate, diskSpace, false);
    applyCaptions(LangBox.position());
    SaveClick(nullptr);
}

void TForm1::applyCaptions(std::int32_t languagePosition) {
    const auto language = lang::languageAt(languagePosition);
    if (!language) return;
    for (std::size_t row = 0; row < lang::CaptionTable.size(); ++row)
        captionedControls[row].of(*this).setCaption(lang::CaptionTable[row].text(*language));
}

// Lists set by the program raise nothing, so a result computed while some of its page's inputs
// were still being put in place would otherwise stay on show. A run that failed with the inputs the
// page still has is not repeated, so its error is shown once.
void TForm1::recomputeStalePages() { recomputeStalePages(true, true, true); }

void TForm1::recomputeStalePages(bool videoRate, bool diskSpace, bool frame) {
    if (videoRate && lastVideoRateRun_ != videoRateInput())
        host_.guard([this] { Rate1Click(nullptr); });
    if (diskSpace && lastDiskSpaceRun_ != diskSpaceInput())
        host_.guard([this] { Rate2Click(nullptr); });
    if (frame && lastFrameRun_ != frameInput()) host_.guard([this] { PC16Change(nullptr); });
}

}  // namespace tolvane
