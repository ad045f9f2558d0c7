#pragma once

// The keypad calculator of the Calc! page: a readout, the fresh/entering flag and four registers
// in which the operation keys park operands until "=".

#include <array>
#include <cstdint>
#include <string>

#include "calc/real48.h"

namespace tolvane::pocket {

enum class Operation { Plus, Minus, Times, Divide };
enum class Scale { Times16, Divide16, Times32, Divide32 };

class Calculator {
public:
    // The readout: the text the keypad shows, "0" at start.
    const std::string& readout() const { return readout_; }
    // 1 when the readout holds a parked operand or a result, so that the next digit starts anew.
    std::int32_t newEntry() const { return newEntry_; }
    calc::Real48 operand(Operation op) const { return registers_[index(op)].value; }
    bool pending(Operation op) const { return registers_[index(op)].pending; }

    void digit(int d);
    void clear();
    void operation(Operation op, char decimalSeparator);
    void equals(char decimalSeparator);
    void scale(Scale s, char decimalSeparator);

private:
    struct Register {
        calc::Real48 value;
        bool pending = false;
    };
    static constexpr std::size_t index(Operation op) { return static_cast<std::size_t>(op); }

    std::string readout_ = "0";
    std::int32_t newEntry_ = 0;
    std::array<Register, 4> registers_{};
};

}  // namespace tolvane::pocket
