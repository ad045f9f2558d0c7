// The fixed texts of the Help! and About pages, as the form shows them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "app/content.h"
#include "app/form.h"

namespace {

using namespace tolvane;

// The help text as the user is to read it, word for word with its trailing blanks, kept once
// beside the tests (the window's tests read it too): the program's text is held against it, never
// against a copy of its own.
std::string expectedHelpText() {
    const auto path = std::filesystem::path(TOLVANE_HELP_TEXT);
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << "cannot read " << path;
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The file's last newline ends the text's last, empty line; the memo's lines are only
    // separated.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

TEST(HelpText, IsTheGivenTextWordForWord) {
    const std::string expected = expectedHelpText();
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(std::string(content::helpText), expected);
}

TEST(HelpText, IsWhatTheHelpMemoShows) {
    TForm1 form([](const std::string&) {});
    EXPECT_EQ(form.Memo1.text(), content::helpText);
}

std::string_view hostOf(std::string_view url) {
    url.remove_prefix(url.find("://") + 3);
    return url.substr(0, url.find('/'));
}

bool isExampleDomain(std::string_view host) {
    for (std::string_view domain : {"example.org", "example.com"}) {
        if (host == domain) return true;
        if (host.size() > domain.size() && host.ends_with(domain) &&
            host[host.size() - domain.size() - 1] == '.') {
            return true;
        }
    }
    return false;
}

TEST(AboutPage, WebLabelsShowFullUrlsOnReservedExampleDomains) {
    TForm1 form([](const std::string&) {});
    for (const Label* label : {&form.Label26, &form.Label22}) {
        const std::string& url = label->caption();
        EXPECT_TRUE(url.starts_with("https://") || url.starts_with("http://")) << url;
        EXPECT_TRUE(isExampleDomain(hostOf(url))) << url;
    }
    EXPECT_NE(form.Label26.caption(), form.Label22.caption());
    EXPECT_EQ(form.Label26.caption(), content::webAddress1);
    EXPECT_EQ(form.Label22.caption(), content::webAddress2);
}

TEST(AboutPage, MailLabelsShowBareAddressesOnReservedExampleDomains) {
    TForm1 form([](const std::string&) {});
    for (const Label* label : {&form.Label25, &form.Label28}) {
        const std::string& address = label->caption();
        EXPECT_FALSE(address.starts_with("mailto:")) << address;
        const auto at = address.find('@');
        ASSERT_NE(at, std::string::npos) << address;
        EXPECT_GT(at, 0u) << address;
        EXPECT_EQ(address.find_first_of(" @", at + 1), std::string::npos) << address;
        EXPECT_TRUE(isExampleDomain(std::string_view(address).substr(at + 1))) << address;
    }
    EXPECT_NE(form.Label25.caption(), form.Label28.caption());
    EXPECT_EQ(form.Label25.caption(), content::mailAddress1);
    EXPECT_EQ(form.Label28.caption(), content::mailAddress2);
}

TEST(AboutPage, CreditAndThanksAreFilledIn) {
    TForm1 form([](const std::string&) {});
    EXPECT_NE(form.Label24.caption().find("2001"), std::string::npos) << form.Label24.caption();
    EXPECT_NE(form.Label24.caption().find("Tolvane"), std::string::npos) << form.Label24.caption();
    EXPECT_FALSE(form.Label30.caption().empty());
}

}  // namespace
