// The keypad calculator's state: the entry flag, the registers with their pending marks, and
// what each failure leaves behind.

#include "pocket/calculator.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"

namespace {

using namespace tolvane;
using pocket::Calculator;
using pocket::Operation;
using pocket::Scale;

// Keys separated by blanks: a run of digits presses each digit, and the other keys are named by
// their captions. A key that fails stops nothing here; the error is recorded and the next key
// goes on, as with the error box.
std::vector<std::string> press(Calculator& calc, const std::string& keys) {
    // Errors are gathered in key order, so a test can compare the messages of several failing
    // presses at once, as with "= =" below.
    std::vector<std::string> errors;
    std::istringstream in(keys);
    // Extraction splits on any whitespace, so leading, trailing or doubled blanks are harmless,
    // and an empty string presses nothing and returns no errors.
    for (std::string key; in >> key;) {
        try {
            if (key == "+")
                calc.operation(Operation::Plus, '.');
            else if (key == "-")
                calc.operation(Operation::Minus, '.');
            else if (key == "*")
                calc.operation(Operation::Times, '.');
            else if (key == "/")
                calc.operation(Operation::Divide, '.');
            else if (key == "=")
                calc.equals('.');
            else if (key == "C")
                calc.clear();
            else if (key == "*16")
                calc.scale(Scale::Times16, '.');
            else if (key == "/16")
                calc.scale(Scale::Divide16, '.');
            else if (key == "*32")
                calc.scale(Scale::Times32, '.');
            else if (key == "/32")
                calc.scale(Scale::Divide32, '.');
            else
                for (char d : key) calc.digit(d - '0');
        } catch (const Error& e) {
            // Only Error is caught here; any other exception ends the test.
            errors.emplace_back(e.what());
        }
    }
    return errors;
}

std::string repeat(const std::string& key, int times) {
    std::string keys;
    // Each key gets a leading blank so the result can follow a digit run directly: "1" +
    // repeat("/16", 3) gives "1 /16 /16 /16", and zero times gives "".
    for (int i = 0; i < times; ++i) keys += " " + key;
    return keys;
}

bool nonePending(const Calculator& calc) {
    for (Operation op : {Operation::Plus, Operation::Minus, Operation::Times, Operation::Divide})
        if (calc.pending(op) || !calc.operand(op).isZero()) return false;
    return true;
}

TEST(CalculatorStates, EachKeyMovesBetweenEnteringAndFresh) {
    struct Row {
        const char* name;
        std::string before, key, readout;
        int newEntry;
    };
    // Each row starts from a new calculator, presses the keys in before, then the one key, and
    // checks the readout and the entry flag. Digits and clear leave the flag at 0; operations,
    // equals and scaling set it to 1. In the last row the scale applies to the shown 3 even though
    // the entry is fresh: 3 / 16 = 0.1875.
    const std::vector<Row> rows{
        {"entering digit appends", "12", "3", "123", 0},
        {"entering digit replaces a lone zero", "0", "5", "5", 0},
        {"fresh digit starts anew", "12 +", "3", "3", 0},
        {"fresh zero starts anew", "12 =", "0", "0", 0},
        {"clear while entering", "12", "C", "0", 0},
        {"clear while fresh", "12 +", "C", "0", 0},
        {"operation while entering", "12", "*", "12", 1},
        {"operation while fresh", "12 +", "*", "12", 1},
        {"equals while entering", "2 + 3", "=", "5", 1},
        {"equals while fresh", "2 + 3 +", "=", "3", 1},
        {"scaling while entering", "3", "*16", "48", 1},
        {"scaling while fresh", "3 +", "/16", "0.1875", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Calculator calc;
        // The setup keys must succeed, or the row would test a state it never reached.
        ASSERT_TRUE(press(calc, row.before).empty());
        ASSERT_TRUE(press(calc, row.key).empty());
        EXPECT_EQ(calc.readout(), row.readout);
        EXPECT_EQ(calc.newEntry(), row.newEntry);
    }
}

TEST(CalculatorStates, OnlyEqualsEmptiesTheRegisters) {
    Calculator calc;
    press(calc, "5 + 6 - 7 * 8 /");
    // Clear only resets the display. 9 * 32 / 16 = 18 is shown, and the four parked operands
    // survive.
    press(calc, "C 9 *32 /16");
    EXPECT_EQ(calc.operand(Operation::Plus).value(), 5);
    EXPECT_EQ(calc.operand(Operation::Minus).value(), 6);
    EXPECT_EQ(calc.operand(Operation::Times).value(), 7);
    EXPECT_EQ(calc.operand(Operation::Divide).value(), 8);
    // Equals while the entry is fresh empties all four registers without applying them to the 18.
    press(calc, "=");
    EXPECT_TRUE(nonePending(calc));
    EXPECT_EQ(calc.readout(), "18");  // fresh after /16: nothing applied
}

TEST(CalculatorStates, AParkedOperandKeepsFortyBitsAndAParkedZeroIsPending) {
    Calculator calc;
    press(calc, "123456789012345 +");
    // 123456789012345 lies between 2^46 and 2^47, so forty significant bits leave a step of 2^7 =
    // 128. It rounds to 964506164159 * 128 = 123456789012352.
    EXPECT_EQ(calc.operand(Operation::Plus).value(), 123456789012352.0L);

    Calculator zero;
    press(zero, "0 -");
    EXPECT_TRUE(zero.pending(Operation::Minus));
    EXPECT_TRUE(zero.operand(Operation::Minus).isZero());

    // Below 2^-128 the operand parks as zero, still pending.
    Calculator tiny;
    // Thirty-three divisions by 16 give 2^-132.
    press(tiny, "1" + repeat("/16", 33) + " *");
    EXPECT_TRUE(tiny.pending(Operation::Times));
    EXPECT_TRUE(tiny.operand(Operation::Times).isZero());
}

TEST(CalculatorFailures, DivisionByZeroLeavesTheDivisionPendingAndTheEntryOpen) {
    Calculator calc;
    press(calc, "0 + 4 * 5 / C");
    // Plus holds 0, times 4 and divide 5, and the display shows 0 after clear. Each equals reaches
    // 5 / 0 and fails.
    EXPECT_EQ(press(calc, "= ="), std::vector<std::string>(2, "Floating point division by zero"));
    // The steps before have run (0 + 0, then 4 x 0) and emptied their registers.
    EXPECT_EQ(calc.readout(), "0");
    EXPECT_FALSE(calc.pending(Operation::Plus));
    EXPECT_FALSE(calc.pending(Operation::Times));
    EXPECT_TRUE(calc.pending(Operation::Divide));
    EXPECT_EQ(calc.operand(Operation::Divide).value(), 5);
    EXPECT_EQ(calc.newEntry(), 0);
    // With the entry still open, 2 replaces the lone zero, and equals divides the parked 5 by 2.
    EXPECT_TRUE(press(calc, "2 =").empty());
    EXPECT_EQ(calc.readout(), "2.5");
    EXPECT_TRUE(nonePending(calc));
}

TEST(CalculatorFailures, ZeroOverZeroIsInvalidAndKeepsTheSameState) {
    Calculator calc;
    press(calc, "0 / 0");
    EXPECT_EQ(press(calc, "= ="), std::vector<std::string>(2, "Invalid floating point operation"));
    EXPECT_EQ(calc.readout(), "0");
    EXPECT_TRUE(calc.pending(Operation::Divide));
    EXPECT_EQ(calc.newEntry(), 0);
    press(calc, "2 =");
    // The retried division is 0 / 2, which is 0.
    EXPECT_EQ(calc.readout(), "0");
    EXPECT_TRUE(nonePending(calc));
}

TEST(CalculatorFailures, AnOperandBeyondTheRegisterRangeKeepsTheOldOperand) {
    Calculator calc;
    press(calc, "2 + 1" + repeat("*32", 26));
    // 32^26 = 2^130 is shown, but it is too large to park in a register.
    ASSERT_EQ(calc.readout(), "1.36112946768375E39");
    EXPECT_EQ(press(calc, "+"), std::vector<std::string>{"Floating point overflow"});
    // The failed operation still marks the entry fresh, so 3 starts a new number, and equals adds
    // it to the kept 2.
    EXPECT_EQ(calc.newEntry(), 1);
    EXPECT_EQ(calc.operand(Operation::Plus).value(), 2);
    press(calc, "3 =");
    EXPECT_EQ(calc.readout(), "5");
}

TEST(CalculatorFailures, AResultBeyondTheRangeKeepsTheDisplay) {
    const std::string huge(4932, '9');  // just below the largest value

    Calculator calc;
    press(calc, "5 + 2 * " + huge);
    // The plus step adds 5 to the huge entry. The times step, which would then double it, passes
    // the largest value and leaves the times register holding 2.
    EXPECT_EQ(press(calc, "="), std::vector<std::string>{"Floating point overflow"});
    EXPECT_EQ(calc.readout(), "1E4932");  // the plus step ran
    EXPECT_FALSE(calc.pending(Operation::Plus));
    EXPECT_EQ(calc.operand(Operation::Times).value(), 2);
    EXPECT_EQ(calc.newEntry(), 0);

    Calculator scaled;
    press(scaled, huge);
    EXPECT_EQ(press(scaled, "*16"), std::vector<std::string>{"Floating point overflow"});
    // The overflowing scale keeps the digits as typed, yet the entry is marked fresh.
    EXPECT_EQ(scaled.readout(), huge);
    EXPECT_EQ(scaled.newEntry(), 1);
}

}  // namespace
