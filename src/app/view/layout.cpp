// The rules of layout.h, asserted of the tables when compiling: a table that breaks one does not
// build. Each place is that of the first entry at fault, which the compiler's note on the failed
// assertion shows ("the comparison reduces to '(38 == -1)'": the 39th entry).

#include "app/view/layout.h"

namespace tolvane::view {
namespace {

constexpr std::ptrdiff_t rowOfAnotherKindAt = rowOfAnotherKind(controlLayouts);
static_assert(rowOfAnotherKindAt == noFault,
              "controlLayouts: a row's kind is not its control's class");

constexpr std::ptrdiff_t secondRowAt = secondRow(controlLayouts);
static_assert(secondRowAt == noFault, "controlLayouts: a control has a row before this one");

constexpr std::ptrdiff_t rowBeforeItsGroupBoxAt = rowBeforeItsGroupBox(controlLayouts);
static_assert(rowBeforeItsGroupBoxAt == noFault,
              "controlLayouts: a row's parent is no group box laid out before it");

constexpr std::ptrdiff_t windowStopAt = windowStopElsewhere(controlLayouts, windowKeyboardOrder);
static_assert(windowStopAt == noFault,
              "windowKeyboardOrder: a stop is no keyboard control of the window");

constexpr std::ptrdiff_t pageStopAt = stopOffItsPage(controlLayouts, pageKeyboardOrder);
static_assert(pageStopAt == noFault,
              "pageKeyboardOrder: a stop is no keyboard control of its page, or a stop twice");

constexpr std::ptrdiff_t spokenLabelAt = spokenLabelOfNoRow(controlLayouts, spokenLabels);
static_assert(spokenLabelAt == noFault, "spokenLabels: names a control the window does not show");

constexpr std::ptrdiff_t spokenTextAt = spokenTextOfNoRow(controlLayouts, spokenTexts);
static_assert(spokenTextAt == noFault,
              "spokenTexts: names a control the window does not show, or a second time");

constexpr std::ptrdiff_t spokenResultAt = resultOffItsPage(controlLayouts, spokenResults);
static_assert(spokenResultAt == noFault,
              "spokenResults: a result is no label or display of its page");

}  // namespace
}  // namespace tolvane::view
