// The view's tables refer to the form's controls by the members that hold them, so the compiler
// checks every reference and its kind, and layout.cpp asserts the rules that hold between the
// tables' rows. Here is what only a form at run time shows (the names the model gives its
// controls, which edits refuse typing, which controls exist at all), and the rules themselves, on
// tables with one slip each.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/form.h"
#include "app/view/layout.h"

namespace {

using namespace tolvane;
using view::ControlLayout;
using view::Kind;

// Every fault between the form and the rows, one line each; none when they agree.
std::vector<std::string> formFaults(TForm1& form, std::span<const ControlLayout> rows) {
    std::vector<std::string> faults;
    auto fault = [&faults](std::string_view name, std::string_view what) {
        faults.push_back(std::string(name) + ": " + std::string(what));
    };
    const std::vector<TabSheet*>& pages = form.Tabs.pages();
    for (const ControlLayout& row : rows) {
        // The model names each control as it creates it; the row has the member's own spelling,
        // which is the widget's name.
        const Control& control = row.control.of(form);
        if (control.name() != row.name)
            fault(row.name, "the control calls itself " + std::string(control.name()));
        // A flat edit is a display: its model must refuse typing too, and an input take it.
        if (const Edit* edit = row.control.as<Edit>(form);
            edit && edit->readOnly() != (row.kind == Kind::FlatEdit))
            fault(row.name, edit->readOnly() ? "a display laid out as an input"
                                             : "an input laid out as a display");
        const auto* page = std::get_if<TabSheet TForm1::*>(&row.parent);
        if (page && std::ranges::find(pages, &(form.**page)) == pages.end())
            fault(row.name, "its page is no page of the page control");
    }
    // Every control the window shows has its place; the tab pages come with the page control,
    // and the timer shows nothing.
    for (const Control* control : form.controls()) {
        if (dynamic_cast<const TabSheet*>(control) || dynamic_cast<const Timer*>(control)) continue;
        const bool laidOut = std::ranges::any_of(
            rows, [&](const ControlLayout& row) { return &row.control.of(form) == control; });
        if (!laidOut) fault(control->name(), "no layout row");
    }
    return faults;
}

TEST(ControlNames, EveryControlTheWindowShowsHasARowThatAgreesWithTheModel) {
    TForm1 form([](const std::string&) {});
    EXPECT_EQ(formFaults(form, view::controlLayouts), std::vector<std::string>{});
}

template <class Entry, std::size_t size>
std::vector<Entry> copyOf(const std::array<Entry, size>& table) {
    return {table.begin(), table.end()};
}

// The entry of a table for a control, to spoil it, and its place.
template <class Entry>
Entry& entryOf(std::vector<Entry>& entries, const view::ControlMember& control) {
    return *std::ranges::find(entries, control, &Entry::control);
}
template <class Entry>
std::ptrdiff_t placeOf(const std::vector<Entry>& entries, const view::ControlMember& control) {
    return std::ranges::find(entries, control, &Entry::control) - entries.begin();
}
template <class Entry>
std::ptrdiff_t sizeOf(const std::vector<Entry>& entries) {
    return static_cast<std::ptrdiff_t>(entries.size());
}

TEST(ControlNames, AFormThatDisagreesWithTheRowsIsReported) {
    TForm1 form([](const std::string&) {});
    std::vector<ControlLayout> rows = copyOf(view::controlLayouts);
    entryOf(rows, &TForm1::CalcOut).kind = Kind::Edit;
    entryOf(rows, &TForm1::PC16).kind = Kind::FlatEdit;
    entryOf(rows, &TForm1::Label4).name = "Label44";
    std::erase_if(rows, [](const ControlLayout& row) { return row.name == "Output2"; });
    EXPECT_EQ(
        formFaults(form, rows),
        (std::vector<std::string>{
            "Label44: the control calls itself Label4", "PC16: an input laid out as a display",
            "CalcOut: a display laid out as an input", "Output2: no layout row"}));
}

// The rules that layout.cpp asserts of the real tables, each on a table with one slip.
TEST(ControlNames, ASlipInAnyTableIsFoundAtItsPlace) {
    const std::vector<ControlLayout> rows = copyOf(view::controlLayouts);

    std::vector<ControlLayout> otherKind = rows;
    entryOf(otherKind, &TForm1::LeInput).kind = Kind::Label;
    std::vector<ControlLayout> doubled = rows;
    doubled.push_back(*view::rowOf(rows, &TForm1::LeInput));
    std::vector<ControlLayout> inABevel = rows;
    entryOf(inABevel, &TForm1::FFac).parent = &TForm1::Bevel1;
    std::vector<ControlLayout> groupLater = rows;
    std::swap(entryOf(groupLater, &TForm1::GroupBox1), entryOf(groupLater, &TForm1::FrameF));
    auto rowsWithout = [&rows](const view::ControlMember& control) {
        std::vector<ControlLayout> fewer = rows;
        std::erase_if(fewer,
                      [&control](const ControlLayout& row) { return row.control == control; });
        return fewer;
    };

    const std::vector<view::ControlMember> windowOrder{&TForm1::LangBox, &TForm1::Label9};
    const std::vector<view::ControlMember> windowOrderOnAPage{&TForm1::LeInput};

    const std::vector<view::KeyboardStop> stops = copyOf(view::pageKeyboardOrder);
    std::vector<view::KeyboardStop> wrongPage = stops;
    entryOf(wrongPage, &TForm1::LeInput).page = &TForm1::TabSheet2;
    std::vector<view::KeyboardStop> plainLabel = stops;
    entryOf(plainLabel, &TForm1::Label28).control = &TForm1::Label29;  // text, not a link
    std::vector<view::KeyboardStop> stopTwice = stops;
    stopTwice.push_back(stops.front());
    // A control of the group box is on the group box's page.
    std::vector<view::KeyboardStop> groupOffItsPage = stops;
    entryOf(groupOffItsPage, &TForm1::FFac).page = &TForm1::TabSheet1;

    const std::vector<view::SpokenLabel> labels = copyOf(view::spokenLabels);
    const std::vector<view::SpokenText> texts = copyOf(view::spokenTexts);
    std::vector<view::SpokenText> textTwice = texts;
    textTwice.push_back(texts.back());

    const std::vector<view::SpokenResult> results = copyOf(view::spokenResults);
    std::vector<view::SpokenResult> resultOfAnotherPage = results;
    entryOf(resultOfAnotherPage, &TForm1::Output).page = &TForm1::TabSheet2;
    std::vector<view::SpokenResult> inputAsResult = results;
    entryOf(inputAsResult, &TForm1::Output2).control =
        &TForm1::DiInput2;  // on its page, typed into

    struct Case {
        const char* name;
        std::ptrdiff_t found;
        std::ptrdiff_t expected;
    };
    const Case cases[] = {
        {"RowOfAnotherKind", view::rowOfAnotherKind(otherKind), placeOf(rows, &TForm1::LeInput)},
        {"SecondRow", view::secondRow(doubled), sizeOf(rows)},
        {"ParentIsNoGroupBox", view::rowBeforeItsGroupBox(inABevel), placeOf(rows, &TForm1::FFac)},
        {"GroupBoxAfterItsChild", view::rowBeforeItsGroupBox(groupLater),
         placeOf(rows, &TForm1::GroupBox1)},
        {"WindowStopThatTakesNoKeys", view::windowStopElsewhere(rows, windowOrder), 1},
        {"WindowStopOnAPage", view::windowStopElsewhere(rows, windowOrderOnAPage), 0},
        {"StopOnAnotherPage", view::stopOffItsPage(rows, wrongPage), 0},
        {"StopOnAPlainLabel", view::stopOffItsPage(rows, plainLabel),
         placeOf(stops, &TForm1::Label28)},
        {"StopTwice", view::stopOffItsPage(rows, stopTwice), sizeOf(stops)},
        {"StopOfTheGroupBoxOffItsPage", view::stopOffItsPage(rows, groupOffItsPage),
         placeOf(stops, &TForm1::FFac)},
        {"SpokenLabelOfAControlNotShown",
         view::spokenLabelOfNoRow(rowsWithout(&TForm1::Output2), labels),
         placeOf(labels, &TForm1::Output2)},
        {"SpokenTextOfAControlNotShown",
         view::spokenTextOfNoRow(rowsWithout(&TForm1::Memo1), texts),
         placeOf(texts, &TForm1::Memo1)},
        {"SpokenTextTwice", view::spokenTextOfNoRow(rows, textTwice), sizeOf(texts)},
        {"ResultOfAnotherPage", view::resultOffItsPage(rows, resultOfAnotherPage),
         placeOf(results, &TForm1::Output)},
        {"ResultThatIsAnInput", view::resultOffItsPage(rows, inputAsResult),
         placeOf(results, &TForm1::Output2)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.name;
}

}  // namespace
