// The ending as a whole: the real program, under Xvfb, ended by every cause, in every state it can
// be in at that moment, with the save at the end working or failing, with every kind of standard
// error a starter may hand it. Each cell starts the program in a working directory of its own,
// brings it into the state, applies the cause, and checks:
// - the exit status (0; 1 where no display could be opened);
// - the record on disk: exactly the old bytes or exactly the new record, and the saves counted
//   with inotify (a new file renamed onto Tolvane.ini, or Tolvane.ini written and closed): the
//   number the cell expects, never more than one (a folder at the name stays a folder);
// - that no process is left (the driver is the subreaper of everything the program starts);
// - that nothing but Tolvane.ini is left in the working directory;
// - on a terminal, the lines "Tolvane: ..." that the end writes, after the save, and whether the
//   save's error came in a box instead.
// Cells that the design makes impossible are listed with the reason. Waits are for events, with
// limits that only a hang reaches.
//
//   tolvane_ending_matrix run PROGRAM STREAM [EVERY]
//       the cells with that standard error (terminal, closed, full-pipe, broken-pipe); with EVERY,
//       only one cause and column pair in EVERY, so that EVERY runs over the four streams together
//       walk each pair once. The pairs of a failing save and of a stalled connection are walked so
//       in any case, with the four streams in turn.
//   tolvane_ending_matrix table
//       the table of outcomes that docs/hardening.md carries
//
// Exit status 0 when every cell passed, 1 when one failed, 2 on misuse.

#include "app/form.h"
// Before the X11 headers, whose macros would clash with the layout's names.
#include "../support/processes.h"
#include "../support/x_proxy.h"
#include "places.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "xdrive.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tolvane::e2e::centreOf;
using tolvane::xdrive::XDriver;
namespace fs = std::filesystem;

// Only a hang reaches these.
constexpr auto startLimit = 60s;
constexpr auto answerLimit = 30s;
constexpr auto endLimit = 60s;

// --- The dimensions ---

enum class Cause {
    Close,       // the window manager's close (the close box)
    ExitButton,  // a click on "= See You! ="
    Destroy,     // another client destroys the window
    Sigterm,
    Sigint,
    Sighup,
    Storm,          // SIGTERM, SIGHUP and SIGINT until the end, as a session manager repeats itself
    DisplayLost,    // the X server ends under the program
    FrozenDisplay,  // the X server stops answering under the program, then SIGTERM
    // The program's own connection stops moving (a proxy between it and the server stops
    // forwarding it) while the server answers new connections, then SIGTERM
    StalledConnection,
    NoDisplay,      // no DISPLAY, no WAYLAND_DISPLAY
    SilentDisplay,  // an X server that takes the connection and never answers
};
constexpr std::array causes{Cause::Close,         Cause::ExitButton,
                            Cause::Destroy,       Cause::Sigterm,
                            Cause::Sigint,        Cause::Sighup,
                            Cause::Storm,         Cause::DisplayLost,
                            Cause::FrozenDisplay, Cause::StalledConnection,
                            Cause::NoDisplay,     Cause::SilentDisplay};

enum class State {
    Start,         // opening the display
    BeforeLoop,    // the signals are caught; the window is not built or not shown yet
    Idle,          // the event loop runs, nothing is open
    LoadBox,       // the box of a failed load, shown before the event loop has started
    RestoreBox,    // the box of a calculator error in the middle of the start-up restore
    TypingBox,     // the box of a letter typed into a number field
    ListOpen,      // a drop-down list is open
    CloseTimeBox,  // the window has closed and the box of the failed save is shown
    DuringSave,    // inside the save at the close (held in its first fsync)
};
constexpr std::array states{State::Start,    State::BeforeLoop,   State::Idle,
                            State::LoadBox,  State::RestoreBox,   State::TypingBox,
                            State::ListOpen, State::CloseTimeBox, State::DuringSave};

// What the settings file leaves the save at the end: to work, or to fail with an error that a box
// or a line reports. It fails through a folder at the name in the box of the failed load (the load
// fails too), and elsewhere through a file-size limit of 0 (the load works, every write fails);
// in the box of a typed letter and after it, the letter fails the save whatever the file.
enum class Saving { Works, Fails };
constexpr std::array savings{Saving::Works, Saving::Fails};

enum class Stream { Terminal, Closed, FullPipe, BrokenPipe };
constexpr std::array streams{Stream::Terminal, Stream::Closed, Stream::FullPipe,
                             Stream::BrokenPipe};

std::string_view nameOf(Cause cause) {
    constexpr std::array<std::string_view, causes.size()> names{
        "close",      "exit-button",   "destroy",      "sigterm",        "sigint",
        "sighup",     "storm",         "display-lost", "frozen-display", "stalled-connection",
        "no-display", "silent-display"};
    return names[static_cast<std::size_t>(cause)];
}

std::string_view nameOf(State state) {
    constexpr std::array<std::string_view, states.size()> names{
        "start",      "before-loop", "idle",           "load-box",   "restore-box",
        "typing-box", "list-open",   "close-time-box", "during-save"};
    return names[static_cast<std::size_t>(state)];
}

std::string_view nameOf(Stream stream) {
    constexpr std::array<std::string_view, streams.size()> names{"terminal", "closed", "full-pipe",
                                                                 "broken-pipe"};
    return names[static_cast<std::size_t>(stream)];
}

// The save fails in these states whatever the file: the letter typed into a number field.
bool letterTyped(State state) { return state == State::TypingBox || state == State::CloseTimeBox; }

// A state's column: its name, and ", save fails" where the failing save is made for the cell.
std::string nameOf(State state, Saving saving) {
    std::string name(nameOf(state));
    if (saving == Saving::Fails && !letterTyped(state)) name += ", save fails";
    return name;
}

bool isSignal(Cause cause) {
    return cause == Cause::Sigterm || cause == Cause::Sigint || cause == Cause::Sighup ||
           cause == Cause::Storm;
}

// --- What each cell expects ---

enum class Saved { No, Yes, Either };

struct Expected {
    int status = 0;
    Saved saved = Saved::Yes;
    // Lines "Tolvane: ..." on standard error.
    int messages = 0;
    // A box is left for the user after the cause: the cell closes it, and the program then ends.
    bool boxAfter = false;
    // Where the messages depend on how far the program got when the display went: at most this
    // many (else exactly messages).
    int messagesAtMost = -1;
    int mostMessages() const { return messagesAtMost < 0 ? messages : messagesAtMost; }
};

// Why a cell cannot happen, nullopt when it can.
std::optional<std::string_view> impossible(Cause cause, State state) {
    const bool startCause = cause == Cause::NoDisplay || cause == Cause::SilentDisplay;
    if (startCause != (state == State::Start))
        return startCause ? "without a display the program never gets past its start"
                          : "for this cause the start is the before-loop column";
    if (state == State::BeforeLoop && !isSignal(cause)) {
        if (cause == Cause::DisplayLost)
            return "a display lost before the program holds it is a start without one";
        if (cause == Cause::FrozenDisplay || cause == Cause::StalledConnection)
            return "a display that stops answering before the window is up is the start's silent "
                   "display";
        return "there is no window yet";
    }
    if (cause == Cause::ExitButton &&
        (state == State::LoadBox || state == State::RestoreBox || state == State::TypingBox))
        return "a modal box blocks the window's buttons";
    if (cause == Cause::ExitButton && state == State::ListOpen)
        return "a press outside an open list only closes the list";
    if ((cause == Cause::Close || cause == Cause::ExitButton) &&
        (state == State::CloseTimeBox || state == State::DuringSave))
        return "the window has already closed";
    return std::nullopt;
}

// Why a state cannot have the save working or failing, nullopt when it can.
std::optional<std::string_view> impossible(State state, Saving saving) {
    if (state == State::Start && saving == Saving::Fails)
        return "without a display nothing is loaded or saved";
    if (letterTyped(state) && saving == Saving::Works) return "the letter typed fails the save";
    if (state == State::DuringSave && saving == Saving::Fails)
        return "a save that fails never reaches its flush";
    return std::nullopt;
}

std::optional<std::string_view> impossible(Cause cause, State state, Saving saving) {
    if (const auto reason = impossible(cause, state)) return reason;
    return impossible(state, saving);
}

Expected expected(Cause cause, State state);

Expected expected(Cause cause, State state, Saving saving) {
    if (saving == Saving::Fails && !letterTyped(state)) {
        const bool closed = cause == Cause::Close || cause == Cause::ExitButton;
        switch (state) {
            case State::BeforeLoop:
                // The save's error, if the restore had run before the signal was seen.
                return {0, Saved::No, 0, false, 1};
            case State::Idle:
            case State::ListOpen:
                // The close of a running window shows the save's error in a box; any other end
                // writes it.
                if (closed) return {0, Saved::No, 0, true};
                return {0, Saved::No, 1, false};
            case State::LoadBox:
                // Before the application's loop: the box's text, then the save's error.
                return {0, Saved::No, 2, false};
            case State::RestoreBox:
                // A restore cut short by the display's going is not saved at all; a frozen or
                // stalled display may let the restore finish first, and its save then fails.
                if (cause == Cause::DisplayLost) return {0, Saved::No, 1, false};
                if (cause == Cause::FrozenDisplay || cause == Cause::StalledConnection)
                    return {0, Saved::No, 1, false, 2};
                return {0, Saved::No, 2, false};
            default:
                break;
        }
    }
    return expected(cause, state);
}

Expected expected(Cause cause, State state) {
    // The display stops answering the program, which cuts it off after the signal.
    const bool frozen = cause == Cause::FrozenDisplay || cause == Cause::StalledConnection;
    switch (state) {
        case State::Start:
            // The no-display line, nothing touched.
            return {1, Saved::No, 1, false};
        case State::BeforeLoop:
            // Nothing restored, nothing saved, unless the restore had run before the signal
            // could be seen.
            return {0, Saved::Either, 0, false};
        case State::Idle:
        case State::ListOpen:
        case State::DuringSave:
            return {0, Saved::Yes, 0, false};
        case State::LoadBox:
            // The box's text follows the save.
            return {0, Saved::Yes, 1, false};
        case State::RestoreBox:
            // A restore cut short by the display's going has put only some values in place. A
            // frozen display may let the signal's end close the box first, and the restore then
            // finishes and is saved.
            if (cause == Cause::DisplayLost) return {0, Saved::No, 1, false};
            if (frozen) return {0, Saved::Either, 1, false};
            return {0, Saved::Yes, 1, false};
        case State::TypingBox:
            // The letter fails the save. The close of the running window writes the text of the
            // box it dismissed and shows the save's error in a box; any other end writes both.
            if (cause == Cause::Close) return {0, Saved::No, 1, true};
            return {0, Saved::No, 2, false};
        case State::CloseTimeBox:
            // The window it was shown over had already closed.
            if (cause == Cause::Destroy) return {0, Saved::No, 0, true};
            return {0, Saved::No, 1, false};
    }
    return {};
}

// --- The records ---

using Bytes = std::vector<unsigned char>;

Bytes recordOf(const std::array<std::int32_t, 16>& fields) {
    Bytes bytes;
    for (const std::int32_t field : fields) {
        const auto value = static_cast<std::uint32_t>(field);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
    return bytes;
}

// The record a first start writes.
constexpr std::array<std::int32_t, 16> defaultFields{0,  90, 1, 8, 0,   650, 21,  1,
                                                     90, 7,  0, 0, 650, 0,   125, 576};

// Bytes past the record are ignored by the load and gone after a save, which writes 64 bytes:
// the file tells an old record from a saved one.
Bytes withTail(Bytes record) {
    for (unsigned char c = 1; c <= 6; ++c) record.push_back(c);
    return record;
}

struct Records {
    Bytes old, saved;
    // A folder at the name, in place of a file.
    bool folder = false;
};

// How a cell makes its save fail.
enum class Fault { NoFault, Folder, SizeLimit };

Fault faultOf(State state, Saving saving) {
    if (saving == Saving::Works || letterTyped(state)) return Fault::NoFault;
    return state == State::LoadBox ? Fault::Folder : Fault::SizeLimit;
}

Records recordsFor(State state, Saving saving) {
    if (faultOf(state, saving) == Fault::Folder) return {{}, {}, true};
    if (state == State::LoadBox) {
        // Too short to load: the controls keep their creation values, lists without an item.
        return {Bytes(10, 0),
                recordOf({-1, 1, -1, -1, -1, 650, -1, 1, 1, -1, -1, -1, 10, -1, 10, 32})};
    }
    std::array<std::int32_t, 16> fields = defaultFields;
    if (state == State::RestoreBox) {
        // DiskSpace for 240 minutes at the largest bitrate: "Invalid floating point operation".
        fields[8] = 240;
        fields[12] = 2147483647;
    }
    const Bytes record = recordOf(fields);
    return {withTail(record), record};
}

// --- Processes ---

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class Predicate>
bool waitFor(Predicate done, Clock::duration limit, std::chrono::milliseconds step = 5ms) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A private Xvfb, and the driver's connection to it.
class Display {
public:
    Display() {
        const tolvane::testing::StartedXvfb server = tolvane::testing::startXvfb();
        pid_ = server.pid;
        if (server.display.empty()) throw std::runtime_error("Xvfb did not start");
        name_ = server.display;
        driver_ = std::make_unique<XDriver>(name_);
    }
    ~Display() { end(); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    const std::string& name() const { return name_; }
    pid_t pid() const { return pid_; }

    // The program's way to the server from now on: through a proxy that can stall it.
    const std::string& proxied() {
        proxy_ = std::make_unique<tolvane::testing::XProxy>(name_);
        if (proxy_->display().empty()) throw std::runtime_error("the proxy did not start");
        return proxy_->display();
    }
    // The program's connection stops moving; the server still answers new ones.
    void stall() {
        if (!proxy_) throw std::logic_error("no proxy to stall");
        proxy_->stall();
    }
    XDriver& driver() {
        if (!driver_) throw Failure("the display has ended");
        return *driver_;
    }

    // The server goes away: the driver lets go first, or Xlib would end the driver with it.
    void end() {
        driver_.reset();
        proxy_.reset();
        if (pid_ <= 0) return;
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // Stopped, it takes connections into its backlog and answers none.
    void silence() {
        driver_.reset();
        ::kill(pid_, SIGSTOP);
    }

private:
    pid_t pid_ = -1;
    std::string name_;
    std::unique_ptr<XDriver> driver_;
    std::unique_ptr<tolvane::testing::XProxy> proxy_;
};

// Standard error as a cell hands it to the program, and what arrives on a terminal.
class StandardError {
public:
    explicit StandardError(Stream stream) {
        int fds[2] = {-1, -1};
        switch (stream) {
            case Stream::Terminal:
                if (::openpty(&keep_, &give_, nullptr, nullptr, nullptr) != 0)
                    throw std::runtime_error("no terminal");
                reader_ = std::thread([this] { readTerminal(); });
                break;
            case Stream::Closed:
                break;
            case Stream::FullPipe:
            case Stream::BrokenPipe:
                if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
                keep_ = fds[0];
                give_ = fds[1];
                if (stream == Stream::BrokenPipe) {
                    ::close(keep_);
                    keep_ = -1;
                } else {
                    tolvane::testing::fillUntilFull(give_);
                }
                break;
        }
    }
    ~StandardError() {
        closeGiven();
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (keep_ >= 0) ::close(keep_);
    }
    StandardError(const StandardError&) = delete;
    StandardError& operator=(const StandardError&) = delete;

    // In the child: descriptor 2 as the cell wants it.
    void install() const {
        if (give_ >= 0)
            ::dup2(give_, 2);
        else
            ::close(2);
    }
    // In the driver, once the child has it.
    void closeGiven() {
        if (give_ >= 0) ::close(give_);
        give_ = -1;
    }

    // The lines written, once the writers have all gone (or a hang's limit).
    std::vector<std::string> lines() {
        if (reader_.joinable()) {
            waitFor([this] { return done_.load(); }, 10s);
            stop_ = true;
            reader_.join();
        }
        std::vector<std::string> lines;
        std::istringstream in(text_);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

private:
    void readTerminal() {
        char buffer[1024];
        while (!stop_) {
            pollfd ready{keep_, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) continue;
            const ssize_t n = ::read(keep_, buffer, sizeof buffer);
            if (n <= 0) break;  // every writer has gone
            text_.append(buffer, static_cast<std::size_t>(n));
        }
        done_ = true;
    }

    int keep_ = -1, give_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_{false}, done_{false};
    std::string text_;
};

// The working directory's events: when the load has closed the file, and how many saves.
class Saves {
public:
    explicit Saves(const fs::path& dir) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0 ||
            ::inotify_add_watch(fd_, dir.c_str(),
                                IN_MODIFY | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MOVED_TO) < 0)
            throw std::runtime_error("cannot watch " + dir.string());
    }
    ~Saves() { ::close(fd_); }
    Saves(const Saves&) = delete;
    Saves& operator=(const Saves&) = delete;

    void read() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0) continue;
                const std::string_view name = event->name;
                if (name != "Tolvane.ini") continue;
                if (event->mask & IN_MODIFY) modified_ = true;
                if (event->mask & IN_MOVED_TO) ++saves_;
                if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) {
                    // Written in place and closed: a save; closed unwritten: the load.
                    if (modified_) ++saves_;
                    modified_ = false;
                    loaded_ = true;
                }
            }
        }
    }
    bool loaded() {
        read();
        return loaded_;
    }
    int saves() {
        read();
        return saves_;
    }

private:
    int fd_ = -1;
    bool loaded_ = false, modified_ = false;
    int saves_ = 0;
};

// The sanitizers' options of this run, with the leak check off.
std::string leakCheckOff() {
    const char* options = std::getenv("ASAN_OPTIONS");
    return std::string(options ? options : "") + (options && *options ? ":" : "") +
           "detect_leaks=0";
}

// The program, started as a desktop would, in a process group of its own; under strace when the
// cell holds it inside its save.
class Program {
public:
    Program(const std::string& program, const fs::path& dir, const fs::path& runtime,
            const std::optional<std::string>& display, StandardError& stderrStream, bool holdInSave,
            bool noFileSize) {
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; ++variable) {
            const std::string_view entry = *variable;
            const std::string_view name = entry.substr(0, entry.find('='));
            if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "XDG_SESSION_TYPE" ||
                name == "QT_QPA_PLATFORM" || name == "XDG_RUNTIME_DIR" ||
                (holdInSave && name == "ASAN_OPTIONS"))
                continue;
            environment.emplace_back(entry);
        }
        if (display) environment.push_back("DISPLAY=" + *display);
        // A sanitizer's leak check cannot run in a process that strace traces.
        if (holdInSave) environment.push_back("ASAN_OPTIONS=" + leakCheckOff());
        environment.push_back("XDG_RUNTIME_DIR=" + runtime.string());
        std::vector<std::string> arguments;
        if (holdInSave) {
            // The first fsync is the save's: it waits there, long enough for the cause to come.
            arguments = {"strace",
                         "-f",
                         "--seccomp-bpf",
                         "-qq",
                         "-o",
                         "/dev/null",
                         "-e",
                         "trace=fsync",
                         "-e",
                         "inject=fsync:delay_enter=2000000:when=1",
                         "--",
                         program};
        } else {
            arguments = {program};
        }
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("cannot start the program");
        if (pid_ == 0) {
            ::setpgid(0, 0);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            stderrStream.install();
            if (::chdir(dir.c_str()) != 0) ::_exit(127);
            // Every write into a file fails (EFBIG); the terminal and pipes of standard error
            // are no files.
            const rlimit none{0, 0};
            if (noFileSize && ::setrlimit(RLIMIT_FSIZE, &none) != 0) ::_exit(127);
            std::vector<char*> argv, envp;
            for (std::string& a : arguments) argv.push_back(a.data());
            argv.push_back(nullptr);
            for (std::string& e : environment) envp.push_back(e.data());
            envp.push_back(nullptr);
            ::execvpe(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        // Both sides, so that the group exists whichever runs first.
        ::setpgid(pid_, pid_);
        stderrStream.closeGiven();
        target_ = pid_;
        if (holdInSave) {
            // The program is strace's child.
            const fs::path children =
                "/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children";
            if (!waitFor(
                    [&] {
                        std::istringstream in(readFile(children));
                        return static_cast<bool>(in >> target_);
                    },
                    startLimit))
                throw Failure("strace started no program");
        }
    }
    ~Program() { stop(); }
    // Ends the program and everything in its group, at once.
    void stop() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The process that signals go to.
    pid_t target() const { return target_; }

    // Only while it runs: an ended process's number may be given to another.
    void signal(int number) {
        if (!ended()) ::kill(target_, number);
    }

    bool ended() {
        if (status_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = status;
        return true;
    }

    std::optional<int> waitForEnd(Clock::duration limit) {
        if (!waitFor([this] { return ended(); }, limit)) return std::nullopt;
        group_ = pid_;
        pid_ = -1;
        return status_;
    }
    // The program's process group, once the program has ended.
    pid_t group() const { return group_; }

    // The handlers of the ending signals are in place, all three: they are put in one after the
    // other.
    bool catchesSignals() const {
        std::istringstream in(readFile("/proc/" + std::to_string(target_) + "/status"));
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
                if (((caught >> (signal - 1)) & 1) == 0) return false;
            }
            return true;
        }
        return false;
    }

    // Inside an fsync (held there by strace).
    bool inFsync() const {
        std::istringstream in(readFile("/proc/" + std::to_string(target_) + "/syscall"));
        long number = -1;
        return (in >> number) && number == SYS_fsync;
    }

private:
    pid_t pid_ = -1;
    pid_t target_ = -1;
    std::optional<int> status_;
    pid_t group_ = -1;
};

// Any process the driver has inherited (an orphan of the program's) besides its own servers; one
// that has already ended is reaped.
std::vector<pid_t> orphans(const std::set<pid_t>& servers) {
    std::vector<pid_t> found;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::istringstream in(readFile(task.path() / "children"));
        for (pid_t pid; in >> pid;) {
            if (servers.count(pid)) continue;
            const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
            const std::size_t close = stat.rfind(')');
            if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') {
                ::waitpid(pid, nullptr, WNOHANG);
                continue;
            }
            found.push_back(pid);
        }
    }
    return found;
}

// What is still running of what the program started, in its process group or escaped from it,
// once a moment has passed for what is ending anyway (a sanitizer's symbolizer, whose input closed
// with the program). What is left is stopped, and reported.
std::vector<std::string> leftBehind(pid_t group, const std::set<pid_t>& servers) {
    if (group <= 1) throw std::logic_error("no process group to look at");
    std::vector<pid_t> escaped;
    const bool clean = waitFor(
        [&] {
            escaped = orphans(servers);
            return escaped.empty() && ::kill(-group, 0) != 0;
        },
        10s, 10ms);
    std::vector<std::string> left;
    if (clean) return left;
    if (::kill(-group, 0) == 0) {
        left.emplace_back("a process was left in its group");
        ::kill(-group, SIGKILL);
    }
    for (const pid_t pid : escaped) {
        std::string name = readFile("/proc/" + std::to_string(pid) + "/comm");
        if (!name.empty() && name.back() == '\n') name.pop_back();
        left.push_back("process " + std::to_string(pid) + " (" + name + ") was left");
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return left;
}

// --- One cell ---

struct Cell {
    Cause cause;
    State state;
    Saving saving;
    Stream stream;
};

std::string nameOf(const Cell& cell) {
    return std::string(nameOf(cell.cause)) + " / " + nameOf(cell.state, cell.saving) + " / " +
           std::string(nameOf(cell.stream));
}

class Matrix {
public:
    Matrix(const std::string& program, fs::path work)
        : program_(fs::absolute(program).string()), work_(std::move(work)) {
        fs::create_directories(work_ / "runtime");
        fs::permissions(work_ / "runtime", fs::perms::owner_all);
    }

    void runCell(const Cell& cell, int index);

private:
    void drive(const Cell& cell, const Expected& want, const Records& records, const fs::path& dir,
               Display& screen, Saves& saves, StandardError& stderrStream, Program& run);
    Display& shared() {
        if (!shared_) shared_ = std::make_unique<Display>();
        return *shared_;
    }
    std::set<pid_t> servers() const {
        std::set<pid_t> pids;
        if (shared_) pids.insert(shared_->pid());
        if (own_) pids.insert(own_->pid());
        return pids;
    }

    std::string program_;
    fs::path work_;
    std::unique_ptr<Display> shared_;
    std::unique_ptr<Display> own_;
};

Window mainWindow(XDriver& x, Program& run) {
    std::optional<Window> window;
    waitFor(
        [&] {
            window = x.waitForWindow(tolvane::TForm1::Caption, 0ms);
            return window || run.ended();
        },
        startLimit, 20ms);
    if (!window) throw Failure(run.ended() ? "the program ended at start" : "no window");
    return *window;
}

Window box(XDriver& x, std::string_view what) {
    const auto found = x.waitForWindow(tolvane::TForm1::ApplicationTitle, answerLimit);
    if (!found) throw Failure(std::string("no box for ") + std::string(what));
    return *found;
}

void answered(XDriver& x, Window window) {
    if (!x.ping(window, answerLimit)) throw Failure("the program stopped answering");
}

// LangBox has the focus at start; then come ExitProg, the tab bar and the page's first input.
void typeLetter(XDriver& x, Window window) {
    x.focus(window);
    for (const char* chord : {"Tab", "Tab", "Tab", "ctrl+a"}) x.pressKey(chord);
    x.typeText("x");
}

void Matrix::runCell(const Cell& cell, int index) {
    const Expected want = expected(cell.cause, cell.state, cell.saving);
    const Records records = recordsFor(cell.state, cell.saving);
    const fs::path dir = work_ / ("cell" + std::to_string(index));
    fs::create_directories(dir);
    if (records.folder) {
        fs::create_directory(dir / "Tolvane.ini");
    } else {
        std::ofstream file(dir / "Tolvane.ini", std::ios::binary);
        file.write(reinterpret_cast<const char*>(records.old.data()),
                   static_cast<std::streamsize>(records.old.size()));
    }
    Saves saves(dir);

    // Each cell that ends, stops or stalls its server has one of its own.
    own_.reset();
    const bool ownServer = cell.cause == Cause::DisplayLost || cell.cause == Cause::FrozenDisplay ||
                           cell.cause == Cause::StalledConnection ||
                           cell.cause == Cause::SilentDisplay;
    if (ownServer) own_ = std::make_unique<Display>();
    Display* display = ownServer ? own_.get() : &shared();
    std::optional<std::string> displayName = display->name();
    if (cell.cause == Cause::NoDisplay) displayName.reset();
    if (cell.cause == Cause::SilentDisplay) display->silence();
    if (cell.cause == Cause::StalledConnection) displayName = display->proxied();

    StandardError stderrStream(cell.stream);
    Program run(program_, dir, work_ / "runtime", displayName, stderrStream,
                cell.state == State::DuringSave,
                faultOf(cell.state, cell.saving) == Fault::SizeLimit);
    try {
        drive(cell, want, records, dir, *display, saves, stderrStream, run);
    } catch (const Failure& failure) {
        // What the program said is part of the report.
        run.stop();
        std::string said;
        if (cell.stream == Stream::Terminal) {
            for (const std::string& line : stderrStream.lines()) said += "\n    program: " + line;
        }
        throw Failure(failure.what() + said);
    }
    fs::remove_all(dir);
}

void Matrix::drive(const Cell& cell, const Expected& want, const Records& records,
                   const fs::path& dir, Display& screen, Saves& saves, StandardError& stderrStream,
                   Program& run) {
    Display* display = &screen;

    // Into the state.
    Window window = 0, shown = 0;
    if (cell.state == State::BeforeLoop) {
        if (!waitFor([&] { return run.catchesSignals() || run.ended(); }, startLimit, 1ms))
            throw Failure("the signals were never caught");
    } else if (cell.state != State::Start) {
        XDriver& x = display->driver();
        window = mainWindow(x, run);
        // A folder at the name is looked at, never opened: its box says the load has run.
        if (!records.folder && !waitFor([&] { return saves.loaded(); }, startLimit))
            throw Failure("the start-up restore loaded nothing");
        switch (cell.state) {
            case State::LoadBox:
            case State::RestoreBox:
                box(x, "the start-up");
                break;
            case State::TypingBox:
                answered(x, window);
                typeLetter(x, window);
                shown = box(x, "the typed letter");
                break;
            case State::ListOpen: {
                answered(x, window);
                const auto at = centreOf("SoundBox");
                x.click(window, at.x, at.y);
                if (!waitFor([&] { return !x.otherWindows(window).empty(); }, answerLimit))
                    throw Failure("the list did not open");
                break;
            }
            case State::CloseTimeBox: {
                answered(x, window);
                typeLetter(x, window);
                const Window typed = box(x, "the typed letter");
                x.focus(typed);
                x.pressKey("Return");
                if (!x.waitUntilGone(typed, answerLimit)) throw Failure("the box stayed");
                x.closeLikeWindowManager(window);
                if (!x.waitUntilGone(window, answerLimit)) throw Failure("the window stayed");
                shown = box(x, "the failed save");
                break;
            }
            case State::DuringSave:
                answered(x, window);
                x.closeLikeWindowManager(window);
                if (!waitFor([&] { return run.inFsync() || run.ended(); }, answerLimit, 1ms))
                    throw Failure("the save never began");
                break;
            default:
                answered(x, window);
                break;
        }
    }

    // The cause.
    switch (cell.cause) {
        case Cause::Close:
            display->driver().closeLikeWindowManager(window);
            break;
        case Cause::ExitButton: {
            const auto at = centreOf("ExitProg");
            display->driver().click(window, at.x, at.y);
            break;
        }
        case Cause::Destroy:
            display->driver().destroy(window);
            break;
        case Cause::Sigterm:
            run.signal(SIGTERM);
            break;
        case Cause::Sigint:
            run.signal(SIGINT);
            break;
        case Cause::Sighup:
            run.signal(SIGHUP);
            break;
        case Cause::Storm: {
            // Until the program has ended, a few hundred at once and then on and on: the end must
            // hold against every one of them, the last ones included.
            const auto end = Clock::now() + endLimit;
            for (int i = 0; !run.ended() && Clock::now() < end; ++i) {
                run.signal(std::array{SIGTERM, SIGHUP, SIGINT}[i % 3]);
                if (i >= 300) std::this_thread::sleep_for(100us);
            }
            break;
        }
        case Cause::DisplayLost:
            display->end();
            break;
        case Cause::FrozenDisplay:
            display->silence();
            run.signal(SIGTERM);
            break;
        case Cause::StalledConnection:
            display->stall();
            run.signal(SIGTERM);
            break;
        case Cause::NoDisplay:
        case Cause::SilentDisplay:
            break;
    }
    if (want.boxAfter) {
        XDriver& x = display->driver();
        // The box that was shown goes first, unless it is the one that stays.
        if (shown != 0 && cell.state != State::CloseTimeBox && !x.waitUntilGone(shown, answerLimit))
            throw Failure("the box stayed");
        const Window left = box(x, "the save at the end");
        x.focus(left);
        x.pressKey("Return");
    }

    // The end, and what it left.
    const auto status = run.waitForEnd(endLimit);
    if (!status) throw Failure("the program did not end");
    std::vector<std::string> problems;
    const int code = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
    if (code != want.status)
        problems.push_back("exit status " + std::to_string(code) + ", not " +
                           std::to_string(want.status));
    for (const std::string& left : leftBehind(run.group(), servers())) problems.push_back(left);
    const int saved = saves.saves();
    bool isOld = false, isNew = false;
    if (records.folder) {
        isOld = fs::is_directory(fs::symlink_status(dir / "Tolvane.ini"));
        if (!isOld) problems.push_back("the folder at the name is gone");
    } else {
        std::ifstream file(dir / "Tolvane.ini", std::ios::binary);
        const Bytes now{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        isOld = now == records.old;
        isNew = now == records.saved;
        if (!isOld && !isNew)
            problems.push_back("Tolvane.ini is neither the old nor the new record");
    }
    if (saved > 1) problems.push_back("saved " + std::to_string(saved) + " times");
    if (want.saved == Saved::Yes && (!isNew || saved != 1))
        problems.push_back("not saved once (" + std::to_string(saved) + " saves)");
    if (want.saved == Saved::No && (!isOld || saved != 0))
        problems.push_back("saved, where the old record must stay");
    if (want.saved == Saved::Either && (isNew != (saved == 1)))
        problems.push_back("the record and the saves counted disagree");
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename() != "Tolvane.ini")
            problems.push_back("left in the working directory: " +
                               entry.path().filename().string());
    }
    if (cell.stream == Stream::Terminal) {
        int messages = 0;
        std::string all;
        for (const std::string& line : stderrStream.lines()) {
            all += "\n    " + line;
            if (line.rfind("Tolvane: ", 0) == 0) ++messages;
        }
        if (messages < want.messages || messages > want.mostMessages())
            problems.push_back(
                std::to_string(messages) + " messages, not " + std::to_string(want.messages) +
                (want.mostMessages() > want.messages ? " to " + std::to_string(want.mostMessages())
                                                     : std::string()) +
                ":" + all);
    }
    if (!problems.empty()) {
        std::string text;
        for (const std::string& problem : problems) text += (text.empty() ? "" : "; ") + problem;
        throw Failure(text);
    }
}

// --- The table ---

std::string outcomeText(Cause cause, State state, Saving saving) {
    if (impossible(cause, state, saving)) return "–";
    const Expected e = expected(cause, state, saving);
    if (state == State::Start) return "the no-display line; status 1";
    std::string text = e.saved == Saved::Yes  ? "saved"
                       : e.saved == Saved::No ? "kept"
                                              : "kept (saved if the restore had run)";
    if (e.mostMessages() > e.messages)
        text += ", " + std::to_string(e.messages) + " or " + std::to_string(e.mostMessages()) +
                (e.mostMessages() == 1 ? " message" : " messages");
    else if (e.messages == 1)
        text += ", 1 message";
    else if (e.messages > 1)
        text += ", " + std::to_string(e.messages) + " messages";
    if (e.boxAfter) text += ", then the save's box";
    return text;
}

// The columns: each state with the save working, and failing where the cell can make it fail.
std::vector<std::pair<State, Saving>> columns() {
    std::vector<std::pair<State, Saving>> found;
    for (const State state : states) {
        for (const Saving saving : savings) {
            if (!impossible(state, saving)) found.emplace_back(state, saving);
        }
    }
    return found;
}

void printTable() {
    std::printf("| How it ends |");
    for (const auto& [state, saving] : columns())
        std::printf(" %s |", nameOf(state, saving).c_str());
    std::printf("\n|---|");
    for (std::size_t i = 0; i < columns().size(); ++i) std::printf("---|");
    std::printf("\n");
    for (const Cause cause : causes) {
        std::printf("| %s |", nameOf(cause).data());
        for (const auto& [state, saving] : columns())
            std::printf(" %s |", outcomeText(cause, state, saving).c_str());
        std::printf("\n");
    }
    std::set<std::string_view> reasons;
    for (const Cause cause : causes) {
        for (const auto& [state, saving] : columns()) {
            if (const auto reason = impossible(cause, state, saving)) reasons.insert(*reason);
        }
    }
    std::printf("\nThe cells marked – cannot happen:\n\n");
    for (const std::string_view reason : reasons) {
        std::string where;
        for (const Cause cause : causes) {
            for (const auto& [state, saving] : columns()) {
                if (impossible(cause, state, saving) != reason) continue;
                where += std::string(where.empty() ? "" : ", ") + std::string(nameOf(cause)) +
                         " / " + nameOf(state, saving);
            }
        }
        std::printf("- %s: %s.\n", std::string(reason).c_str(), where.c_str());
    }
    std::set<std::string_view> missing;
    for (const State state : states) {
        for (const Saving saving : savings) {
            if (const auto reason = impossible(state, saving)) missing.insert(*reason);
        }
    }
    std::printf("\nThe states with one column only:\n\n");
    for (const std::string_view reason : missing) {
        std::string where;
        for (const State state : states) {
            for (const Saving saving : savings) {
                if (impossible(state, saving) != reason) continue;
                where +=
                    std::string(where.empty() ? "" : ", ") + std::string(nameOf(state)) +
                    (saving == Saving::Works ? " with the save working" : " with the save failing");
            }
        }
        std::printf("- %s: %s.\n", std::string(reason).c_str(), where.c_str());
    }
}

int run(const std::string& program, std::string_view streamName, int every) {
    std::optional<Stream> stream;
    for (const Stream s : streams) {
        if (nameOf(s) == streamName) stream = s;
    }
    if (!stream || every <= 0) return 2;
    // Whatever the program leaves behind comes to the driver instead of init.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    char name[] = "/tmp/tolvane-ending-XXXXXX";
    if (!::mkdtemp(name)) return 2;
    const fs::path work = name;
    // For a look at some cells only: TOLVANE_MATRIX_ONLY="sigterm / typing-box".
    const char* only = std::getenv("TOLVANE_MATRIX_ONLY");
    int ran = 0, failed = 0, skipped = 0, pair = 0;
    {
        Matrix matrix(program, work);
        for (const Cause cause : causes) {
            for (const auto& [state, saving] : columns()) {
                if (impossible(cause, state, saving)) {
                    ++skipped;
                    continue;
                }
                const int thisPair = pair++;
                // What a failing save and a stalled connection add to the end writes through the
                // same few calls on every stream: those pairs take the four streams in turn.
                const bool sampled = cause == Cause::StalledConnection ||
                                     (saving == Saving::Fails && !letterTyped(state));
                const int spread =
                    sampled ? std::max(every, static_cast<int>(streams.size())) : every;
                if (thisPair % spread != static_cast<int>(*stream) % spread) continue;
                const Cell cell{cause, state, saving, *stream};
                if (only && nameOf(cell).find(only) == std::string::npos) continue;
                ++ran;
                try {
                    matrix.runCell(cell, thisPair);
                    std::printf("ok   %s\n", nameOf(cell).c_str());
                } catch (const std::exception& failure) {
                    ++failed;
                    std::printf("FAIL %s: %s\n", nameOf(cell).c_str(), failure.what());
                }
                std::fflush(stdout);
            }
        }
    }
    fs::remove_all(work);
    std::printf("%s: %d cells, %d failed; %d cause and column pairs are impossible\n",
                streamName.data(), ran, failed, skipped);
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    try {
        if (command == "table" && argc == 2) {
            printTable();
            return 0;
        }
        if (command == "run" && (argc == 4 || argc == 5))
            return run(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : 1);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tolvane_ending_matrix: %s\n", error.what());
        return 2;
    }
    std::fputs(
        "usage: tolvane_ending_matrix run PROGRAM terminal|closed|full-pipe|broken-pipe [EVERY]\n"
        "       tolvane_ending_matrix table\n",
        stderr);
    return 2;
}
