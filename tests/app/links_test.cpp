// The About links and the logo banner: what each click hands to the desktop's opener, and that a
// failing opener stays silent.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/form.h"
#include "base/error.h"

namespace {

using namespace tolvane;

// shown is declared before form, so it already exists if the form's error callback runs while the
// form is constructed. The opener is installed only after form is complete and records every
// address it receives.
struct LinkForm {
    std::vector<std::string> shown;   // error box texts
    std::vector<std::string> opened;  // addresses handed to the opener
    TForm1 form{[this](const std::string& text) { shown.push_back(text); }};
    LinkForm() {
        form.setUrlOpener([this](const std::string& address) { opened.push_back(address); });
    }
};

// The name labels failure messages; click performs the user's click on a fresh form.
struct Link {
    const char* name;
    std::function<void(TForm1&)> click;
    // What the click must open, derived from what the window shows.
    std::function<std::string(TForm1&)> shownAddress;
};

// A function-local static, built once on first use. Its lambdas capture nothing, so the same table
// serves every form. The two mail labels must open their caption prefixed for mail, and Image9
// must open what Label26 shows.
const std::vector<Link>& links() {
    static const std::vector<Link> table = {
        {"Label26", [](TForm1& f) { f.Label26.click(); },
         [](TForm1& f) { return f.Label26.caption(); }},
        {"Label22", [](TForm1& f) { f.Label22.click(); },
         [](TForm1& f) { return f.Label22.caption(); }},
        {"Label25", [](TForm1& f) { f.Label25.click(); },
         [](TForm1& f) { return "mailto:" + f.Label25.caption(); }},
        {"Label28", [](TForm1& f) { f.Label28.click(); },
         [](TForm1& f) { return "mailto:" + f.Label28.caption(); }},
        {"Image9", [](TForm1& f) { f.Image9.click(); },
         [](TForm1& f) { return f.Label26.caption(); }},
    };
    return table;
}

// Each link gets its own form, so opened must hold exactly one entry, and no error box may appear.
TEST(Links, EachClickOpensTheAddressItsLabelShowsOnce) {
    for (const Link& link : links()) {
        LinkForm t;
        link.click(t.form);
        EXPECT_EQ(t.opened, std::vector<std::string>{link.shownAddress(t.form)}) << link.name;
        EXPECT_TRUE(t.shown.empty()) << link.name;
    }
}

// A single form is clicked through the whole table, so the opened list follows the table order.
TEST(Links, TheFixedAddressesAreExact) {
    LinkForm t;
    for (const Link& link : links()) link.click(t.form);
    EXPECT_EQ(t.opened, (std::vector<std::string>{
                            "https://example.org/",
                            "https://example.com/",
                            "mailto:author@example.org",
                            "mailto:support@example.com",
                            "https://example.org/",
                        }));
}

// Changing Label26's caption after construction does not change what a click opens; the opener
// still receives the caption it had before.
TEST(Links, TheAddressIsFixedNotReadFromTheLabel) {
    LinkForm t;
    const std::string before = t.form.Label26.caption();
    t.form.Label26.setCaption("https://changed.example.net/");
    t.form.Label26.click();
    EXPECT_EQ(t.opened, std::vector<std::string>{before});
}

// Repeated clicks are not merged: each click calls the opener again.
TEST(Links, RepeatedClicksOpenOncePerClick) {
    LinkForm t;
    t.form.Label25.click();
    t.form.Label25.click();
    t.form.Image9.click();
    EXPECT_EQ(t.opened,
              (std::vector<std::string>{"mailto:author@example.org", "mailto:author@example.org",
                                        "https://example.org/"}));
}

// Each factory takes calls by reference, so the opener it returns counts its own calls.
TEST(Links, AFailingOpenerShowsNothingAndLaterClicksStillWork) {
    using Opener = std::function<void(const std::string&)>;
    struct Case {
        const char* name;
        std::function<Opener(int&)> opener;
    };
    const Case cases[] = {
        {"reports failure",
         [](int& calls) -> Opener {
             return [&calls](const std::string&) {
                 ++calls;
                 return false;
             };
         }},
        {"throws a standard error",
         [](int& calls) -> Opener {
             return [&calls](const std::string&) {
                 ++calls;
                 throw std::runtime_error("no handler for the address");
             };
         }},
        {"throws the program's error",
         [](int& calls) -> Opener {
             return [&calls](const std::string&) {
                 ++calls;
                 throw Error("No application is associated with the address");
             };
         }},
    };
    // Every link is clicked twice with a failing opener. Neither click throws, the second still
    // reaches the opener, so calls is 2, and no error box appears.
    for (const Case& c : cases) {
        for (const Link& link : links()) {
            LinkForm t;
            int calls = 0;
            t.form.setUrlOpener(c.opener(calls));
            EXPECT_NO_THROW(link.click(t.form)) << c.name << ", " << link.name;
            EXPECT_NO_THROW(link.click(t.form)) << c.name << ", " << link.name;
            EXPECT_EQ(calls, 2) << c.name << ", " << link.name;
            EXPECT_TRUE(t.shown.empty()) << c.name << ", " << link.name;
        }
    }
}

// With no opener installed, a click neither throws nor shows anything.
TEST(Links, WithoutAnOpenerAClickDoesNothing) {
    std::vector<std::string> shown;
    TForm1 form([&](const std::string& text) { shown.push_back(text); });
    for (const Link& link : links()) EXPECT_NO_THROW(link.click(form)) << link.name;
    EXPECT_TRUE(shown.empty());
}

}  // namespace
