// Writes down, at build time, which decimal separator the window takes for every locale name Qt can
// tell apart, so that the terminal program reads and writes numbers as the window does without
// loading Qt:
//
//   separator_table_tool OUTPUT
//
// The window asks QLocale for the name that LC_ALL, LC_NUMERIC or LANG holds. Qt splits the name
// into a language, a script and a territory code, maps each to its own number and looks the three
// up in its locale data, falling back through CLDR's likely subtags. The table holds the first part
// as lists of the codes Qt accepts, and the second as an answer for every combination: each
// language's separator, and the combinations of script and territory where it differs. A script
// that none of a language's locales is written in is looked up as one of them all; Qt falls back
// for all of them alike.

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QString>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <tuple>
#include <vector>

#include "calc/numbers.h"

namespace {

// Stands for a script that none of a language's locales uses.
constexpr int otherScript = 0xffff;

// The window's rule: the locale's decimal point when it is one character a number cannot contain.
char windowSeparator(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    if (point.size() != 1) return '.';
    return tolvane::calc::decimalSeparatorFor(point.front().unicode());
}

QString latin(std::initializer_list<char> letters) {
    return QString::fromLatin1(letters.begin(), static_cast<qsizetype>(letters.size()));
}

struct Code {
    QString code;
    int id;
};

std::vector<Code> languageCodes() {
    // Every code of two or three letters that Qt takes for a language: ISO 639's several codes
    // for the same language, and the older ones it still knows (iw, in, no, ...).
    std::vector<Code> codes;
    const auto tryCode = [&codes](const QString& code) {
        const QLocale::Language language = QLocale::codeToLanguage(code);
        if (language != QLocale::AnyLanguage) codes.push_back({code, language});
    };
    for (char a = 'a'; a <= 'z'; ++a) {
        for (char b = 'a'; b <= 'z'; ++b) {
            tryCode(latin({a, b}));
            for (char c = 'a'; c <= 'z'; ++c) tryCode(latin({a, b, c}));
        }
    }
    return codes;
}

std::vector<Code> territoryCodes() {
    // Two letters, or three digits (UN M.49 regions such as 419, Latin America); three letters too,
    // should Qt ever take them.
    std::vector<Code> codes;
    const auto tryCode = [&codes](const QString& code) {
        const QLocale::Territory territory = QLocale::codeToTerritory(code);
        if (territory != QLocale::AnyTerritory) codes.push_back({code, territory});
    };
    for (char a = 'A'; a <= 'Z'; ++a) {
        for (char b = 'A'; b <= 'Z'; ++b) {
            tryCode(latin({a, b}));
            for (char c = 'A'; c <= 'Z'; ++c) tryCode(latin({a, b, c}));
        }
    }
    for (int n = 0; n < 1000; ++n) tryCode(QStringLiteral("%1").arg(n, 3, 10, QChar('0')));
    return codes;
}

std::vector<Code> scriptCodes() {
    // A script is recognised only as Qt spells it, a capital and three small letters.
    std::vector<Code> codes;
    for (int script = QLocale::AnyScript + 1; script <= QLocale::LastScript; ++script) {
        const QString code = QLocale::scriptToCode(QLocale::Script(script));
        if (!code.isEmpty()) codes.push_back({code, script});
    }
    return codes;
}

QString nameOf(const QString& language, const QString& script, const QString& territory) {
    QString name = language;
    if (!script.isEmpty()) name += u'_' + script;
    if (!territory.isEmpty()) name += u'_' + territory;
    return name;
}

bool sortedByCode(const Code& a, const Code& b) { return a.code < b.code; }

void fail(const char* what) {
    std::fprintf(stderr, "separator_table_tool: %s\n", what);
    std::exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) fail("usage: separator_table_tool OUTPUT");

    std::vector<Code> languages = languageCodes(), territories = territoryCodes(),
                      scripts = scriptCodes();
    for (auto* list : {&languages, &territories, &scripts})
        std::sort(list->begin(), list->end(), sortedByCode);

    // One code per language and per territory to spell the combinations with, the shortest that
    // Qt takes for it.
    const auto spelling = [](std::vector<Code> codes) {
        std::ranges::stable_sort(codes, {}, [](const Code& c) { return c.code.size(); });
        std::vector<std::pair<int, QString>> first;  // id, code
        std::set<int> seen;
        for (const Code& c : codes) {
            if (seen.insert(c.id).second) first.push_back({c.id, c.code});
        }
        std::ranges::sort(first);
        return first;
    };
    const std::vector<std::pair<int, QString>> spelt = spelling(languages);
    std::vector<Code> territorySpelling{{QString(), QLocale::AnyTerritory}};
    for (const auto& [id, code] : spelling(territories)) territorySpelling.push_back({code, id});

    // Newer Qt takes a territory "POSIX" (en_US_POSIX) for the C locale.
    const bool posixTerritoryIsC = windowSeparator(QLocale(QStringLiteral("de_POSIX"))) == '.' &&
                                   windowSeparator(QLocale(QStringLiteral("de"))) == ',';

    std::vector<int> commaLanguages;
    std::vector<std::tuple<int, int>> ownScripts;             // language, script
    std::vector<std::tuple<int, int, int, bool>> exceptions;  // language, script, territory
    for (const auto& [language, code] : spelt) {
        const bool languageComma = windowSeparator(QLocale(code)) == ',';
        if (languageComma) commaLanguages.push_back(language);

        std::set<int> own;
        for (const QLocale& l : QLocale::matchingLocales(QLocale::Language(language),
                                                         QLocale::AnyScript, QLocale::AnyTerritory))
            own.insert(l.script());
        own.erase(QLocale::AnyScript);
        QString otherCode;
        for (const Code& s : scripts) {
            if (!own.contains(s.id)) {
                otherCode = s.code;
                break;
            }
        }
        std::vector<std::pair<int, QString>> scriptSpelling{{QLocale::AnyScript, QString()}};
        for (const int script : own) {
            ownScripts.push_back({language, script});
            scriptSpelling.push_back({script, QLocale::scriptToCode(QLocale::Script(script))});
        }
        if (!otherCode.isEmpty()) scriptSpelling.push_back({otherScript, otherCode});

        for (const auto& [script, scriptCode] : scriptSpelling) {
            for (const Code& territory : territorySpelling) {
                const QString name = nameOf(code, scriptCode, territory.code);
                const bool comma = windowSeparator(QLocale(name)) == ',';
                if (comma != languageComma)
                    exceptions.push_back({language, script, territory.id, comma});
            }
        }
    }
    std::sort(ownScripts.begin(), ownScripts.end());
    std::sort(exceptions.begin(), exceptions.end());

    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly)) fail("cannot write the output");
    QTextStream out(&file);
    out << "// The window's decimal separator for each locale name, as Qt " << QT_VERSION_STR
        << " gives it.\n// Written by separator_table_tool at build time.\n\n";
    const auto codeList = [&out](const char* name, const std::vector<Code>& codes) {
        out << "inline constexpr LocaleCode " << name << "[] = {\n";
        for (const Code& c : codes) out << "    {\"" << c.code << "\", " << c.id << "},\n";
        out << "};\n\n";
    };
    codeList("languageCodes", languages);
    codeList("scriptCodes", scripts);
    codeList("territoryCodes", territories);
    out << "inline constexpr bool posixTerritoryIsC = " << (posixTerritoryIsC ? "true" : "false")
        << ";\n\n";
    out << "inline constexpr std::uint16_t commaLanguages[] = {";
    for (std::size_t i = 0; i < commaLanguages.size(); ++i)
        out << (i % 16 == 0 ? "\n    " : " ") << commaLanguages[i] << ",";
    out << "\n};\n\n";
    out << "inline constexpr LanguageScript ownScripts[] = {\n";
    for (const auto& [language, script] : ownScripts)
        out << "    {" << language << ", " << script << "},\n";
    out << "};\n\n";
    out << "inline constexpr SeparatorException exceptions[] = {\n";
    for (const auto& [language, script, territory, comma] : exceptions)
        out << "    {{" << language << ", " << script << ", " << territory << "}, "
            << (comma ? "','" : "'.'") << "},\n";
    out << "};\n";
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit()) fail("cannot write the output");
    return 0;
}
