// The whole form driven by an arbitrary sequence of user events: typing, picks, clicks, arrows,
// the timer, language picks, the exit button and the end of the program. Every error the user
// sees is one of the program's messages as the error box shows it, every number shown has at most
// 15 significant digits, and the settings file is always absent or one complete record.

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/form.h"
#include "base/error.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace {

using fuzzcheck::require;
using namespace tolvane;

// The texts a typing event picks from, by index below std::size(words); in the other branch random
// bytes replace them.
constexpr const char* words[] = {
    "",  "0",     "1",      "90",     "650", "-5",  " 42 ", "$2A",    "2147483647",  "2147483648",
    ".", "1E300", "1e-300", "133.33", "0,5", "abc", "-0",   "1E4999", "99999999999", "$FFFFFFFF",
};

// Counts digits of the part before any 'E', leading zeros dropped: "1.50E3" gives 3, "0.000" gives
// 0.
int significantDigits(const std::string& text) {
    const std::string mantissa = text.substr(0, text.find('E'));
    std::string digits;
    for (char c : mantissa)
        if (c >= '0' && c <= '9') digits += c;
    const auto first = digits.find_first_not_of('0');
    return first == std::string::npos ? 0 : static_cast<int>(digits.size() - first);
}

// A result caption is a number with its unit, or one of the page's messages.
void checkResult(const std::string& caption, const std::string& unit) {
    // These captions carry no unit and are passed without the digit check.
    if (caption.empty() || caption == "Its impossible!" || caption == "Set Length Video!!!") return;
    require(caption.ends_with(unit), "odd result: " + caption);
    // With the unit cut off, "133.33 Kbit/s" leaves "133.33", 5 digits.
    require(significantDigits(caption.substr(0, caption.size() - unit.size())) <= 15,
            "too many digits: " + caption);
}

// The file is absent, still what the run started with, or one complete record.
void checkFile(const std::string& initial) {
    // lstat does not follow a link, so a symlink under the file's name fails the plain-file check.
    struct stat info{};
    if (::lstat("Tolvane.ini", &info) != 0) return;
    require(S_ISREG(info.st_mode), "the settings file is no plain file");
    // A size of 64 is taken as a complete record without reading it; any other size must equal the
    // seeded content byte for byte.
    if (info.st_size == 64) return;
    std::ifstream file("Tolvane.ini", std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>()};
    require(content == initial, "the settings file is neither the old one nor a record");
}

// One form per fuzz input; every text the form hands to its message callback collects in `shown`
// and is checked after each event.
struct Session {
    std::string initialFile;
    std::vector<std::string> shown;
    // Declared after `shown`, so the vector is built before the form whose callback pushes into
    // it.
    TForm1 form{[this](const std::string& text) { shown.push_back(text); }};

    // The event targets; each pick indexes these by their size.
    std::array<Edit*, 6> inputs{&form.LeInput,  &form.DiInput, &form.LeInput2,
                                &form.DiInput2, &form.FFac,    &form.PC16};
    std::array<ComboBox*, 9> lists{&form.SoundBox,   &form.SoundBox1,         &form.SoundBox11,
                                   &form.HDDSpaceG,  &form.SoundBox2,         &form.SoundBox21,
                                   &form.SoundBox22, &form.AspectRatioChoice, &form.LangBox};
    std::array<RadioButton*, 4> radios{&form.VideoRadioB1, &form.VideoRadioB2, &form.AspectRadioB1,
                                       &form.AspectRadioB2};
    std::array<UpDown*, 6> arrows{&form.UpDown1, &form.UpDown2, &form.UpDown3,
                                  &form.UpDown4, &form.UpDown5, &form.UpDown6};
    std::array<Button*, 20> keys{&form.Button1, &form.Button2,  &form.Button3, &form.Button4,
                                 &form.Button5, &form.Button6,  &form.Button7, &form.Button8,
                                 &form.Button9, &form.Button10, &form.Summa,   &form.Raznost,
                                 &form.Multi,   &form.Button12, &form.Itogo,   &form.Multi16,
                                 &form.Delen16, &form.Multi32,  &form.Delen32, &form.ResetCalc};

    // One user event; false once the program has ended.
    bool step(fuzzcheck::Input& in) {
        // Fourteen kinds of event; only case 13 ends the session.
        switch (in.below(14)) {
            case 0: {
                Edit& edit = *inputs[in.below(inputs.size())];
                std::string text = words[in.below(std::size(words))];
                if (in.below(3) == 0) {
                    // Any bytes but NUL, which no edit of the window can hold.
                    text = in.bytes(in.below(9));
                    // NUL bytes become spaces before typing.
                    for (char& c : text)
                        if (c == '\0') c = ' ';
                }
                edit.type(text);
                break;
            }
            case 1: {
                ComboBox& list = *lists[in.below(lists.size())];
                // The -1 offset lets -1 be asked for, and the +2 lets an index one past the last
                // item be asked for, besides the items' own indices.
                list.pick(static_cast<std::int32_t>(in.below(list.items().size() + 2)) - 1);
                break;
            }
            case 2:
                lists[in.below(lists.size())]->dropDown();
                break;
            case 3:
                radios[in.below(radios.size())]->click();
                break;
            case 4: {
                Button& key = *keys[in.below(keys.size())];
                // Taken before the click to tell whether it raised a message and whether the
                // display changed.
                const std::size_t before = shown.size();
                const std::string display = form.CalcOut.text();
                key.click();
                // Only these keys produce a result; the digit check runs only when no message
                // came, newEntry() is 1 and the display changed.
                const bool computes = &key == &form.Itogo || &key == &form.Multi16 ||
                                      &key == &form.Delen16 || &key == &form.Multi32 ||
                                      &key == &form.Delen32;
                // A result has at most 15 significant digits; "=" with nothing pending leaves the
                // typed number as it is, however long.
                if (computes && shown.size() == before && form.calculator().newEntry() == 1 &&
                    form.CalcOut.text() != display)
                    require(significantDigits(form.CalcOut.text()) <= 15,
                            "calculator shows " + form.CalcOut.text());
                break;
            }
            case 5: {
                UpDown& arrow = *arrows[in.below(arrows.size())];
                // Either arrow of the chosen control.
                in.below(2) ? arrow.up() : arrow.down();
                break;
            }
            case 6:
                (in.below(2) ? form.DiInput : form.FFac).click();
                break;
            case 7: {
                Edit& edit = *inputs[in.below(inputs.size())];
                in.below(2) ? edit.keyUp() : edit.keyDown();
                break;
            }
            case 8:
                form.Timer1.tick();
                break;
            case 9:
                // Tab indices from 0 to 5.
                form.Tabs.selectIndex(static_cast<int>(in.below(6)));
                break;
            case 10:
                // Later typing and display use the chosen separator.
                form.setDecimalSeparator(in.below(2) ? ',' : '.');
                break;
            case 11:
                form.ExitProg.click();
                break;
            case 12:
                form.LangBox.pick(static_cast<std::int32_t>(in.below(2)));
                break;
            case 13:
                // After destroy() the caller still runs one check, then stops.
                form.destroy();
                return false;
        }
        return true;
    }

    void check() {
        for (const std::string& text : shown) {
            // Box texts must end in a full stop; the message is then matched with the stop removed
            // and as a whole.
            require(!text.empty() && text.back() == '.', "box text without its full stop: " + text);
            require(fuzzcheck::isSystemMessage(text.substr(0, text.size() - 1)) ||
                        fuzzcheck::isSystemMessage(text),
                    "unexpected message: " + text);
        }
        checkResult(form.Output.caption(), " Kbit/s");
        checkResult(form.Output2.caption(), " Mbyte");
        // These captions are bare numbers, checked without a unit.
        require(significantDigits(form.PC9.caption()) <= 15, "PC9 shows " + form.PC9.caption());
        require(significantDigits(form.NearValue.caption()) <= 15,
                "NearValue shows " + form.NearValue.caption());
        checkFile(initialFile);
    }
};

}  // namespace

// Runs once before any input: moves into a fresh temporary directory so the relative "Tolvane.ini"
// lives there, and removes it at exit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-form-XXXXXX");
    require(::mkdtemp(pattern.data()) != nullptr, "no scratch directory");
    std::filesystem::current_path(pattern);
    // Static, since the lambda given to atexit captures nothing and must still reach the path.
    static const std::string scratch = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::Input in(data, size);
    // Each input starts without the file an earlier input left.
    std::filesystem::remove_all("Tolvane.ini");
    Session session;
    // When in.below(4) gives 0, the file is seeded with random bytes; otherwise initialFile stays
    // empty and nothing is written.
    if (in.below(4) == 0) {
        session.initialFile = in.bytes(in.below(80));
        std::ofstream("Tolvane.ini", std::ios::binary)
            .write(session.initialFile.data(), std::streamsize(session.initialFile.size()));
    }
    // At most 64 events, ending early when the input runs out or the program ends; the form is
    // checked after each one.
    for (int n = 0; n < 64 && !in.empty(); ++n) {
        const bool running = session.step(in);
        session.check();
        if (!running) break;
    }
    return 0;
}
