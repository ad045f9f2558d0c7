// PLACEHOLDER: the settings save, the start-up restore and the language change are being written.
#include "app/form.h"

namespace tolvane {

void TForm1::SaveClick(Control*) {}

void TForm1::Timer1Timer(Control*) { Timer1.setEnabled(false); }

void TForm1::LangBoxChange(Control*) {}

void TForm1::applyCaptions(std::int32_t) {}

void TForm1::recomputeStalePages() {}

}  // namespace tolvane
