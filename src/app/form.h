#pragma once

// TForm1: the main window as a model, without any toolkit.
//
// How an event flows: the view turns a user action into a user-side verb on a control (type, pick,
// click, dropDown, up, ...). The verb runs as one guarded event: the control raises its events by
// the rules in controls.h, the wired handler of this class reads the controls by name, computes
// and writes labels and edits. Writing an edit's text raises that edit's change at once, nested
// and guarded on its own; selecting a radio button raises its click unguarded. The controls tell
// the view what changed through onViewUpdate, and an error that reaches a guard goes to the error
// sink as the error box text.
//
// Everything here runs on one thread. The form is constructed and driven without Qt, so every
// behaviour of every page can be tested directly.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/controls.h"
#include "calc/pages.h"
#include "pocket/calculator.h"
#include "settings/settings_file.h"
#include "settings/snapshot.h"

namespace tolvane {

class TForm1 {
public:
    explicit TForm1(ErrorSink errorSink);
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;
    ~TForm1();

    // --- Services supplied by whoever runs the form (the Qt view, a test) ---

    // The decimal separator of the desktop's locale; "." until told otherwise.
    char decimalSeparator() const { return decimalSeparator_; }
    void setDecimalSeparator(char separator) { decimalSeparator_ = separator; }

    // Hands an address to the desktop's opener; the result is ignored. Nothing opens by default.
    void setUrlOpener(std::function<void(const std::string&)> opener) {
        openUrl_ = std::move(opener);
    }

    // Where the settings live; "Tolvane.ini" in the working directory by default.
    void setSettingsFile(settings::SettingsFile file) { settingsFile_ = std::move(file); }

    // Asked to close the window (the exit button). The view closes it; closing ends the event
    // loop and is followed by destroy().
    void setCloseRequest(std::function<void()> request) { closeRequest_ = std::move(request); }
    void close();
    bool closeRequested() const { return closeRequested_; }

    // The window is destroyed: runs the destroy event (the settings save) exactly once, guarded;
    // not at all when the window goes before the first tick of Timer1 restored the settings, nor
    // while that restore is still putting the loaded values in place (from one of its error boxes).
    void destroy();
    bool destroyed() const { return destroyed_; }

    EventHost& host() { return host_; }
    // Every control by its name, nullptr when there is none.
    Control* find(std::string_view name) const { return host_.find(name); }
    const std::vector<Control*>& controls() const { return host_.controls(); }

private:
    EventHost host_;

public:
    // --- The window ---
    static constexpr std::string_view Caption = "Tolvane v1.95";
    static constexpr std::string_view ApplicationTitle = "Tolvane";

    // Pages, in tab order.
    TabSheet TabSheet1, TabSheet2, TabSheet3, TabSheet5, TabSheet6, TabSheet4;
    PageControl Tabs;

    // The strip below the pages.
    Label Label9, Label10, StaticText3;
    ComboBox LangBox;
    Button ExitProg;
    Image Image9;
    Timer Timer1;

    // VideoRate.
    Image Image1;
    Label Label1;
    Edit LeInput;
    UpDown UpDown1;
    Image Image2;
    Label Label2;
    ComboBox SoundBox;
    Label Label3;
    ComboBox SoundBox1;
    Label Label14;
    ComboBox SoundBox11;
    Image Image3;
    Label Label15, Label19;
    RadioButton VideoRadioB1;
    ComboBox HDDSpaceG;
    RadioButton VideoRadioB2;
    Edit DiInput;
    UpDown UpDown2;
    Image Image4;
    Label Label4;
    Decoration Bevel1;
    Label Output;

    // DiskSpace.
    Image Image5;
    Label Label5;
    Edit LeInput2;
    UpDown UpDown3;
    Image Image6;
    Label Label6;
    ComboBox SoundBox2;
    Label Label20;
    ComboBox SoundBox21;
    Label Label21;
    ComboBox SoundBox22;
    Image Image7;
    Label Label7;
    Edit DiInput2;
    UpDown UpDown4;
    Image Image8;
    Label Label8;
    Decoration Bevel2;
    Label Output2;

    // Prop.Calc.
    Decoration GroupBox1;
    Label FrameF, Label17;
    RadioButton AspectRadioB1;
    ComboBox AspectRatioChoice;
    RadioButton AspectRadioB2;
    Edit FFac;
    UpDown UpDown6;
    Edit Edit1;
    Label Label11;
    Edit PC16;
    UpDown UpDown5;
    Label Label12, PC9, Label16, NearValue;
    Image Image11;
    Memo PropCalcNote;

    // Calc!
    Edit CalcOut;
    Button ResetCalc;
    Button Button7, Button8, Button9, Button12, Multi16, Multi32;
    Button Button4, Button5, Button6, Multi, Delen16, Delen32;
    Button Button1, Button2, Button3, Raznost, Itogo;
    Button Button10, Summa;
    Label Label13;
    Decoration Bevel3, Bevel4, Bevel7, Bevel5, Bevel6;

    // Help!
    Memo Memo1;

    // About.
    Label StaticText1;
    Image Image12;
    Label Label23, Label18, Label24, Label26, Label22, Label25, Label28, Label29, Label30;

    // --- Handlers. Each receives the control that raised its event and does not use it. ---

    // Shell.
    void SaveClick(Control* sender = nullptr);
    void Timer1Timer(Control* sender = nullptr);
    void LangBoxChange(Control* sender = nullptr);
    void ExitProgClick(Control* sender = nullptr);

    // VideoRate.
    void Rate1Click(Control* sender = nullptr);
    void DiInputClick(Control* sender = nullptr);
    void UpDown2Click(Control* sender = nullptr, Arrow button = Arrow::Up);
    void HDDSpaceGDropDown(Control* sender = nullptr);

    // DiskSpace.
    void Rate2Click(Control* sender = nullptr);

    // Prop.Calc.
    void PC16Change(Control* sender = nullptr);
    void FFacClick(Control* sender = nullptr);
    void UpDown6Click(Control* sender = nullptr, Arrow button = Arrow::Up);
    void AspectRatioChoiceClick(Control* sender = nullptr);

    // Calc!
    void Button1Click(Control* sender = nullptr);
    void Button2Click(Control* sender = nullptr);
    void Button3Click(Control* sender = nullptr);
    void Button4Click(Control* sender = nullptr);
    void Button5Click(Control* sender = nullptr);
    void Button6Click(Control* sender = nullptr);
    void Button7Click(Control* sender = nullptr);
    void Button8Click(Control* sender = nullptr);
    void Button9Click(Control* sender = nullptr);
    void Button10Click(Control* sender = nullptr);
    void SummaClick(Control* sender = nullptr);
    void RaznostClick(Control* sender = nullptr);
    void MultiClick(Control* sender = nullptr);
    void Button12Click(Control* sender = nullptr);
    void ItogoClick(Control* sender = nullptr);
    void Multi16Click(Control* sender = nullptr);
    void Delen16Click(Control* sender = nullptr);
    void Multi32Click(Control* sender = nullptr);
    void Delen32Click(Control* sender = nullptr);
    void ResetCalcClick(Control* sender = nullptr);

    // About links.
    void internetClick(Control* sender = nullptr);
    void Label22Click(Control* sender = nullptr);
    void Email1Click(Control* sender = nullptr);
    void Email2Click(Control* sender = nullptr);
    void Image9Click(Control* sender = nullptr);

    // State that outlives a handler, readable for tests and the view.
    const pocket::Calculator& calculator() const { return calculator_; }
    const settings::StartupSnapshot& startupSnapshot() const { return snapshot_; }

private:
    void wire();
    void pocketKey(const std::function<void(pocket::Calculator&)>& key);
    // Applies the captions of a LangBox position; other positions change nothing.
    void applyCaptions(std::int32_t languagePosition);
    // Recomputes each page whose result label was last computed from other inputs than the page
    // now shows.
    void recomputeStalePages();
    // The same for the pages named.
    void recomputeStalePages(bool videoRate, bool diskSpace, bool frame);
    // The start-up restore after a successful load.
    void restore(const settings::SettingsRecord& record);
    // A list position kept in the start-up snapshot.
    std::int32_t snapshotPosition(settings::Field field) const;

    // What each page's calculator last ran with.
    calc::VideoRateInput videoRateInput() const;
    calc::DiskSpaceInput diskSpaceInput() const;
    calc::FrameInput frameInput() const;
    std::optional<calc::VideoRateInput> lastVideoRateRun_;
    std::optional<calc::DiskSpaceInput> lastDiskSpaceRun_;
    std::optional<calc::FrameInput> lastFrameRun_;

    calc::VideoRateMemory videoRateMemory_;
    calc::DiskSpaceMemory diskSpaceMemory_;
    pocket::Calculator calculator_;
    settings::StartupSnapshot snapshot_;
    settings::SettingsFile settingsFile_;

    char decimalSeparator_ = '.';
    std::function<void(const std::string&)> openUrl_;
    std::function<void()> closeRequest_;
    bool closeRequested_ = false;
    bool destroyed_ = false;
    bool restoring_ = false;
};

}  // namespace tolvane
