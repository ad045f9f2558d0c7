/*
 * Builds the main window model: the constructor creates every control with its caption, list
 * items, range and colour against the one shared event host, pairs the radio buttons, then wires
 * control events to the handlers defined across the form's source files. The inputs of the
 * VideoRate, DiskSpace and Prop.Calc. pages each feed their page's recompute handler, the Calc!
 * keys feed the pocket calculator, and the About labels and banner feed the link handlers. close()
 * only asks the view to close the window. destroy() follows it and saves the settings at most
 * once, through the host's guard, and skips the save while the start-up restore is unfinished.
 */
#include "app/form.h"

#include <string>
#include <vector>

#include "app/content.h"
#include "calc/tables.h"

namespace tolvane {
namespace {

// Copies each text of a fixed item table into an owned std::string, so the list controls get a
// vector rather than views into the table.
template <std::size_t N>
std::vector<std::string> itemsOf(const std::array<std::string_view, N>& texts) {
    // Uses the vector's iterator-range constructor, which builds one std::string per view in table
    // order.
    return {texts.begin(), texts.end()};
}

// Picks the Standard or Surround item table. Only SoundBox2, the first sound list of DiskSpace,
// gets Surround; every other sound list gets Standard.
std::vector<std::string> audioList(calc::AudioList list) { return itemsOf(calc::audioItems(list)); }

// The audio lists open to their full length, without a scroll bar.
constexpr int allAudioItems = static_cast<int>(calc::AudioRateTable.size());
// Passed to the four second and third sound lists (SoundBox1, SoundBox11, SoundBox21, SoundBox22)
// and to none of the first ones.
constexpr std::string_view secondStreamHint = "Use AVIMux for added second stream";

}  // namespace

// Every control gets its initial value here, before any event is wired, so creating the form runs
// no handler.
TForm1::TForm1(ErrorSink errorSink)
    : host_(std::move(errorSink)),
      TabSheet1(host_, "TabSheet1", "VideoRate"),
      TabSheet2(host_, "TabSheet2", "DiskSpace"),
      TabSheet3(host_, "TabSheet3", "Prop.Calc."),
      TabSheet5(host_, "TabSheet5", "Calc!"),
      TabSheet6(host_, "TabSheet6", "Help!"),
      TabSheet4(host_, "TabSheet4", "About"),
      Tabs(host_, "Tabs", {&TabSheet1, &TabSheet2, &TabSheet3, &TabSheet5, &TabSheet6, &TabSheet4},
           TabSheet6),
      Label9(host_, "Label9", "1 CD (74min) = 650 Mb = 665'600 Kb = 681'574'400 bytes"),
      Label10(host_, "Label10", "2CD (148min)=1300 Mb=1'331'200 Kb=1'363'148'800 bytes"),
      StaticText3(host_, "StaticText3", "Language :"),
      LangBox(host_, "LangBox", {"Русский", "English"}),
      ExitProg(host_, "ExitProg", "= See You! ="),
      Image9(host_, "Image9"),
      Timer1(host_, "Timer1", 10, true),

      Image1(host_, "Image1"),
      Label1(host_, "Label1", "Input Length Video (minutes):"),
      LeInput(host_, "LeInput", "1"),
      UpDown1(host_, "UpDown1", LeInput, 1, 240, 1, 1),
      Image2(host_, "Image2"),
      Label2(host_, "Label2", "Input Sound Rate:"),
      SoundBox(host_, "SoundBox", audioList(calc::AudioList::Standard), allAudioItems),
      Label3(host_, "Label3", "Input Sound Rate 2:"),
      SoundBox1(host_, "SoundBox1", audioList(calc::AudioList::Standard), allAudioItems,
                secondStreamHint),
      Label14(host_, "Label14", "Input Sound Rate 3:"),
      SoundBox11(host_, "SoundBox11", audioList(calc::AudioList::Standard), allAudioItems,
                 secondStreamHint),
      Image3(host_, "Image3"),
      Label15(host_, "Label15", "Input Space (Mb):"),
      Label19(host_, "Label19", "Custom :"),
      VideoRadioB1(host_, "VideoRadioB1", true),
      HDDSpaceG(host_, "HDDSpaceG", itemsOf(calc::mediaItems())),
      VideoRadioB2(host_, "VideoRadioB2", false),
      DiInput(host_, "DiInput", "650"),
      UpDown2(host_, "UpDown2", DiInput, 1, 2000, 10, 650),
      Image4(host_, "Image4"),
      Label4(host_, "Label4", "Set Video DivX ;-) Bitrate :", colors::blue),
      Bevel1(host_, "Bevel1"),
      Output(host_, "Output", "", colors::blue),

      Image5(host_, "Image5"),
      Label5(host_, "Label5", "Input Length Video (minutes):"),
      LeInput2(host_, "LeInput2", "1"),
      UpDown3(host_, "UpDown3", LeInput2, 1, 240, 1, 1),
      Image6(host_, "Image6"),
      Label6(host_, "Label6", "Input Sound Rate:"),
      SoundBox2(host_, "SoundBox2", audioList(calc::AudioList::Surround), allAudioItems),
      Label20(host_, "Label20", "Input Sound Rate 2:"),
      SoundBox21(host_, "SoundBox21", audioList(calc::AudioList::Standard), allAudioItems,
                 secondStreamHint),
      Label21(host_, "Label21", "Input Sound Rate 3:"),
      SoundBox22(host_, "SoundBox22", audioList(calc::AudioList::Standard), allAudioItems,
                 secondStreamHint),
      Image7(host_, "Image7"),
      Label7(host_, "Label7", "Input DivX Bitrate (Kbit/s) :"),
      DiInput2(host_, "DiInput2", "10"),
      UpDown4(host_, "UpDown4", DiInput2, 10, 6000, 10, 10),
      Image8(host_, "Image8"),
      Label8(host_, "Label8", "Need HDD Space :", colors::blue),
      Bevel2(host_, "Bevel2"),
      Output2(host_, "Output2", "", colors::blue),

      GroupBox1(host_, "GroupBox1"),
      FrameF(host_, "FrameF", "Aspect Ratios (w/h):"),
      Label17(host_, "Label17", "Custom :"),
      AspectRadioB1(host_, "AspectRadioB1", true),
      AspectRatioChoice(host_, "AspectRatioChoice", itemsOf(calc::aspectItems())),
      AspectRadioB2(host_, "AspectRadioB2", false),
      FFac(host_, "FFac", "10"),
      UpDown6(host_, "UpDown6", FFac, 10, 500, 5, 10),
      Edit1(host_, "Edit1", " : 100"),
      Label11(host_, "Label11", "Input width frame:"),
      PC16(host_, "PC16", "32"),
      UpDown5(host_, "UpDown5", PC16, 32, 720, 16, 32),
      Label12(host_, "Label12", "Set height frame:"),
      PC9(host_, "PC9", ""),
      Label16(host_, "Label16", "Nearest right height:"),
      NearValue(host_, "NearValue", ""),
      Image11(host_, "Image11"),
      PropCalcNote(host_, "PropCalcNote",
                   "Note: If digit of red colour, means \nheight not divide 16. Can be \n"
                   "problems with overlay."),

      CalcOut(host_, "CalcOut", "0"),
      ResetCalc(host_, "ResetCalc", "C"),
      Button7(host_, "Button7", "7"),
      Button8(host_, "Button8", "8"),
      Button9(host_, "Button9", "9"),
      Button12(host_, "Button12", "/"),
      Multi16(host_, "Multi16", "*16"),
      Multi32(host_, "Multi32", "*32"),
      Button4(host_, "Button4", "4"),
      Button5(host_, "Button5", "5"),
      Button6(host_, "Button6", "6"),
      Multi(host_, "Multi", "*"),
      Delen16(host_, "Delen16", "/16"),
      Delen32(host_, "Delen32", "/32"),
      Button1(host_, "Button1", "1"),
      Button2(host_, "Button2", "2"),
      Button3(host_, "Button3", "3"),
      Raznost(host_, "Raznost", "-"),
      Itogo(host_, "Itogo", "="),
      Button10(host_, "Button10", "0"),
      Summa(host_, "Summa", "+"),
      Label13(host_, "Label13", "alpha", colors::grey),
      Bevel3(host_, "Bevel3"),
      Bevel4(host_, "Bevel4"),
      Bevel7(host_, "Bevel7"),
      Bevel5(host_, "Bevel5"),
      Bevel6(host_, "Bevel6"),

      Memo1(host_, "Memo1", content::helpText),

      StaticText1(host_, "StaticText1", "Tolvane", colors::green),
      Image12(host_, "Image12"),
      Label23(host_, "Label23", "Version 1.95", colors::red),
      Label18(host_, "Label18", "04.04.2001 ", colors::red),
      Label24(host_, "Label24", content::aboutCredit),
      Label26(host_, "Label26", content::webAddress1, colors::blue),
      Label22(host_, "Label22", content::webAddress2, colors::blue),
      Label25(host_, "Label25", content::mailAddress1, colors::blue),
      Label28(host_, "Label28", content::mailAddress2, colors::blue),
      Label29(host_, "Label29", "Special Thanks to:", colors::maroon),
      Label30(host_, "Label30", content::thankedName, colors::maroon) {
    // Pairing happens before wire(), so whatever it does to the checked states raises no handler.
    // VideoRadioB1 and AspectRadioB1 start checked and their partners unchecked, as passed above.
    RadioButton::pair(VideoRadioB1, VideoRadioB2);
    RadioButton::pair(AspectRadioB1, AspectRadioB2);
    // CalcOut is written only by the pocket calculator's write-back, and Edit1 keeps its fixed " :
    // 100" text beside FFac, so neither takes typing.
    CalcOut.setReadOnly(true);
    Edit1.setReadOnly(true);
    // Must stay last: every handler reads controls by name, so all of them must exist and hold
    // their initial values first.
    wire();
}

// host_ is declared before every control, so it is constructed first, as each control needs it in
// its constructor, and destroyed last, after all of them.
TForm1::~TForm1() = default;

// The lambdas capture this. The form's copy operations are deleted and, with a user-declared
// destructor, no move is generated, so the captured pointer stays the form's own for its whole
// life.
void TForm1::wire() {
    Timer1.onTimer = [this] { Timer1Timer(&Timer1); };
    LangBox.onChange = [this] { LangBoxChange(&LangBox); };
    ExitProg.onClick = [this] { ExitProgClick(&ExitProg); };

    // Each lambda captures its own control pointer by value, so every handler call receives the
    // control that raised it. Any change to the length, the custom space, a sound list, the media
    // list or the space choice recomputes Output.
    for (Edit* edit : {&LeInput, &DiInput}) edit->onChange = [this, edit] { Rate1Click(edit); };
    for (ComboBox* list : {&SoundBox, &SoundBox1, &SoundBox11, &HDDSpaceG})
        list->onChange = [this, list] { Rate1Click(list); };
    for (RadioButton* radio : {&VideoRadioB1, &VideoRadioB2})
        radio->onClick = [this, radio] { Rate1Click(radio); };
    // Clicking the custom space field or its arrows selects VideoRadioB2. Selecting raises that
    // button's click, which is wired to Rate1Click, so the result at once uses the custom space.
    DiInput.onClick = [this] { DiInputClick(&DiInput); };
    UpDown2.onClick = [this](Arrow arrow) { UpDown2Click(&UpDown2, arrow); };
    // Opening the media list selects VideoRadioB1, which in the same way recomputes with the
    // listed media size.
    HDDSpaceG.onDropDown = [this] { HDDSpaceGDropDown(&HDDSpaceG); };

    // DiskSpace has no radio choice, so only its two edits and three sound lists recompute
    // Output2.
    for (Edit* edit : {&LeInput2, &DiInput2}) edit->onChange = [this, edit] { Rate2Click(edit); };
    for (ComboBox* list : {&SoundBox2, &SoundBox21, &SoundBox22})
        list->onChange = [this, list] { Rate2Click(list); };

    // Width, custom factor, list choice and radio choice all recompute the frame height.
    for (Edit* edit : {&PC16, &FFac}) edit->onChange = [this, edit] { PC16Change(edit); };
    // The aspect list recomputes on both click and change, so picking an item recomputes even when
    // the position stays the same.
    AspectRatioChoice.onClick = [this] { PC16Change(&AspectRatioChoice); };
    AspectRatioChoice.onChange = [this] { PC16Change(&AspectRatioChoice); };
    for (RadioButton* radio : {&AspectRadioB1, &AspectRadioB2})
        radio->onClick = [this, radio] { PC16Change(radio); };
    // Mirrors the VideoRate page: touching the custom factor or its arrows selects AspectRadioB2,
    // and opening the list selects AspectRadioB1. Each selection then recomputes through that
    // button's click.
    FFac.onClick = [this] { FFacClick(&FFac); };
    UpDown6.onClick = [this](Arrow arrow) { UpDown6Click(&UpDown6, arrow); };
    AspectRatioChoice.onDropDown = [this] { AspectRatioChoiceClick(&AspectRatioChoice); };

    // Button1 to Button9 enter their digits and Button10 enters 0. Button12 is division, Summa
    // plus, Raznost minus, Multi times and Itogo equals.
    Button1.onClick = [this] { Button1Click(&Button1); };
    Button2.onClick = [this] { Button2Click(&Button2); };
    Button3.onClick = [this] { Button3Click(&Button3); };
    Button4.onClick = [this] { Button4Click(&Button4); };
    Button5.onClick = [this] { Button5Click(&Button5); };
    Button6.onClick = [this] { Button6Click(&Button6); };
    Button7.onClick = [this] { Button7Click(&Button7); };
    Button8.onClick = [this] { Button8Click(&Button8); };
    Button9.onClick = [this] { Button9Click(&Button9); };
    Button10.onClick = [this] { Button10Click(&Button10); };
    Summa.onClick = [this] { SummaClick(&Summa); };
    Raznost.onClick = [this] { RaznostClick(&Raznost); };
    Multi.onClick = [this] { MultiClick(&Multi); };
    Button12.onClick = [this] { Button12Click(&Button12); };
    Itogo.onClick = [this] { ItogoClick(&Itogo); };
    Multi16.onClick = [this] { Multi16Click(&Multi16); };
    Delen16.onClick = [this] { Delen16Click(&Delen16); };
    Multi32.onClick = [this] { Multi32Click(&Multi32); };
    Delen32.onClick = [this] { Delen32Click(&Delen32); };
    ResetCalc.onClick = [this] { ResetCalcClick(&ResetCalc); };

    // Label26 and the Image9 banner open the same web address; Label25 and Label28 open mail
    // links.
    Label26.onClick = [this] { internetClick(&Label26); };
    Label22.onClick = [this] { Label22Click(&Label22); };
    Label25.onClick = [this] { Email1Click(&Label25); };
    Label28.onClick = [this] { Email2Click(&Label28); };
    Image9.onClick = [this] { Image9Click(&Image9); };
}

// The flag is set before the request is called, so a close() re-entered from the request returns
// at once. Without a request only the flag changes.
void TForm1::close() {
    if (closeRequested_) return;
    closeRequested_ = true;
    if (closeRequest_) closeRequest_();
}

// destroyed_ is set before the save check, so a later call returns at once even when the save was
// skipped.
void TForm1::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    // Before the first tick has loaded the settings, the controls hold only their creation values,
    // and while it restores them, creation values beside loaded ones: saving them would put values
    // nobody chose over the user's settings.
    if (Timer1.enabled() || restoring_) return;
    // Guarded, so an error while saving reaches the error sink instead of leaving destroy(). The
    // handler receives no sender because none is needed.
    host_.guard([this] { SaveClick(nullptr); });
}

// The exit button only asks for the close; the settings are saved later in destroy().
void TForm1::ExitProgClick(Control*) { close(); }

}  // namespace tolvane
