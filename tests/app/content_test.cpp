// The fixed texts of the Help! and About pages, as the form shows them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/content.h"
#include "app/form.h"

namespace {

using namespace tolvane;

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos;
         start = end + 1) {
        lines.emplace_back(text.substr(start, end - start));
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

// A copy of the help text kept beside this test, one line per line and each ending in a newline,
// so that the comparison does not rest on the program's own literal.
std::string referenceHelpText() {
    const auto path = std::filesystem::path(TOLVANE_HELP_TEXT);
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << "cannot read " << path;
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The file's last newline ends the empty last line; the memo's lines are only separated.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

TEST(HelpText, MatchesTheReferenceCopyByteForByte) {
    const std::string expected = referenceHelpText();
    ASSERT_EQ(expected.size(), content::helpText.size());
    EXPECT_EQ(std::string(content::helpText), expected);
}

TEST(HelpText, HasSeventyFourLinesWithTheEmptyOneLast) {
    const auto lines = splitLines(content::helpText);
    ASSERT_EQ(lines.size(), 74u);
    EXPECT_EQ(lines.back(), "");
    EXPECT_NE(lines[72], "");
}

TEST(HelpText, OnlyTheWrappedSentencesKeepATrailingBlank) {
    const auto lines = splitLines(content::helpText);
    std::set<std::size_t> withBlank;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.empty() && line.back() == ' ') {
            withBlank.insert(i + 1);
            EXPECT_NE(line[line.size() - 2], ' ') << "line " << i + 1 << " ends in two blanks";
        }
        EXPECT_EQ(line.find('\r'), std::string::npos) << "line " << i + 1;
        EXPECT_EQ(line.find('\t'), std::string::npos) << "line " << i + 1;
    }
    EXPECT_EQ(withBlank, (std::set<std::size_t>{6, 8, 10, 12, 15, 60}));
}

TEST(HelpText, KeyLinesStandWhereTheyBelong) {
    const auto lines = splitLines(content::helpText);
    ASSERT_EQ(lines.size(), 74u);
    const std::string rule(87, '-');
    struct Row {
        std::size_t number;
        std::string text;
    };
    const Row rows[] = {
        {1, std::string(25, ' ') + std::string(24, '=')},
        {2, std::string(27, ' ') + "Tolvane"},
        {3, std::string(38, ' ') + "Version 1.95"},
        {15, "DO NOT USE THIS CALCULATOR FOR VIDEOS MADE "},
        {18, "What's new in the version 1.95:"},
        {19, rule},
        {20, "[+] Simply Calc! is added"},
        {56, "[+] The \"exit\" button is added"},
        {61, "\"on-fly\""},
        {63, "[-] The buttons \"Rate!\" and \"Space!\" are removed"},
        {71, "P.S. I am terribly sorry for MY extremely BAD English; -))..."},
        {73, "I also very appreciate your comments and suggestions!"},
    };
    for (const Row& row : rows) EXPECT_EQ(lines[row.number - 1], row.text) << "line " << row.number;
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
