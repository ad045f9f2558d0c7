// The event rules of the controls, on their own: what raises what, in which order, and how errors
// travel through nested events.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controls.h"
#include "base/error.h"

namespace {

using namespace tolvane;

// shown is declared before host, so it is constructed first and already exists when host's
// callback, which captures this, pushes a text into it.
struct Harness {
    std::vector<std::string> shown;  // error box texts
    std::vector<std::string> log;    // events in the order they ran
    EventHost host{[this](const std::string& text) { shown.push_back(text); }};
};

// onChange runs only when the text really differs: setText("1") and type("1") on an edit holding
// "1" raise nothing. A program setText that changes the text raises it just as typing does.
TEST(EditEvents, ChangeOnlyOnARealTextChange) {
    Harness h;
    Edit edit(h.host, "E", "1");
    edit.onChange = [&] { h.log.push_back("change:" + edit.text()); };

    edit.setText("1");
    edit.type("1");
    EXPECT_TRUE(h.log.empty());

    edit.setText("2");
    edit.type("23");
    EXPECT_EQ(h.log, (std::vector<std::string>{"change:2", "change:23"}));
}

// The Error thrown from the edit's onChange inside the button's onClick is shown while setText
// runs: the log reads one shown text. setText then returns normally, so the rest of onClick still
// runs. The shown text gains a final period, so "bad value" appears as "bad value.".
TEST(EditEvents, ANestedChangeErrorIsShownAtOnceAndTheSetterGoesOn) {
    Harness h;
    Edit edit(h.host, "E", "");
    edit.onChange = [&] { throw Error("bad value"); };
    Button button(h.host, "B", "go");
    button.onClick = [&] {
        edit.setText("x");
        h.log.push_back("after:" + std::to_string(h.shown.size()));
    };
    button.click();
    EXPECT_EQ(h.log, (std::vector<std::string>{"after:1"}));
    EXPECT_EQ(h.shown, (std::vector<std::string>{"bad value."}));
}

// Typing into a read-only edit leaves its text untouched.
TEST(EditEvents, ReadOnlyEditsIgnoreTyping) {
    Harness h;
    Edit edit(h.host, "E", "0");
    edit.setReadOnly(true);
    edit.type("5");
    EXPECT_EQ(edit.text(), "0");
}

// setPosition never raises onClick or onChange. A position outside the items, such as 3 with three
// items (valid 0 to 2) or -5, resets to -1, which is also the starting position.
TEST(ListEvents, ProgramPositionsRaiseNothingAndOutsidePositionsClear) {
    Harness h;
    ComboBox list(h.host, "L", {"a", "b", "c"});
    list.onClick = list.onChange = [&] { h.log.push_back("event"); };
    EXPECT_EQ(list.position(), -1);
    list.setPosition(2);
    EXPECT_EQ(list.position(), 2);
    list.setPosition(3);
    EXPECT_EQ(list.position(), -1);
    list.setPosition(1);
    list.setPosition(-5);
    EXPECT_EQ(list.position(), -1);
    EXPECT_TRUE(h.log.empty());
}

// A pick sets the position before its handlers run, so both see 1. Picking the current item raises
// both events again. An index outside the items, such as 7, raises nothing.
TEST(ListEvents, APickRaisesClickThenChangeAndDropDownComesFirst) {
    Harness h;
    ComboBox list(h.host, "L", {"a", "b"});
    list.onDropDown = [&] { h.log.push_back("dropdown"); };
    list.onClick = [&] { h.log.push_back("click:" + std::to_string(list.position())); };
    list.onChange = [&] { h.log.push_back("change:" + std::to_string(list.position())); };
    list.dropDown();
    list.pick(1);
    list.pick(1);  // the same item again is still a pick
    list.pick(7);  // not an item: nothing
    EXPECT_EQ(h.log,
              (std::vector<std::string>{"dropdown", "click:1", "change:1", "click:1", "change:1"}));
}

// The thrown error is shown, and onChange is skipped.
TEST(ListEvents, AClickErrorEndsThePickBeforeChange) {
    Harness h;
    ComboBox list(h.host, "L", {"a"});
    list.onClick = [&] { throw Error("no"); };
    list.onChange = [&] { h.log.push_back("change"); };
    list.pick(0);
    EXPECT_TRUE(h.log.empty());
    EXPECT_EQ(h.shown, (std::vector<std::string>{"no."}));
}

// onClick runs only when a button turns from unselected to selected. The partner is cleared before
// that handler runs, which is why two's handler logs one.checked() as 0. Unlike a list position, a
// program select() raises onClick too.
TEST(RadioEvents, ClickWhenBecomingSelectedOnlyAndThePartnerClearsSilently) {
    Harness h;
    RadioButton one(h.host, "R1", true), two(h.host, "R2", false);
    RadioButton::pair(one, two);
    one.onClick = [&] { h.log.push_back("one"); };
    two.onClick = [&] { h.log.push_back("two:" + std::to_string(one.checked())); };

    one.click();   // already selected: nothing
    two.click();   // selected by the user
    two.click();   // again: nothing
    one.select();  // selected by the program
    EXPECT_EQ(h.log, (std::vector<std::string>{"two:0", "one"}));
    EXPECT_TRUE(one.checked());
    EXPECT_FALSE(two.checked());
}

// An error thrown during a program select() is not shown inside select(). It leaves select(),
// skips the rest of the button's handler and is shown once. The selection it made stays in place.
TEST(RadioEvents, AnErrorOfAProgramSelectionEndsTheSelectingHandler) {
    Harness h;
    RadioButton one(h.host, "R1", true), two(h.host, "R2", false);
    RadioButton::pair(one, two);
    two.onClick = [&] { throw Error("stop here"); };
    Button button(h.host, "B", "go");
    button.onClick = [&] {
        two.select();
        h.log.push_back("went on");
    };
    button.click();
    EXPECT_TRUE(h.log.empty());
    EXPECT_EQ(h.shown, (std::vector<std::string>{"stop here."}));
    EXPECT_TRUE(two.checked());  // nothing is undone
}

// An edit text, the arrow pressed and the text expected afterwards.
struct Arrowed {
    const char* text;
    bool up;
    const char* after;
};

// The arguments after the edit are the minimum, maximum, step and starting position. A step away
// from an out-of-range number leaves the text as it is: "500" up stays "500" and "0" down stays
// "0". A step toward the range lands on its nearest end: "500" down gives 240 and "-3" up gives 1.
// Spaces around the number are accepted, and "$10" is taken as 16, so up gives 17.
TEST(UpDownEvents, StepFromTheEditsNumberWithinTheRange) {
    const Arrowed cases[] = {
        {"1", true, "2"},  {"240", true, "240"}, {"239", true, "240"},  {"1", false, "1"},
        {"5", false, "4"}, {"500", true, "500"}, {"500", false, "240"}, {"0", false, "0"},
        {"0", true, "1"},  {" 7 ", true, "8"},   {"$10", true, "17"},   {"-3", true, "1"},
    };
    for (const auto& c : cases) {
        Harness h;
        Edit edit(h.host, "E", c.text);
        UpDown updown(h.host, "U", edit, 1, 240, 1, 1);
        c.up ? updown.up() : updown.down();
        EXPECT_EQ(edit.text(), c.after) << c.text << (c.up ? " up" : " down");
    }
}

// With step 10, 1995 up gives 2005, which is clamped to 2000, and up again stays at 2000. 5 down
// gives -5, which is clamped to 1 rather than wrapping to the top.
TEST(UpDownEvents, LargeStepsStopAtTheEndsWithoutWrapping) {
    Harness h;
    Edit edit(h.host, "E", "1995");
    UpDown updown(h.host, "U", edit, 1, 2000, 10, 650);
    updown.up();
    EXPECT_EQ(edit.text(), "2000");
    updown.up();
    EXPECT_EQ(edit.text(), "2000");
    edit.setText("5");
    updown.down();
    EXPECT_EQ(edit.text(), "1");
}

// When the text is no number, the step starts from the up-down's last position. Up from 650 gives
// 660, so "abc" up gives 670, and "" down then gives 660 from that 670.
TEST(UpDownEvents, WithoutANumberTheArrowsGoOnFromTheirOwnPosition) {
    Harness h;
    Edit edit(h.host, "E", "650");
    UpDown updown(h.host, "U", edit, 1, 2000, 10, 650);
    updown.up();
    edit.setText("abc");
    updown.up();
    EXPECT_EQ(edit.text(), "670");
    edit.setText("");
    updown.down();
    EXPECT_EQ(edit.text(), "660");
}

// Each arrow writes the edit's text first, raising its onChange, and then raises onClick with the
// direction. keyUp and keyDown on the edit act as up and down. The last down from 10 at the
// minimum leaves the text unchanged, so there is no change event, but the click is still raised.
TEST(UpDownEvents, TheEditsChangeRunsBeforeTheUpDownsClickAndTheKeysDoTheSame) {
    Harness h;
    Edit edit(h.host, "E", "10");
    UpDown updown(h.host, "U", edit, 10, 500, 5, 10);
    edit.onChange = [&] { h.log.push_back("change:" + edit.text()); };
    updown.onClick = [&](Arrow a) { h.log.push_back(a == Arrow::Up ? "click:up" : "click:down"); };
    updown.up();
    edit.keyUp();
    edit.keyDown();
    updown.down();
    updown.down();  // at the bottom: the number stays, the click still comes
    EXPECT_EQ(h.log, (std::vector<std::string>{"change:15", "click:up", "change:20", "click:up",
                                               "change:15", "click:down", "change:10", "click:down",
                                               "click:down"}));
}

// The change error is shown with a final period, and the up-down's onClick still runs afterwards.
TEST(UpDownEvents, AChangeErrorIsShownAndTheClickStillFollows) {
    Harness h;
    Edit edit(h.host, "E", "1");
    UpDown updown(h.host, "U", edit, 1, 9, 1, 1);
    edit.onChange = [&] { throw Error("change failed"); };
    updown.onClick = [&](Arrow) { h.log.push_back("click"); };
    updown.up();
    EXPECT_EQ(h.shown, (std::vector<std::string>{"change failed."}));
    EXPECT_EQ(h.log, (std::vector<std::string>{"click"}));
}

// The handler disables the timer on the first tick, so the second tick calls nothing.
TEST(TimerEvents, TicksOnlyWhileRunning) {
    Harness h;
    Timer timer(h.host, "T", 10, true);
    timer.onTimer = [&] {
        timer.setEnabled(false);
        h.log.push_back("tick");
    };
    timer.tick();
    timer.tick();
    EXPECT_EQ(h.log, (std::vector<std::string>{"tick"}));
}

// Setting a caption to the text it already has counts nothing: "" at the start and the second "x".
// The first "x" and the colour change count, giving 2.
TEST(ViewUpdates, ReportEveryVisibleChangeOnly) {
    Harness h;
    Label label(h.host, "L", "");
    int updates = 0;
    label.onViewUpdate = [&] { ++updates; };
    label.setCaption("");
    label.setCaption("x");
    label.setCaption("x");
    label.setColor(colors::red);
    EXPECT_EQ(updates, 2);
}

}  // namespace
