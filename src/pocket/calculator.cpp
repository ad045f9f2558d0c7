#include "pocket/calculator.h"

#include "calc/numbers.h"

namespace tolvane::pocket {
namespace {

using calc::Extended;

// The registers apply in this fixed order at "=", each with its operand on the left.
constexpr std::array<Extended (*)(Extended, Extended), 4> operations{calc::add, calc::subtract,
                                                                     calc::multiply, calc::divide};

constexpr std::array<Extended, 4> scaleFactors{16.0L, 0.0625L, 32.0L, 0.03125L};

}  // namespace

void Calculator::digit(int d) {
    const char key = static_cast<char>('0' + d);
    if (newEntry_ == 1 || readout_ == "0") {
        readout_.assign(1, key);
        newEntry_ = 0;
    } else {
        readout_ += key;
    }
}

void Calculator::clear() {
    readout_.assign(1, '0');
    newEntry_ = 0;
}

void Calculator::operation(Operation op, char decimalSeparator) {
    newEntry_ = 1;
    const calc::Real48 operand = calc::Real48::round(calc::parseFloat(readout_, decimalSeparator));
    // A parked zero is still an operation waiting for "=": 0 - 5 is -5, not 5.
    registers_[index(op)] = Register{operand, true};
}

void Calculator::equals(char decimalSeparator) {
    for (std::size_t i = 0; i < registers_.size(); ++i) {
        Register& reg = registers_[i];
        if (reg.pending && newEntry_ == 0) {
            // A failing step leaves its register, the readout and the entry state as they were,
            // so the same "=" fails again until the readout changes.
            const Extended shown = calc::parseFloat(readout_, decimalSeparator);
            readout_ =
                calc::formatNumber(operations[i](reg.value.value(), shown), decimalSeparator);
        }
        reg = Register{};
    }
    newEntry_ = 1;
}

void Calculator::scale(Scale s, char decimalSeparator) {
    newEntry_ = 1;
    const Extended shown = calc::parseFloat(readout_, decimalSeparator);
    readout_ = calc::formatNumber(calc::multiply(shown, scaleFactors[static_cast<std::size_t>(s)]),
                                  decimalSeparator);
}

}  // namespace tolvane::pocket
