/*
 * Checks the error box text rule and that an Error keeps its message bare, without the full stop
 * the box adds.
 */
#include "base/error.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

namespace {

// Whatever catches a standard exception also catches the program's own.
static_assert(std::is_base_of_v<std::runtime_error, tolvane::Error>);

// A full stop follows only a last character above '.' in character order: '/' gains one, while
// '!', ''' and '.' itself do not, and empty text stays empty.
TEST(ErrorBox, AddsAFullStopAfterCharactersAboveIt) {
    EXPECT_EQ(tolvane::boxText("'abc' is not a valid integer value"),
              "'abc' is not a valid integer value.");
    EXPECT_EQ(tolvane::boxText("I/O error 5"), "I/O error 5.");
    EXPECT_EQ(tolvane::boxText("Its impossible!"), "Its impossible!");
    EXPECT_EQ(tolvane::boxText("ends in '"), "ends in '");
    EXPECT_EQ(tolvane::boxText("ends in ."), "ends in .");
    EXPECT_EQ(tolvane::boxText("ends in /"), "ends in /.");
    EXPECT_EQ(tolvane::boxText(""), "");
}

TEST(ErrorBox, TheErrorKeepsTheBareMessage) {
    const tolvane::Error error(std::string_view("I/O error 5"));
    EXPECT_STREQ(error.what(), "I/O error 5");
    EXPECT_EQ(tolvane::boxText(error.what()), "I/O error 5.");
}

}  // namespace
