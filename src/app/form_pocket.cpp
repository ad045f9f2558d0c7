// The keys of the Calc! page drive the pocket calculator; CalcOut shows its readout.

#include "app/form.h"

namespace tolvane {

// Every Calc! key runs through here, so CalcOut always reflects calculator_ after the key.
void TForm1::pocketKey(const std::function<void(pocket::Calculator&)>& key) {
    // The readout is written back also when the key fails part-way: what changed before an error
    // stays, as everywhere else.
    struct WriteBack {
        // Holds a reference only; the WriteBack never outlives this call.
        TForm1& form;
        // A destructor runs on normal return and during stack unwinding alike, so the readout is
        // written back even when the key throws. The exception then continues to the event guard.
        ~WriteBack() { form.CalcOut.setText(form.calculator_.readout()); }
    } writeBack{*this};
    key(calculator_);
}

// Digit keys pass a plain integer and need no separator; Button10 enters 0.
void TForm1::Button1Click(Control*) {
    pocketKey([](auto& c) { c.digit(1); });
}
void TForm1::Button2Click(Control*) {
    pocketKey([](auto& c) { c.digit(2); });
}
void TForm1::Button3Click(Control*) {
    pocketKey([](auto& c) { c.digit(3); });
}
void TForm1::Button4Click(Control*) {
    pocketKey([](auto& c) { c.digit(4); });
}
void TForm1::Button5Click(Control*) {
    pocketKey([](auto& c) { c.digit(5); });
}
void TForm1::Button6Click(Control*) {
    pocketKey([](auto& c) { c.digit(6); });
}
void TForm1::Button7Click(Control*) {
    pocketKey([](auto& c) { c.digit(7); });
}
void TForm1::Button8Click(Control*) {
    pocketKey([](auto& c) { c.digit(8); });
}
void TForm1::Button9Click(Control*) {
    pocketKey([](auto& c) { c.digit(9); });
}
void TForm1::Button10Click(Control*) {
    pocketKey([](auto& c) { c.digit(0); });
}

// The lambda captures this, so decimalSeparator_ is read when the key runs and a separator changed
// by the view applies from the next key on.
void TForm1::SummaClick(Control*) {
    pocketKey([this](auto& c) { c.operation(pocket::Operation::Plus, decimalSeparator_); });
}
void TForm1::RaznostClick(Control*) {
    pocketKey([this](auto& c) { c.operation(pocket::Operation::Minus, decimalSeparator_); });
}
void TForm1::MultiClick(Control*) {
    pocketKey([this](auto& c) { c.operation(pocket::Operation::Times, decimalSeparator_); });
}
void TForm1::Button12Click(Control*) {
    pocketKey([this](auto& c) { c.operation(pocket::Operation::Divide, decimalSeparator_); });
}
void TForm1::ItogoClick(Control*) {
    pocketKey([this](auto& c) { c.equals(decimalSeparator_); });
}
// The four scale keys multiply or divide by 16 or 32, each passed as its own Scale value.
void TForm1::Multi16Click(Control*) {
    pocketKey([this](auto& c) { c.scale(pocket::Scale::Times16, decimalSeparator_); });
}
void TForm1::Delen16Click(Control*) {
    pocketKey([this](auto& c) { c.scale(pocket::Scale::Divide16, decimalSeparator_); });
}
void TForm1::Multi32Click(Control*) {
    pocketKey([this](auto& c) { c.scale(pocket::Scale::Times32, decimalSeparator_); });
}
void TForm1::Delen32Click(Control*) {
    pocketKey([this](auto& c) { c.scale(pocket::Scale::Divide32, decimalSeparator_); });
}
// Clearing takes no separator; the write-back then shows the cleared readout.
void TForm1::ResetCalcClick(Control*) {
    pocketKey([](auto& c) { c.clear(); });
}

}  // namespace tolvane
