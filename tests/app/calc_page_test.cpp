// The Calc! page as a user drives it: click the keys, then read CalcOut and the error boxes.

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "app/form.h"

namespace {

using namespace tolvane;

// A fresh form wired to a recorder of the texts it shows; each test builds its own, so no
// calculator state carries over.
struct Page {
    std::vector<std::string> shown;
    // Members start in declaration order, so shown exists before the form's callback can append to
    // it, and every shown text lands here in order.
    TForm1 form{[this](const std::string& text) { shown.push_back(text); }};

    Button& key(const std::string& caption) {
        // Indexed by digit value: the zero key is Button10, so index 0 holds it, and key("7")
        // reaches Button7.
        const std::array<Button*, 10> digits{
            &form.Button10, &form.Button1, &form.Button2, &form.Button3, &form.Button4,
            &form.Button5,  &form.Button6, &form.Button7, &form.Button8, &form.Button9};
        const std::vector<std::pair<std::string, Button*>> others{
            {"+", &form.Summa},     {"-", &form.Raznost},   {"*", &form.Multi},
            {"/", &form.Button12},  {"=", &form.Itogo},     {"C", &form.ResetCalc},
            {"*16", &form.Multi16}, {"/16", &form.Delen16}, {"*32", &form.Multi32},
            {"/32", &form.Delen32}};
        // Named keys are matched first, so captions like "*16" never fall through to the digit
        // lookup.
        for (const auto& [name, button] : others)
            if (name == caption) return *button;
        // Any other caption is read by its first character; a non-digit gives an index past 9, and
        // at() throws std::out_of_range.
        return *digits.at(static_cast<std::size_t>(caption.at(0) - '0'));
    }
    // Keys separated by blanks; a run of digits clicks each digit key in turn.
    void press(const std::string& keys) {
        std::istringstream in(keys);
        for (std::string k; in >> k;) {
            // Only all-digit tokens are split: "700" clicks 7, 0, 0, while "*16" holds a non-digit
            // and is clicked as one key.
            if (k.find_first_not_of("0123456789") == std::string::npos) {
                for (char d : k) key(std::string(1, d)).click();
            } else {
                key(k).click();
            }
        }
    }
};

// Each key gets a leading blank, so repeat("/16", 2) gives " /16 /16", which can be appended
// straight after another token.
std::string repeat(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += " " + key;
    return keys;
}

TEST(CalcPage, KeySequencesShowTheirResults) {
    const std::string divByZero = "Floating point division by zero.";
    const std::string overflow = "Floating point overflow.";
    const std::string huge(4932, '9');  // just below the largest value
    struct Row {
        std::string keys, readout;
        std::vector<std::string> shown;
    };
    // Each row gives the keys pressed on a fresh page, the expected CalcOut text, and every error
    // text expected, in the order shown.
    const std::vector<Row> rows{
        {"2 + 3 =", "5", {}},
        {"2 + 3 = =", "5", {}},
        {"2 + 3 * 4 =", "18", {}},
        {"9 - 3 * 2 =", "21", {}},
        {"6 / 2 + 1 =", "2", {}},
        {"2 + 3 + 4 =", "7", {}},
        // A parked zero is a pending operation like any other.
        {"0 - 5 =", "-5", {}},
        {"0 * 5 =", "0", {}},
        {"0 / 5 =", "0", {}},
        {"0 + 5 =", "5", {}},
        {"1" + repeat("/16", 33) + " * 5 =", "0", {}},
        {"5 + =", "5", {}},
        {"5 + = 3 =", "3", {}},
        {"5 + C 3 =", "8", {}},
        {"5 + 3 C 4 =", "9", {}},
        {"7 - 9 =", "-2", {}},
        {"7 - 9 = 4", "4", {}},
        {"5 * 0 =", "0", {}},
        {"5 * 0 = 0", "0", {}},
        {"5 * 0 = 0 7", "7", {}},
        {"7 0 0", "700", {}},
        {"0 0 7", "7", {}},
        {"1 / 3 =", "0.333333333333333", {}},
        {"1 / 3 = * 3 =", "1.00000000000045", {}},
        {"2 / 3 = * 3 =", "2.00000000000091", {}},
        {"1 / 7 = * 7 =", "0.999999999999773", {}},
        {"123456789012345 + 1 =", "123456789012353", {}},
        {"100 /16", "6.25", {}},
        {"1 /16 /16 /16", "0.000244140625", {}},
        {"1 /32 /32 /32", "3.0517578125E-5", {}},
        {"1 /32 /32 /32 /32", "9.5367431640625E-7", {}},
        {"1" + repeat("*32", 10), "1.12589990684262E15", {}},
        {"5 / 3 *16 =", "48", {}},
        {"5 / C =", "0", {divByZero}},
        {"5 / C = =", "0", {divByZero, divByZero}},
        {"5 / C = = 2 =", "2.5", {divByZero, divByZero}},
        {"5 / 0 =", "0", {divByZero}},
        {"0 / 0 =", "0", {"Invalid floating point operation."}},
        {"0 / 0 = 2 =", "0", {"Invalid floating point operation."}},
        {"2 + 1" + repeat("*32", 26) + " + 3 =", "5", {overflow}},
        {"5 + 2 * " + huge + " =", "1E4932", {overflow}},
        {"2 * " + huge + " = C 3 =", "6", {overflow}},
        {huge + " *16", huge, {overflow}},
        {huge + " *16 7", "7", {overflow}},
    };
    for (const Row& row : rows) {
        // Trimmed because some rows carry thousands of digits.
        SCOPED_TRACE(row.keys.substr(0, 60));
        Page page;
        page.press(row.keys);
        EXPECT_EQ(page.form.CalcOut.text(), row.readout);
        EXPECT_EQ(page.shown, row.shown);
    }
}

TEST(CalcPage, ResultsUseTheDesktopsDecimalSeparator) {
    Page page;
    // Set before any key, so every result after it is formatted with the comma.
    page.form.setDecimalSeparator(',');
    page.press("1 / 4 =");
    EXPECT_EQ(page.form.CalcOut.text(), "0,25");
    // Builds on the shown 0,25 without clearing: times 10 gives 2,5.
    page.press("* 10 =");
    EXPECT_EQ(page.form.CalcOut.text(), "2,5");
    // The separator change alone shows no error box.
    EXPECT_TRUE(page.shown.empty());
}

}  // namespace
