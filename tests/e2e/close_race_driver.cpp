// Ends the real program at awkward moments and checks that it always ends well: a window-manager
// close sent a few milliseconds before, at or after the press or key that opens or closes a list
// or an error box, through the same X connection, so that the program reads both together.
//
// Each try starts the program in an empty working directory of its own, waits until the first
// timer tick has written the first-start record, prepares the popup, sends the two events with
// the try's gap between them and waits for the program to end. It must end with status 0,
// leaving only Tolvane.ini, a whole 64-byte record that was written exactly twice: once by the
// first tick and once by the close. The writes are counted with inotify: the first file is made
// whole and then linked to the name Tolvane.ini (one IN_CREATE), and every later save renames a
// new file onto it (one IN_MOVED_TO).
//
//   tolvane_close_race race PROGRAM KIND TRIES [WORKDIR]
//
// KIND is one of: lang (the language list), plain (an audio list of the VideoRate page), media
// (the media list, whose drop-down runs a handler), box (an error box from a number the DiskSpace
// page cannot use). The tries alternate between opening and closing the popup and walk through
// the moments of the close; TRIES tries cover them all once when it is twice their number (36),
// and go round again when it is more. Exit status 0 when every try passed, 1 when one failed, 2 on
// misuse.

#include "app/form.h"
// Before the X11 headers, whose macros would clash with the layout's names.
#include "places.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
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
namespace fs = std::filesystem;

// Only a hang reaches these.
constexpr auto startTimeout = 60s;
constexpr auto answerTimeout = 30s;
constexpr auto endTimeout = 60s;

// When the close is sent: before or after the press or key, with this gap between the two.
// With no gap the two leave in one write and reach the program in one read. Dense where the
// reported hang lived, the close a few milliseconds before the press.
struct Moment {
    bool closeFirst;
    int gapUs;
};
constexpr std::array<Moment, 18> moments{{{true, 8000},
                                          {true, 4000},
                                          {true, 3000},
                                          {true, 2000},
                                          {true, 1500},
                                          {true, 1000},
                                          {true, 700},
                                          {true, 400},
                                          {true, 200},
                                          {true, 0},
                                          {false, 0},
                                          {false, 200},
                                          {false, 400},
                                          {false, 700},
                                          {false, 1000},
                                          {false, 2000},
                                          {false, 4000},
                                          {false, 8000}}};
// A quick click: the release follows the press after this long.
constexpr auto clickHold = 40ms;

using tolvane::e2e::centreOf;
using tolvane::e2e::Point;

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Kind { Lang, Plain, Media, Box };
enum class Phase { Opening, Closing };

std::optional<Kind> kindNamed(std::string_view name) {
    if (name == "lang") return Kind::Lang;
    if (name == "plain") return Kind::Plain;
    if (name == "media") return Kind::Media;
    if (name == "box") return Kind::Box;
    return std::nullopt;
}

std::string_view listOf(Kind kind) {
    switch (kind) {
        case Kind::Lang:
            return "LangBox";
        case Kind::Plain:
            return "SoundBox";
        case Kind::Media:
            return "HDDSpaceG";
        case Kind::Box:
            break;
    }
    return {};
}

// Busy-waits short spans: a sleep may overshoot by more than the gap being made.
void pause(std::chrono::microseconds span) {
    const auto end = Clock::now() + span;
    if (span > 3ms) std::this_thread::sleep_for(span - 2ms);
    while (Clock::now() < end) {
    }
}

// The started program, in a working directory of its own whose renames are counted.
class Run {
public:
    Run(const std::string& program, const fs::path& dir, const fs::path& log) : dir_(dir) {
        fs::create_directories(dir_);
        watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch_ < 0 || inotify_add_watch(watch_, dir_.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
            throw std::runtime_error("cannot watch " + dir_.string());
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("cannot start the program");
        if (pid_ == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (out < 0 || chdir(dir_.c_str()) != 0) _exit(127);
            dup2(out, 1);
            dup2(out, 2);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Run() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (watch_ >= 0) close(watch_);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Waits until the record has been written this many times in all.
    void waitForSaves(int count, Clock::duration timeout) {
        const auto end = Clock::now() + timeout;
        while (readSaves() < count) {
            if (ended()) throw Failure("the program ended at start");
            if (Clock::now() >= end) throw Failure("the first tick wrote no record");
            pollfd ready{watch_, POLLIN, 0};
            poll(&ready, 1, 50);
        }
    }

    int readSaves() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(watch_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string_view(event->name) == "Tolvane.ini") ++saves_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return saves_;
    }

    bool ended() {
        if (status_) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = status;
        pid_ = -1;
        return true;
    }

    // The exit status, or nullopt when the program is still running after the timeout.
    std::optional<int> waitForEnd(Clock::duration timeout) {
        const auto end = Clock::now() + timeout;
        while (!ended()) {
            if (Clock::now() >= end) return std::nullopt;
            std::this_thread::sleep_for(10ms);
        }
        return status_;
    }

    pid_t pid() const { return pid_; }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
    int watch_ = -1;
    pid_t pid_ = -1;
    int saves_ = 0;
    std::optional<int> status_;
};

class Race {
public:
    Race(XDriver& x, Window window) : x_(x), display_(x.display()), window_(window) {}

    // The program's event loop answers, so it has dispatched everything sent before.
    void expectAnswer() {
        if (!x_.ping(window_, answerTimeout)) throw Failure("the program stopped answering");
    }

    // Shown top-level windows other than the main one and passing tooltips: an open list or an
    // error box.
    std::vector<Window> others() { return x_.otherWindows(window_); }

    void waitForOthers(bool open, std::string_view what) {
        const auto end = Clock::now() + answerTimeout;
        while (others().empty() == open) {
            if (Clock::now() >= end)
                throw Failure(std::string(what) + (open ? " did not open" : " did not close"));
            std::this_thread::sleep_for(5ms);
        }
    }

    void moveTo(Point at) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), at.x, at.y, &x, &y,
                              &child);
        XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
        XSync(display_, False);
    }

    void focus(Window window) {
        XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
    }

    // The press (or key) and the close at the given moment, both through this connection; the
    // release follows as in a quick click.
    void send(const std::function<void(bool down)>& input, Moment moment) {
        const auto gap = std::chrono::microseconds(moment.gapUs);
        if (moment.closeFirst) {
            x_.queueClose(window_);
            if (moment.gapUs > 0) {
                XFlush(display_);
                pause(gap);
            }
            input(true);
        } else {
            input(true);
            if (moment.gapUs > 0) {
                XFlush(display_);
                pause(gap);
            }
            x_.queueClose(window_);
        }
        XFlush(display_);
        pause(clickHold);
        input(false);
        XFlush(display_);
    }

    // Queued only; send() decides when the requests leave.
    void button(bool down) { XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime); }

    void key(KeySym keysym, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down ? True : False,
                          CurrentTime);
    }

    XDriver& driver() { return x_; }

private:
    XDriver& x_;
    Display* display_;
    Window window_;
};

// The DiskSpace page: a film of 240 minutes and a video bitrate one digit short of the largest
// number, whose disk space then passes what a whole number can hold. The last digit raises
// "Invalid floating point operation"; the text stays a valid number, so the save at the close
// still writes the record.
void prepareBox(Race& race, Window window) {
    XDriver& x = race.driver();
    x.focus(window);
    // LangBox has the focus; then come ExitProg, the tab bar and the page's inputs: the length,
    // the first audio list and the bitrate.
    for (const char* chord : {"Tab", "Tab", "Right", "Tab", "ctrl+a"}) x.pressKey(chord);
    x.typeText("240");
    for (const char* chord : {"Tab", "Tab", "ctrl+a"}) x.pressKey(chord);
    x.typeText("214748364");
    race.expectAnswer();
}

void oneTry(XDriver& x, const std::string& program, const fs::path& work, Kind kind, Phase phase,
            Moment moment, int index) {
    const fs::path dir = work / ("try" + std::to_string(index));
    const fs::path log = work / ("try" + std::to_string(index) + ".log");
    Run run(program, dir, log);
    const auto window = x.waitForWindow(tolvane::TForm1::Caption, startTimeout);
    if (!window) throw Failure("no window");
    run.waitForSaves(1, startTimeout);
    Race race(x, *window);
    race.expectAnswer();
    if (!race.others().empty()) throw Failure("a box or list is open before the try");

    if (kind == Kind::Box) {
        prepareBox(race, *window);
        const KeySym digit = XStringToKeysym("7");
        if (phase == Phase::Opening) {
            race.send([&](bool down) { race.key(digit, down); }, moment);
        } else {
            race.key(digit, true);
            race.key(digit, false);
            XFlush(x.display());
            race.waitForOthers(true, "the error box");
            race.focus(race.others().front());
            race.expectAnswer();
            const KeySym enter = XStringToKeysym("Return");
            race.send([&](bool down) { race.key(enter, down); }, moment);
        }
    } else {
        race.moveTo(centreOf(listOf(kind)));
        race.expectAnswer();
        if (phase == Phase::Closing) {
            race.button(true);
            race.button(false);
            XFlush(x.display());
            race.waitForOthers(true, "the list");
            race.expectAnswer();
        }
        race.send([&](bool down) { race.button(down); }, moment);
    }

    const auto status = run.waitForEnd(endTimeout);
    if (!status) {
        std::string open;
        for (Window w : race.others()) open += " " + std::to_string(w);
        throw Failure("the program did not end after the close; windows still shown:" +
                      (open.empty() ? std::string(" none") : open));
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        throw Failure(
            "the program ended with status " +
            std::to_string(WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status)));
    const int saves = run.readSaves();
    if (saves != 2)
        throw Failure("the record was written " + std::to_string(saves - 1) +
                      " time(s) at the close, not once");
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename() != "Tolvane.ini")
            throw Failure("left behind: " + entry.path().filename().string());
    }
    if (fs::file_size(dir / "Tolvane.ini") != 64) throw Failure("the record is not 64 bytes");
    fs::remove_all(dir);
    fs::remove(log);
}

std::string_view phaseName(Phase phase) { return phase == Phase::Opening ? "opening" : "closing"; }

int race(const std::string& program, std::string_view kindName, int tries, const fs::path& work) {
    const auto kind = kindNamed(kindName);
    if (!kind || tries <= 0) return 2;
    // One connection for all tries: the server resets itself whenever its last client leaves.
    XDriver x;
    int failed = 0;
    for (int index = 0; index < tries; ++index) {
        const Phase phase = index % 2 == 0 ? Phase::Opening : Phase::Closing;
        const Moment moment = moments[static_cast<std::size_t>(index / 2) % moments.size()];
        try {
            oneTry(x, program, work, *kind, phase, moment, index);
        } catch (const Failure& failure) {
            ++failed;
            std::fprintf(stderr, "try %d (%.*s, %s the popup, the close %d us %s the input): %s\n",
                         index, static_cast<int>(kindName.size()), kindName.data(),
                         phaseName(phase).data(), moment.gapUs,
                         moment.closeFirst ? "before" : "after", failure.what());
            std::ifstream log(work / ("try" + std::to_string(index) + ".log"));
            for (std::string line; std::getline(log, line);)
                std::fprintf(stderr, "  program: %s\n", line.c_str());
        }
    }
    std::printf("%.*s: %d tries, %d failed\n", static_cast<int>(kindName.size()), kindName.data(),
                tries, failed);
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string_view command = argc > 1 ? argv[1] : "";
        if (command == "race" && (argc == 5 || argc == 6)) {
            const fs::path work = argc == 6 ? fs::path(argv[5]) : fs::temp_directory_path();
            return race(argv[2], argv[3], std::atoi(argv[4]), work);
        }
        std::fputs("usage: tolvane_close_race race PROGRAM lang|plain|media|box TRIES [WORKDIR]\n",
                   stderr);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tolvane_close_race: %s\n", error.what());
        return 2;
    }
}
