// PLACEHOLDER: the keypad is being written.
#include "pocket/calculator.h"

namespace tolvane::pocket {

void Calculator::digit(int) {}
void Calculator::clear() {}
void Calculator::operation(Operation, char) {}
void Calculator::equals(char) {}
void Calculator::scale(Scale, char) {}

}  // namespace tolvane::pocket
