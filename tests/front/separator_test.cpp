// The terminal program's decimal separator, from the table written at build time, against the
// window's rule on Qt's own answer for the same locale name: every language code Qt takes with
// every territory, with each script of its locales and with scripts none of them uses; every locale
// the C library supports, as LANG names them; and names Qt reads in its own way.

#include "front/locale_separator.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <cctype>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "calc/numbers.h"

namespace {

using tolvane::front::decimalSeparatorForLocale;

// What the window takes for the name: QLocale::system() reads the variable's bytes as Latin-1 and
// asks QLocale for that name; the window keeps a plain one-character decimal point.
char windowSeparator(const std::string& name) {
    const QString point = QLocale(QString::fromLatin1(name)).decimalPoint();
    if (point.size() != 1) return '.';
    return tolvane::calc::decimalSeparatorFor(point.front().unicode());
}

// Counts the names checked and reports the first few that differ, with the rest counted.
class Comparison {
public:
    void check(const std::string& name) {
        ++checked_;
        const char window = windowSeparator(name), terminal = decimalSeparatorForLocale(name);
        if (window == terminal) return;
        if (++differ_ <= 20) {
            ADD_FAILURE() << "'" << name << "': the window takes '" << window
                          << "', the terminal program '" << terminal << "'";
        }
    }
    ~Comparison() {
        EXPECT_EQ(differ_, 0) << "of " << checked_ << " names";
        EXPECT_GT(checked_, 0);
    }

private:
    int checked_ = 0, differ_ = 0;
};

std::vector<std::string> territoryCodes() {
    std::vector<std::string> codes{""};
    for (int t = QLocale::AnyTerritory + 1; t <= QLocale::LastTerritory; ++t) {
        const QString code = QLocale::territoryToCode(QLocale::Territory(t));
        if (!code.isEmpty()) codes.push_back(code.toStdString());
    }
    return codes;
}

std::string joined(const std::string& language, const std::string& script,
                   const std::string& territory) {
    std::string name = language;
    if (!script.empty()) name += "_" + script;
    if (!territory.empty()) name += "_" + territory;
    return name;
}

TEST(TerminalSeparator, IsTheWindowsForEveryLanguageTerritoryAndScript) {
    const std::vector<std::string> territories = territoryCodes();
    std::vector<std::string> allScripts;
    for (int s = QLocale::AnyScript + 1; s <= QLocale::LastScript; ++s)
        allScripts.push_back(QLocale::scriptToCode(QLocale::Script(s)).toStdString());

    Comparison comparison;
    std::set<int> languagesSeen;
    for (int language = QLocale::C + 1; language <= QLocale::LastLanguage; ++language) {
        const std::string code = QLocale::languageToCode(QLocale::Language(language)).toStdString();
        if (code.empty()) continue;
        languagesSeen.insert(language);
        std::set<std::string> scripts{""};
        for (const QLocale& l : QLocale::matchingLocales(QLocale::Language(language),
                                                         QLocale::AnyScript, QLocale::AnyTerritory))
            scripts.insert(QLocale::scriptToCode(l.script()).toStdString());
        // Scripts none of its locales uses, a different few for each language.
        for (std::size_t k = 0; k < 3; ++k)
            scripts.insert(
                allScripts[(static_cast<std::size_t>(language) * 37 + k * 53) % allScripts.size()]);
        for (const std::string& script : scripts) {
            for (const std::string& territory : territories)
                comparison.check(joined(code, script, territory));
        }
    }
    EXPECT_GT(languagesSeen.size(), 300u);
}

TEST(TerminalSeparator, IsTheWindowsForEveryCodeOfALanguageInEitherCase) {
    // ISO 639's other codes (deu, ger) and the old ones (iw, no), with the territories of the
    // language's locales and a few others, in small and capital letters.
    Comparison comparison;
    int codes = 0;
    const auto tryCode = [&](const std::string& code) {
        const QLocale::Language language = QLocale::codeToLanguage(QString::fromStdString(code));
        if (language == QLocale::AnyLanguage) return;
        ++codes;
        std::set<std::string> territories{"", "US", "DE", "CH", "419", "ZZ"};
        for (const QLocale& l :
             QLocale::matchingLocales(language, QLocale::AnyScript, QLocale::AnyTerritory))
            territories.insert(QLocale::territoryToCode(l.territory()).toStdString());
        for (const std::string& territory : territories) {
            comparison.check(joined(code, "", territory));
            std::string shouting = code + "-" + territory;
            for (char& c : shouting) c = static_cast<char>(std::toupper(c));
            comparison.check(shouting);
            std::string lower = joined(code, "", territory);
            for (char& c : lower) c = static_cast<char>(std::tolower(c));
            comparison.check(lower + ".utf8");
        }
    };
    for (char a = 'a'; a <= 'z'; ++a) {
        for (char b = 'a'; b <= 'z'; ++b) {
            tryCode(std::string{a, b});
            for (char c = 'a'; c <= 'z'; ++c) tryCode(std::string{a, b, c});
        }
    }
    EXPECT_GT(codes, 300);
}

TEST(TerminalSeparator, IsTheWindowsForEveryLocaleTheCLibrarySupports) {
    std::ifstream supported("/usr/share/i18n/SUPPORTED");
    ASSERT_TRUE(supported) << "no /usr/share/i18n/SUPPORTED (Debian's package 'locales')";
    Comparison comparison;
    int names = 0;
    for (std::string line; std::getline(supported, line);) {
        const std::string name = line.substr(0, line.find(' '));
        if (name.empty() || name.front() == '#') continue;
        ++names;
        // As written there, as locale -a and locale-gen write it, and with only its language.
        const std::string base = name.substr(0, name.find_first_of(".@"));
        const std::string modifier =
            name.find('@') == std::string::npos ? "" : name.substr(name.find('@'));
        for (const std::string& variant :
             {name, base + ".utf8" + modifier, base + ".UTF-8" + modifier, base + modifier,
              base.substr(0, base.find('_'))})
            comparison.check(variant);
    }
    EXPECT_GT(names, 400);
}

TEST(TerminalSeparator, IsTheWindowsForNamesQtReadsInItsOwnWay) {
    Comparison comparison;
    for (const std::string name : {"",           "C",
                                   "C.UTF-8",    "C.utf8",
                                   "POSIX",      "c",
                                   "posix",      "en_US_POSIX",
                                   "de_POSIX",   "de_DE_POSIX",
                                   "de_de",      "DE_de",
                                   "de-DE",      "de__DE",
                                   "_DE",        "de_",
                                   "de.",        "de@euro",
                                   "de_DE_foo",  "de_1234_DE",
                                   "de_Latn_DE", "de_latn_DE",
                                   "de_LATN_DE", "sr_Latn",
                                   "sr_Cyrl_ME", "sr_latn_ME",
                                   "sr-Latn-ME", "uz_Arab",
                                   "es_419",     "es_419.UTF-8",
                                   "pt_BR",      "fr_CA",
                                   "de_CH",      "it_CH",
                                   "de_LI",      "ar_EG",
                                   "fa_IR",      "x",
                                   "xx",         "xxx_YY",
                                   "deutsch",    "d3_DE",
                                   "de_D3",      "dé_DE",
                                   "de_DE\xff",  "\xff",
                                   "de DE",      "de_DE.UTF-8@euro@x",
                                   "de/DE",      "iw_IL",
                                   "in_ID",      "no_NO",
                                   "nb_NO",      "nn_NO",
                                   "tl_PH",      "sh_RS",
                                   "mo_MD",      "ji"})
        comparison.check(name);
}

TEST(TerminalSeparator, TakesTheLocaleTheWindowTakesFromTheEnvironment) {
    using tolvane::front::numericLocaleName;
    EXPECT_EQ(numericLocaleName(nullptr, nullptr, nullptr), "C");
    EXPECT_EQ(numericLocaleName("", "", ""), "C");
    EXPECT_EQ(numericLocaleName(nullptr, nullptr, "ru_RU.UTF-8"), "ru_RU.UTF-8");
    EXPECT_EQ(numericLocaleName(nullptr, "de_DE", "C"), "de_DE");
    EXPECT_EQ(numericLocaleName("", "de_DE", "C"), "de_DE");
    EXPECT_EQ(numericLocaleName("fr_CH", "C", "ru_RU"), "fr_CH");
    EXPECT_EQ(numericLocaleName("C", "ru_RU", "ru_RU"), "C");
}

}  // namespace
