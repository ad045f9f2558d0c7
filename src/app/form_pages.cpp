// The handlers of the VideoRate, DiskSpace and Prop.Calc. pages: read the page's controls, run its
// calculator, write its result labels.

#include "app/form.h"

namespace tolvane {

calc::VideoRateInput TForm1::videoRateInput() const {
    return {LeInput.text(),
            DiInput.text(),
            HDDSpaceG.position(),
            {SoundBox.position(), SoundBox1.position(), SoundBox11.position()},
            VideoRadioB1.checked()};
}

// The input is recorded before the calculation and even when it yields nothing, so the last run
// always matches what the page showed at that moment.
void TForm1::Rate1Click(Control*) {
    const calc::VideoRateInput input = videoRateInput();
    lastVideoRateRun_ = input;
    // An empty result leaves Output's previous caption in place. videoRateMemory_ persists between
    // runs and is handed to every call.
    if (auto caption = calc::videoRate(input, videoRateMemory_, decimalSeparator_))
        Output.setCaption(*caption);
}

// Selecting raises VideoRadioB2's click, which is wired to Rate1Click, so this also recomputes.
void TForm1::DiInputClick(Control*) { VideoRadioB2.select(); }

void TForm1::UpDown2Click(Control*, Arrow) { VideoRadioB2.select(); }

void TForm1::HDDSpaceGDropDown(Control*) { VideoRadioB1.select(); }

calc::DiskSpaceInput TForm1::diskSpaceInput() const {
    return {LeInput2.text(),
            DiInput2.text(),
            {SoundBox2.position(), SoundBox21.position(), SoundBox22.position()}};
}

// Follows the same rules as Rate1Click, with diskSpaceMemory_ and Output2.
void TForm1::Rate2Click(Control*) {
    const calc::DiskSpaceInput input = diskSpaceInput();
    lastDiskSpaceRun_ = input;
    if (auto caption = calc::diskSpace(input, diskSpaceMemory_, decimalSeparator_))
        Output2.setCaption(*caption);
}

calc::FrameInput TForm1::frameInput() const {
    return {PC16.text(), FFac.text(), AspectRatioChoice.position(), AspectRadioB1.checked()};
}

void TForm1::PC16Change(Control*) {
    const calc::FrameInput input = frameInput();
    lastFrameRun_ = input;
    const auto result = calc::frameHeight(input, decimalSeparator_);
    // With no result, the height, its colour and the nearest value all stay as they were.
    if (!result) return;
    PC9.setCaption(result->height);
    // The red flag from the calculation sets the colour that PropCalcNote explains; otherwise the
    // colour returns to black.
    PC9.setColor(result->red ? colors::red : colors::black);
    NearValue.setCaption(result->nearest);
}

// As on VideoRate, each selection raises a radio click that reruns PC16Change.
void TForm1::FFacClick(Control*) { AspectRadioB2.select(); }

void TForm1::UpDown6Click(Control*, Arrow) { AspectRadioB2.select(); }

void TForm1::AspectRatioChoiceClick(Control*) { AspectRadioB1.select(); }

}  // namespace tolvane
