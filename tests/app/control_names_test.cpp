// The tables that name controls by string, against the form whose members carry those names. The
// compiler sees none of these joins: a slip in one name otherwise shows only when its page is
// built, or never (a caption that is not applied, a spoken name that stays empty).

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/form.h"
#include "app/view/layout.h"
#include "lang/captions.h"

namespace {

using namespace tolvane;
using view::Kind;

struct NameTables {
    std::span<const view::ControlLayout> layouts = view::controlLayouts;
    std::span<const lang::CaptionRow> captions = lang::CaptionTable;
    std::span<const std::string_view> windowKeyboardOrder = view::windowKeyboardOrder;
    std::span<const view::KeyboardStop> pageKeyboardOrder = view::pageKeyboardOrder;
    std::span<const view::SpokenLabel> spokenLabels = view::spokenLabels;
    std::span<const view::SpokenText> spokenTexts = view::spokenTexts;
    std::span<const view::SpokenResult> spokenResults = view::spokenResults;
};

template <class T>
bool is(const Control* control) {
    return dynamic_cast<const T*>(control) != nullptr;
}

// The model class that the view builds each kind of widget for.
bool modelFits(Kind kind, const Control* control) {
    switch (kind) {
        case Kind::PageControl:
            return is<PageControl>(control);
        case Kind::Label:
            return is<Label>(control);
        case Kind::Picture:
            return is<Image>(control);
        case Kind::Edit:
        case Kind::FlatEdit: {
            // A flat edit is a display: its model must refuse typing too.
            const auto* edit = dynamic_cast<const Edit*>(control);
            return edit && edit->readOnly() == (kind == Kind::FlatEdit);
        }
        case Kind::UpDown:
            return is<UpDown>(control);
        case Kind::ComboBox:
            return is<ComboBox>(control);
        case Kind::RadioButton:
            return is<RadioButton>(control);
        case Kind::Button:
            return is<Button>(control);
        case Kind::Bevel:
        case Kind::GroupBox:
            return is<Decoration>(control);
        case Kind::Memo:
        case Kind::Note:
            return is<Memo>(control);
    }
    return false;
}

// Inputs, keys and the help text; of the labels, only links.
bool takesKeyboard(const view::ControlLayout& row) {
    return row.kind == Kind::Edit || row.kind == Kind::ComboBox || row.kind == Kind::RadioButton ||
           row.kind == Kind::Button || row.kind == Kind::Memo ||
           (row.kind == Kind::Label && row.link);
}

// Every broken join, one line each; none when the tables and the form agree.
std::vector<std::string> nameFaults(const TForm1& form, const NameTables& tables) {
    std::vector<std::string> faults;
    auto fault = [&faults](std::string_view table, std::string_view name, std::string_view what) {
        faults.push_back(std::string(table) + " " + std::string(name) + ": " + std::string(what));
    };
    auto rowOf = [&tables](std::string_view name) -> const view::ControlLayout* {
        const auto found = std::find_if(tables.layouts.begin(), tables.layouts.end(),
                                        [name](const auto& row) { return row.name == name; });
        return found == tables.layouts.end() ? nullptr : &*found;
    };
    // The tab page a row's widget lives on, through the group box; the window for the strip.
    auto pageOf = [&rowOf](const view::ControlLayout& row) {
        const view::ControlLayout* parent = rowOf(row.parent);
        return parent && parent->kind == Kind::GroupBox ? parent->parent : row.parent;
    };
    auto isPage = [&form](std::string_view name) {
        return std::any_of(form.Tabs.pages().begin(), form.Tabs.pages().end(),
                           [name](const TabSheet* page) { return page->name() == name; });
    };

    std::set<std::string_view> laidOut;
    for (const view::ControlLayout& row : tables.layouts) {
        if (!laidOut.insert(row.name).second) fault("layout", row.name, "a second row");
        const Control* control = form.find(row.name);
        if (!control)
            fault("layout", row.name, "no such control");
        else if (!modelFits(row.kind, control))
            fault("layout", row.name, "the control is of another kind");
        // A parent's widget must exist by the time its children are built.
        const bool parentBefore = std::any_of(
            tables.layouts.begin(), tables.layouts.begin() + (&row - tables.layouts.data()),
            [&row](const auto& earlier) {
                return earlier.name == row.parent && earlier.kind == Kind::GroupBox;
            });
        if (row.parent != view::formName && !isPage(row.parent) && !parentBefore)
            fault("layout", row.name, "its parent is no page and no earlier group box");
    }
    // Every control the window shows has its place; the tab pages come with the page control,
    // and the timer shows nothing.
    for (const Control* control : form.controls()) {
        if (is<TabSheet>(control) || is<Timer>(control)) continue;
        if (!laidOut.contains(control->name())) fault("form", control->name(), "no layout row");
    }

    std::set<std::string_view> captioned;
    for (const lang::CaptionRow& row : tables.captions) {
        if (!captioned.insert(row.control).second) fault("caption", row.control, "a second row");
        if (!is<Captioned>(form.find(row.control)))
            fault("caption", row.control, "no control with a caption");
    }

    for (std::string_view name : tables.windowKeyboardOrder) {
        const view::ControlLayout* row = rowOf(name);
        if (!row || row->parent != view::formName || !takesKeyboard(*row))
            fault("window keyboard order", name, "no keyboard control of the window");
    }
    std::set<std::string_view> stops;
    for (const view::KeyboardStop& stop : tables.pageKeyboardOrder) {
        if (!stops.insert(stop.control).second) fault("keyboard order", stop.control, "twice");
        const view::ControlLayout* row = rowOf(stop.control);
        if (!row || pageOf(*row) != stop.page || !takesKeyboard(*row))
            fault("keyboard order", stop.control,
                  "no keyboard control on " + std::string(stop.page));
    }

    for (const view::SpokenLabel& spoken : tables.spokenLabels) {
        if (!rowOf(spoken.control)) fault("spoken label", spoken.control, "not in the layout");
        auto needLabel = [&](std::string_view label) {
            if (!is<Label>(form.find(label)))
                fault("spoken label", spoken.control, std::string(label) + " is no label");
        };
        needLabel(spoken.label);
        if (!spoken.secondLabel.empty()) needLabel(spoken.secondLabel);
    }

    std::set<std::pair<std::string_view, view::Naming>> texts;
    for (const view::SpokenText& spoken : tables.spokenTexts) {
        if (!rowOf(spoken.control)) fault("spoken text", spoken.control, "not in the layout");
        if (!texts.insert({spoken.control, spoken.naming}).second)
            fault("spoken text", spoken.control, "a second text of the same kind");
    }

    // A result is a label or the display that shows it, on the page it is said for.
    for (const view::SpokenResult& result : tables.spokenResults) {
        const view::ControlLayout* row = rowOf(result.control);
        if (!row || pageOf(*row) != result.page ||
            !(row->kind == Kind::Label || row->kind == Kind::FlatEdit))
            fault("spoken result", result.control, "no result on " + std::string(result.page));
    }
    return faults;
}

TEST(ControlNames, EveryTableNamesAControlOfItsKindAndEveryShownControlIsLaidOut) {
    const TForm1 form([](const std::string&) {});
    EXPECT_EQ(nameFaults(form, {}), std::vector<std::string>{});
}

// The check itself, on tables with one slip each.
TEST(ControlNames, ASlipInAnyTableIsReported) {
    const TForm1 form([](const std::string&) {});
    const std::vector<view::ControlLayout> realLayouts(view::controlLayouts.begin(),
                                                       view::controlLayouts.end());
    auto layoutsWith = [&realLayouts](std::string_view name, auto change) {
        std::vector<view::ControlLayout> rows = realLayouts;
        for (view::ControlLayout& row : rows)
            if (row.name == name) change(row);
        return rows;
    };
    auto layoutsWithout = [&realLayouts](std::string_view name) {
        std::vector<view::ControlLayout> rows = realLayouts;
        std::erase_if(rows, [name](const auto& row) { return row.name == name; });
        return rows;
    };

    const auto renamed = layoutsWith("Label4", [](auto& row) { row.name = "Label44"; });
    const auto wrongKind = layoutsWith("LeInput", [](auto& row) { row.kind = Kind::Label; });
    const auto editableDisplay = layoutsWith("CalcOut", [](auto& row) { row.kind = Kind::Edit; });
    const auto lostParent = layoutsWith("FFac", [](auto& row) { row.parent = "GroupBox2"; });
    const auto missing = layoutsWithout("Output2");
    const std::vector<view::ControlLayout> doubled = [&] {
        auto rows = realLayouts;
        rows.push_back(rows.back());
        return rows;
    }();

    std::vector<lang::CaptionRow> captions(lang::CaptionTable.begin(), lang::CaptionTable.end());
    captions[3].control = "SoundBox11";
    std::vector<view::KeyboardStop> stops(view::pageKeyboardOrder.begin(),
                                          view::pageKeyboardOrder.end());
    stops[0].page = "TabSheet2";  // LeInput lives on the VideoRate page
    std::vector<view::SpokenLabel> spoken(view::spokenLabels.begin(), view::spokenLabels.end());
    std::find_if(spoken.begin(), spoken.end(), [](const view::SpokenLabel& row) {
        return row.control == "VideoRadioB2";
    })->secondLabel = "Label99";
    std::vector<view::SpokenText> texts(view::spokenTexts.begin(), view::spokenTexts.end());
    texts.front().control = "Memo2";
    texts.push_back(texts.back());
    const std::string_view windowOrder[] = {"LangBox", "Label9"};
    std::vector<view::KeyboardStop> plainLabelStop = stops;
    plainLabelStop.back().control = "Label29";  // text beside the links, not a link
    std::vector<view::SpokenResult> results(view::spokenResults.begin(), view::spokenResults.end());
    results.front().page = "TabSheet2";  // Output is the VideoRate result

    struct Case {
        const char* name;
        NameTables tables;
        std::string fault;
    };
    const Case cases[] = {
        // A renamed row both names no control and leaves its control without a place.
        {"RowNamesNoControl", {.layouts = renamed}, "layout Label44: no such control"},
        {"RowOfAnotherKind",
         {.layouts = wrongKind},
         "layout LeInput: the control is of another kind"},
        {"DisplayThatTakesTyping",
         {.layouts = editableDisplay},
         "layout CalcOut: the control is of another kind"},
        {"ParentUnknown",
         {.layouts = lostParent},
         "layout FFac: its parent is no page and no earlier group box"},
        {"ShownControlWithoutRow", {.layouts = missing}, "form Output2: no layout row"},
        {"RowTwice", {.layouts = doubled}, "layout Label30: a second row"},
        {"CaptionOfAList", {.captions = captions}, "caption SoundBox11: no control with a caption"},
        {"StopOnTheWrongPage",
         {.pageKeyboardOrder = stops},
         "keyboard order LeInput: no keyboard control on TabSheet2"},
        {"StopOnAPlainLabel",
         {.pageKeyboardOrder = plainLabelStop},
         "keyboard order Label29: no keyboard control on TabSheet4"},
        {"ResultOfAnotherPage",
         {.spokenResults = results},
         "spoken result Output: no result on TabSheet2"},
        {"WindowStopThatTakesNoKeys",
         {.windowKeyboardOrder = windowOrder},
         "window keyboard order Label9: no keyboard control of the window"},
        {"SpokenLabelMissing",
         {.spokenLabels = spoken},
         "spoken label VideoRadioB2: Label99 is no label"},
        {"SpokenTextOfNoControl", {.spokenTexts = texts}, "spoken text Memo2: not in the layout"},
        {"SpokenTextTwice",
         {.spokenTexts = texts},
         "spoken text Image12: a second text of the same kind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> faults = nameFaults(form, c.tables);
        EXPECT_NE(std::find(faults.begin(), faults.end(), c.fault), faults.end())
            << ::testing::PrintToString(faults);
    }
    // The renamed row is reported from both sides, and nothing else is.
    EXPECT_EQ(nameFaults(form, {.layouts = renamed}),
              (std::vector<std::string>{"layout Label44: no such control",
                                        "form Label4: no layout row"}));
}

}  // namespace
