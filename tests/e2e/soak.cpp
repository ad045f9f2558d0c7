// A long run of random real input against the running program: keys (digits, letters, Tab,
// arrows, Return, Escape, ...) and left clicks and wheel turns at random points of its window,
// the tab bar included so that every page is reached. Letters typed into number fields open
// error boxes; the random Return and Escape keys close them again. At the end every box and list
// still open is closed, the window is asked to close as a window manager does, and a box raised by
// a failing save on the way out is closed too.
//
// Between bursts of input the program must answer a _NET_WM_PING: its event loop is then alive
// and has dispatched everything sent before. A failing run prints its seed; the same seed replays
// the same input.
//
//   tolvane_soak run TITLE PID EVENTS SEED SECONDS   drive the window, then close it
//   tolvane_soak record FILE [START]                 check a settings file after the run (that
//                                                    started from the record in START)
//   tolvane_soak make-record FILE SEED                write an odd start record for that seed
//
// Exit status 0 on success, 1 when the program failed a check, 2 on misuse or an X failure.

// The window's layout comes before Xlib, whose macros (None, Bool, ...) would clash with its names.
#include "app/form.h"
#include "app/view/layout.h"
#include "calc/tables.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "xdrive.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tolvane::xdrive::XDriver;

// What the program did wrong; reported with the seed that replays it.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Only a hung program takes this long, however loaded the machine.
constexpr auto pingTimeout = 60s;
constexpr auto closeTimeout = 20s;
constexpr int eventsPerPing = 40;

// Keys, as the driver names them, with how often each is drawn relative to the others. No space
// bar: with the exit button focused it would end the run as a click there would.
struct WeightedKey {
    std::string_view chord;
    int weight;
};
constexpr std::array keys{
    WeightedKey{"Return", 10},   WeightedKey{"Escape", 10},   WeightedKey{"Tab", 8},
    WeightedKey{"shift+Tab", 3}, WeightedKey{"Up", 4},        WeightedKey{"Down", 4},
    WeightedKey{"Left", 2},      WeightedKey{"Right", 2},     WeightedKey{"Home", 1},
    WeightedKey{"End", 1},       WeightedKey{"BackSpace", 5}, WeightedKey{"Delete", 2},
    WeightedKey{"Prior", 1},     WeightedKey{"Next", 1},      WeightedKey{"ctrl+Tab", 2},
    WeightedKey{"alt+Down", 1},  WeightedKey{"ctrl+a", 1},    WeightedKey{"ctrl+z", 1},
};
// Typed one character at a time; digits most, as a user of a calculator would.
constexpr std::string_view digits = "0123456789";
constexpr std::string_view others = "abexzAEZ$+-.,/*";

struct Rect {
    int left, top, width, height;
    bool contains(int x, int y) const {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
};

constexpr Rect boxOf(std::string_view name) {
    for (const auto& control : tolvane::view::controlLayouts) {
        if (control.name == name)
            return {control.box.left, control.box.top, control.box.width, control.box.height};
    }
    throw std::logic_error("no such control");
}

// The exit button would end the run early; everything else in the window is fair game.
constexpr Rect exitButton = boxOf("ExitProg");
constexpr Rect pages = boxOf("Tabs");
constexpr int tabBarHeight = 20;

class Soak {
public:
    Soak(XDriver& x, Window window, pid_t pid, std::uint64_t seed)
        : x_(x), display_(x.display()), window_(window), pid_(pid), random_(seed) {}

    void run(int events, Clock::duration budget) {
        const auto end = Clock::now() + budget;
        x_.focus(window_);
        for (event_ = 0; event_ < events && Clock::now() < end; ++event_) {
            oneEvent();
            if ((event_ + 1) % eventsPerPing == 0) expectAlive();
        }
        expectAlive();
        std::printf(
            "soak: %d events (%d keys, %d clicks, %d on the tab bar, %d wheel turns); of %d "
            "checks, %d found an error box open and %d an open list\n",
            event_, keyEvents_, clicks_, tabClicks_, wheelTurns_, checks_, boxesSeen_, listsSeen_);
    }

    // Closes what is open, then the window, and waits for the program to end; a box raised by the
    // save on the way out, which can appear after the window has gone, is closed as well. Returns
    // the number of such boxes.
    int close() {
        closeOpenWindows("before closing the window");
        x_.closeLikeWindowManager(window_);
        const auto end = Clock::now() + closeTimeout;
        std::set<Window> boxes;
        while (running()) {
            if (Clock::now() >= end)
                throw Failure("the program did not end within " +
                              std::to_string(closeTimeout.count()) + " s of the close request");
            for (Window box : openWindows()) {
                focusAndPress(box, "Return");
                boxes.insert(box);
            }
            std::this_thread::sleep_for(50ms);
        }
        return static_cast<int>(boxes.size());
    }

private:
    void oneEvent() {
        const int kind = uniform(0, 99);
        if (kind < 40)
            click();
        else if (kind < 43)
            wheel();
        else if (kind < 70)
            pressRandomKey();
        else
            typeRandomCharacter();
        // Keeps the event stream close to a fast typist's, so that boxes get to open in between.
        std::this_thread::sleep_for(std::chrono::milliseconds(uniform(0, 3)));
    }

    void click() {
        ++clicks_;
        int x = 0, y = 0;
        if (uniform(0, 5) == 0) {
            x = uniform(pages.left, pages.left + pages.width - 1);
            y = uniform(pages.top + 2, pages.top + tabBarHeight - 2);
            ++tabClicks_;
        } else {
            do {
                x = uniform(0, tolvane::view::clientWidth - 1);
                y = uniform(0, tolvane::view::clientHeight - 1);
            } while (exitButton.contains(x, y));
        }
        x_.click(window_, x, y);
    }

    void wheel() {
        ++wheelTurns_;
        int x = 0, y = 0;
        do {
            x = uniform(0, tolvane::view::clientWidth - 1);
            y = uniform(0, tolvane::view::clientHeight - 1);
        } while (exitButton.contains(x, y));
        x_.click(window_, x, y, uniform(4, 5));
    }

    void pressRandomKey() {
        ++keyEvents_;
        int total = 0;
        for (const WeightedKey& key : keys) total += key.weight;
        int pick = uniform(0, total - 1);
        for (const WeightedKey& key : keys) {
            if ((pick -= key.weight) < 0) return x_.pressKey(key.chord);
        }
    }

    void typeRandomCharacter() {
        ++keyEvents_;
        const std::string_view from = uniform(0, 3) == 0 ? others : digits;
        const char c =
            from[static_cast<std::size_t>(uniform(0, static_cast<int>(from.size()) - 1))];
        x_.typeText(std::string_view(&c, 1));
    }

    int uniform(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }

    // Whether the program has not ended yet. It stays a zombie until whoever started it waits
    // for it, so its state is read rather than just probed.
    bool running() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return false;
        const auto close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' &&
               line[close + 2] != 'X';
    }

    // The program's process and window are there, and its event loop answers.
    void expectAlive() {
        if (!running()) throw Failure("the program ended during the run");
        if (!x_.viewable(window_)) throw Failure("the window went away during the run");
        ping();
        ++checks_;
        for (Window open : openWindows()) (isBox(open) ? boxesSeen_ : listsSeen_)++;
    }

    bool isBox(Window window) {
        char* name = nullptr;
        const bool box = XFetchName(display_, window, &name) && name &&
                         std::string_view(name) == tolvane::TForm1::ApplicationTitle;
        if (name) XFree(name);
        return box;
    }

    void ping() {
        if (!x_.ping(window_, pingTimeout))
            throw Failure("the program stopped answering (no reply to a ping within " +
                          std::to_string(pingTimeout.count()) + " s)");
    }

    std::vector<Window> openWindows() { return x_.otherWindows(window_); }

    void focusAndPress(Window window, std::string_view chord) {
        XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
        x_.pressKey(chord);
    }

    void closeOpenWindows(const std::string& when) {
        const auto end = Clock::now() + closeTimeout;
        for (;;) {
            ping();
            const std::vector<Window> open = openWindows();
            if (open.empty()) return;
            if (Clock::now() >= end)
                throw Failure("a box or list stayed open " + when + " despite Escape");
            for (Window window : open) focusAndPress(window, "Escape");
            std::this_thread::sleep_for(50ms);
        }
    }

    XDriver& x_;
    Display* display_;
    Window window_;
    pid_t pid_;
    std::mt19937_64 random_;
    int event_ = 0, keyEvents_ = 0, clicks_ = 0, tabClicks_ = 0, wheelTurns_ = 0;
    int checks_ = 0, boxesSeen_ = 0, listsSeen_ = 0;

public:
    int eventsSent() const { return event_; }
};

// The positions a list can hold after any run of user input that starts from a complete record.
struct FieldRange {
    std::size_t field;
    std::int32_t low, high;
};
constexpr std::int32_t lastOf(std::size_t items) { return static_cast<std::int32_t>(items) - 1; }
constexpr std::int32_t lastAudio = lastOf(tolvane::calc::AudioRateTable.size());
constexpr std::int32_t lastMedia = lastOf(tolvane::calc::MediaPresetTable.size());
constexpr std::int32_t lastAspect = lastOf(tolvane::calc::AspectPresetTable.size());
constexpr std::array listFields{
    FieldRange{0, 0, 1},  // the language: the restore always sets one
    FieldRange{2, -1, lastAudio},  FieldRange{3, -1, lastAudio},
    FieldRange{4, -1, lastMedia},  FieldRange{6, -1, lastAudio},
    FieldRange{7, 0, 1},  // the media choice
    FieldRange{9, -1, lastAudio},  FieldRange{10, -1, lastAudio},
    FieldRange{11, -1, lastAudio}, FieldRange{13, -1, lastAspect},
};

std::optional<std::vector<unsigned char>> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<unsigned char>{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
}

std::int32_t fieldOf(const std::vector<unsigned char>& bytes, std::size_t field) {
    std::uint32_t raw = 0;
    for (int i = 3; i >= 0; --i) raw = (raw << 8) | bytes[field * 4 + static_cast<std::size_t>(i)];
    return static_cast<std::int32_t>(raw);
}

// A complete record whose lists hold positions the user can pick, or, for a run that started from
// a given record, the position that record held (the program keeps whatever it loaded).
int checkRecord(const char* path, const char* startPath) {
    const auto bytes = readFile(path);
    if (!bytes || bytes->size() != 64) {
        std::fprintf(stderr, "soak: %s is no 64-byte record (%zu bytes)\n", path,
                     bytes ? bytes->size() : 0);
        return 1;
    }
    const auto start = startPath ? readFile(startPath) : std::nullopt;
    for (const FieldRange& range : listFields) {
        const std::int32_t value = fieldOf(*bytes, range.field);
        const bool kept = start && start->size() >= 64 && fieldOf(*start, range.field) == value;
        if ((value < range.low || value > range.high) && !kept) {
            std::fprintf(stderr, "soak: field %zu of the record is %" PRId32 ", outside %d..%d\n",
                         range.field, value, range.low, range.high);
            return 1;
        }
    }
    return 0;
}

// A start record for the run: each field an ordinary value or one of the odd ones a damaged or
// hand-edited file can hold (no item, past the end of a list, the extremes of the integers).
int makeRecord(const char* path, std::uint64_t seed) {
    std::mt19937_64 random(seed ^ 0x5eed5eed5eed5eedULL);
    const auto pick = [&](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    constexpr std::int32_t odd[] = {-1, 0, 1, 22, 40, -2147483647 - 1, 2147483647, 1073741824};
    std::vector<char> bytes;
    for (std::size_t field = 0; field < 16; ++field) {
        std::int32_t value = pick(0, 3) == 0
                                 ? odd[static_cast<std::size_t>(pick(0, std::ssize(odd) - 1))]
                                 : pick(0, 1000);
        for (const FieldRange& range : listFields) {
            if (range.field == field && pick(0, 1) == 0) value = pick(range.low, range.high);
        }
        const auto raw = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>(raw >> shift));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 2;
}

int usage() {
    std::fputs(
        "usage: tolvane_soak run TITLE PID EVENTS SEED SECONDS | record FILE [START] |\n"
        "       make-record FILE SEED\n",
        stderr);
    return 2;
}

int run(char** argv) {
    const std::string title = argv[2];
    const auto pid = static_cast<pid_t>(std::strtol(argv[3], nullptr, 10));
    const int events = std::atoi(argv[4]);
    const std::uint64_t seed = std::strtoull(argv[5], nullptr, 10);
    const auto budget = std::chrono::seconds(std::atoi(argv[6]));
    std::printf("soak: seed %" PRIu64 ", up to %d events in %lld s\n", seed, events,
                static_cast<long long>(budget.count()));
    std::fflush(stdout);

    XDriver x;
    const auto window = x.waitForWindow(title, 15s);
    if (!window) {
        std::fprintf(stderr, "soak: no window titled '%s'\n", title.c_str());
        return 1;
    }
    Soak soak(x, *window, pid, seed);
    try {
        soak.run(events, budget);
        const int boxes = soak.close();
        std::printf("soak: the program ended; %d box(es) shown on the way out\n", boxes);
        return 0;
    } catch (const Failure& failure) {
        std::fprintf(stderr, "soak: FAILED after %d events with seed %" PRIu64 ": %s\n",
                     soak.eventsSent(), seed, failure.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string_view command = argc > 1 ? argv[1] : "";
        if (command == "run" && argc == 7) return run(argv);
        if (command == "make-record" && argc == 4)
            return makeRecord(argv[2], std::strtoull(argv[3], nullptr, 10));
        if (command == "record" && (argc == 3 || argc == 4))
            return checkRecord(argv[2], argc == 4 ? argv[3] : nullptr);
        return usage();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tolvane_soak: %s\n", error.what());
        return 2;
    }
}
