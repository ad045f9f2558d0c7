#include "app/session/display.h"

#include <X11/Xauth.h>
#include <dirent.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "base/standard_streams.h"

namespace tolvane::session {

// A copy of how Qt chooses its platform, for saying what it tried: QT_QPA_PLATFORM when not
// empty; else "wayland" when WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland", then "xcb"
// (Debian's default platform); -platform and -platformpluginpath with one dash or two, each
// taking the next argument; -display as the xcb plugin reads it; the names split at ";" and
// ":" and lowercased. Copied from QGuiApplicationPrivate::createPlatformIntegration and
// init_platform (src/gui/kernel/qguiapplication.cpp) and QXcbIntegration's constructor
// (src/plugins/platforms/xcb/qxcbintegration.cpp) of Qt 6.4.2, Debian 12's, and checked against
// Qt 6.8.2, Debian 13's, which do the same. Not copied: Qt skips the values of its other options
// (-platformtheme, -qwindowtitle, ...) before it looks for these, and takes the first part of
// "name:arguments" that is not empty as the name (":xcb" is xcb).
DisplaySetting readDisplaySetting(int argc, char** argv, std::vector<std::string> pluginDirs,
                                  const std::function<const char*(const char*)>& lookup) {
    DisplaySetting setting;
    setting.pluginDirs = std::move(pluginDirs);
    if (const char* platform = lookup("QT_QPA_PLATFORM"); platform && *platform) {
        setting.platform = platform;
        setting.platformSource = "QT_QPA_PLATFORM";
    }
    if (const char* display = lookup("DISPLAY")) setting.x11Display = display;
    // As Qt reads its own arguments: "--platform" is "-platform", the value follows.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!argv[i] || argv[i][0] != '-') continue;
        std::string_view arg = argv[i];
        if (arg.substr(0, 2) == "--") arg.remove_prefix(1);
        if (arg == "-platform") {
            setting.platform = argv[++i];
            setting.platformSource = "-platform";
        } else if (arg == "-display") {
            setting.x11Display = argv[++i];
            setting.x11DisplaySource = "-display";
        } else if (arg == "-platformpluginpath") {
            setting.pluginDirs.insert(setting.pluginDirs.begin(), argv[++i]);
        }
    }
    if (const char* wayland = lookup("WAYLAND_DISPLAY")) setting.waylandDisplay = wayland;
    if (const char* session = lookup("XDG_SESSION_TYPE"))
        setting.waylandSession = std::string_view(session) == "wayland";
    setting.waylandSocket = lookup("WAYLAND_SOCKET") != nullptr;
    if (const char* runtime = lookup("XDG_RUNTIME_DIR")) setting.runtimeDir = runtime;
    return setting;
}

std::vector<std::string> platformsTried(const DisplaySetting& setting) {
    std::vector<std::string> names;
    if (setting.platform.empty()) {
        if (setting.waylandDisplay || setting.waylandSession) names.emplace_back("wayland");
        names.emplace_back("xcb");
        return names;
    }
    // "name:options;name:options", names in any case.
    std::string_view rest = setting.platform;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(';'), rest.size());
        std::string name(rest.substr(0, std::min(rest.find(':'), end)));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!name.empty()) names.push_back(name);
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return names;
}

namespace {

using std::chrono::milliseconds;

class Socket {
public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Socket& operator=(Socket&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

Socket connectUnix(std::string_view path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path) return Socket();
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                               path.size() + (abstract ? 0 : 1));
    if (socket.fd() < 0 ||
        ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), length) != 0)
        return Socket();
    return socket;
}

Socket connectTcp(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return Socket();
    Socket connected;
    for (const addrinfo* at = found; at; at = at->ai_next) {
        Socket socket(::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol));
        if (socket.fd() >= 0 && ::connect(socket.fd(), at->ai_addr, at->ai_addrlen) == 0) {
            connected = std::move(socket);
            break;
        }
    }
    ::freeaddrinfo(found);
    return connected;
}

bool sendAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Anything to read, or the other end gone: an answer either way.
Answer awaitAnswer(int fd, milliseconds timeout) {
    pollfd ready{fd, POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now());
        const int count = ::poll(&ready, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        if (count > 0) return Answer::Answered;
        if (count == 0) return Answer::Silent;
        if (errno != EINTR) return Answer::Absent;
    }
}

// The local display's cookie, found as X clients find it, so that the server has no refused
// connection to log; without one the server still answers, to refuse.
struct Cookie {
    std::string name, data;
};

std::optional<Cookie> cookieFor(int display) {
    std::array<char, 256> host{};
    if (::gethostname(host.data(), host.size() - 1) != 0) return std::nullopt;
    const std::string number = std::to_string(display);
    char name[] = "MIT-MAGIC-COOKIE-1";
    char* names[] = {name};
    int lengths[] = {static_cast<int>(sizeof name - 1)};
    Xauth* auth = ::XauGetBestAuthByAddr(
        FamilyLocal, static_cast<unsigned short>(std::strlen(host.data())), host.data(),
        static_cast<unsigned short>(number.size()), number.c_str(), 1, names, lengths);
    if (!auth) return std::nullopt;
    Cookie cookie{std::string(auth->name, auth->name_length),
                  std::string(auth->data, auth->data_length)};
    ::XauDisposeAuth(auth);
    return cookie;
}

void appendPadded(std::string& to, std::string_view bytes) {
    to.append(bytes);
    to.resize((to.size() + 3) / 4 * 4, '\0');
}

void appendCard16(std::string& to, std::size_t value) {
    to.push_back(static_cast<char>(value & 0xff));
    to.push_back(static_cast<char>((value >> 8) & 0xff));
}

// A connection setup in little-endian byte order for protocol 11.0, with the cookie if there is
// one.
Answer askX11Now(const std::string& name, milliseconds timeout) {
    char* host = nullptr;
    int display = 0, screen = 0;
    if (!::xcb_parse_display(name.c_str(), &host, &display, &screen)) return Answer::Absent;
    const std::string hostName = host ? host : "";
    std::free(host);
    const bool local = hostName.empty() || hostName == "unix";
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
    Socket socket = local ? connectUnix(path, true) : connectTcp(hostName, 6000 + display);
    if (local && socket.fd() < 0) socket = connectUnix(path, false);
    if (socket.fd() < 0) return Answer::Absent;

    const Cookie cookie = local ? cookieFor(display).value_or(Cookie{}) : Cookie{};
    std::string setup = {'l', '\0'};
    appendCard16(setup, 11);
    appendCard16(setup, 0);
    appendCard16(setup, cookie.name.size());
    appendCard16(setup, cookie.data.size());
    appendCard16(setup, 0);
    appendPadded(setup, cookie.name);
    appendPadded(setup, cookie.data);
    if (!sendAll(socket.fd(), setup.data(), setup.size())) return Answer::Absent;
    return awaitAnswer(socket.fd(), timeout);
}

// wl_display.sync on object 1, asking for a callback as object 2; a compositor answers with the
// callback's done event.
Answer askWaylandNow(const std::string& path, milliseconds timeout) {
    Socket socket = connectUnix(path, false);
    if (socket.fd() < 0) return Answer::Absent;
    const std::uint32_t sync[] = {1, (12u << 16) | 0u, 2};
    if (!sendAll(socket.fd(), sync, sizeof sync)) return Answer::Absent;
    return awaitAnswer(socket.fd(), timeout);
}

// Runs the question on a thread of its own and waits for its answer at most a little longer than
// the question's own time: a name look-up or a connect that hangs counts as silence too. A thread
// left waiting ends with the process.
Answer askWithin(std::function<Answer(milliseconds)> ask, milliseconds timeout) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<Answer> answer;
    };
    const auto shared = std::make_shared<Shared>();
    try {
        std::thread([shared, ask = std::move(ask), timeout] {
            const Answer answer = ask(timeout);
            const std::lock_guard lock(shared->mutex);
            shared->answer = answer;
            shared->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return Answer::Answered;  // no thread to ask with: leave the judgement to Qt
    }
    std::unique_lock lock(shared->mutex);
    shared->done.wait_for(lock, timeout + milliseconds(500),
                          [&] { return shared->answer.has_value(); });
    return shared->answer.value_or(Answer::Silent);
}

bool pluginInstalled(const DisplaySetting& setting, std::string_view prefix) {
    std::vector<std::string> folders = setting.pluginDirs;
    if (setting.qtPluginDir) folders.push_back(setting.qtPluginDir() + "/platforms");
    for (const std::string& folder : folders) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) continue;
        bool found = false;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name.substr(0, prefix.size()) == prefix && name.size() > 3 &&
                name.substr(name.size() - 3) == ".so")
                found = true;
        }
        ::closedir(dir);
        if (found) return true;
    }
    return false;
}

enum class Outcome { Unusable, Silent, Usable };

struct Verdict {
    std::string reason;
    Outcome outcome;
};

// How long a silent display was waited for, as its reason says it.
std::string waited(milliseconds timeout) {
    if (timeout.count() % 1000 == 0) return std::to_string(timeout.count() / 1000) + " s";
    return std::to_string(timeout.count()) + " ms";
}

// What the X server named by the setting answered, waited for this long, says.
Verdict x11Verdict(const DisplaySetting& setting, Answer answer, milliseconds timeout) {
    const std::string where = setting.x11DisplaySource == "-display"
                                  ? "-display " + *setting.x11Display
                                  : "DISPLAY=" + *setting.x11Display;
    switch (answer) {
        case Answer::Absent:
            return {"no X server at " + where, Outcome::Unusable};
        case Answer::Silent:
            return {"the X server at " + where + " did not answer within " + waited(timeout),
                    Outcome::Silent};
        case Answer::Answered:
            break;
    }
    return {"the X server at " + where + " refused the connection", Outcome::Usable};
}

Verdict x11Verdict(const DisplaySetting& setting, milliseconds timeout) {
    if (!setting.x11Display || setting.x11Display->empty())
        return {"DISPLAY is not set", Outcome::Unusable};
    if (!pluginInstalled(setting, "libqxcb"))
        return {"Qt's X11 plugin, in libqt6gui6, is not installed", Outcome::Unusable};
    return x11Verdict(setting, askX11(*setting.x11Display, timeout), timeout);
}

Verdict waylandVerdict(const DisplaySetting& setting, milliseconds timeout) {
    std::string reason;
    Outcome outcome = Outcome::Unusable;
    const std::optional<std::string> path = waylandSocketPath(setting);
    if (setting.waylandSocket) {
        reason = "Qt could not use the connection in WAYLAND_SOCKET";
        outcome = Outcome::Usable;
    } else if (!path) {
        reason = "XDG_RUNTIME_DIR is not set";
    } else {
        switch (askWayland(*path, timeout)) {
            case Answer::Absent:
                reason = "no compositor at " + *path;
                break;
            case Answer::Silent:
                reason = "the compositor at " + *path + " did not answer within " + waited(timeout);
                outcome = Outcome::Silent;
                break;
            case Answer::Answered:
                reason = "Qt could not use the compositor at " + *path;
                outcome = Outcome::Usable;
                break;
        }
    }
    if (pluginInstalled(setting, "libqwayland")) return {reason, outcome};
    // Without its plugin Qt never connects: the compositor cannot have held it up.
    const std::string noPlugin = "Qt's Wayland plugin, qt6-wayland, is not installed";
    if (outcome == Outcome::Unusable) return {reason + ", and " + noPlugin, outcome};
    return {noPlugin, Outcome::Unusable};
}

}  // namespace

Answer askX11(const std::string& display, milliseconds timeout) {
    return askWithin([display](milliseconds t) { return askX11Now(display, t); }, timeout);
}

Answer askWayland(const std::string& socketPath, milliseconds timeout) {
    return askWithin([socketPath](milliseconds t) { return askWaylandNow(socketPath, t); },
                     timeout);
}

struct ConnectionQuestion::Shared {
    std::mutex mutex;
    xcb_connection_t* connection;
};

ConnectionQuestion::ConnectionQuestion(xcb_connection_t* connection)
    : shared_(std::make_shared<Shared>()) {
    shared_->connection = connection;
}

Answer ConnectionQuestion::ask(milliseconds timeout) const {
    return askWithin(
        [shared = shared_](milliseconds t) {
            const auto end = std::chrono::steady_clock::now() + t;
            std::unique_lock lock(shared->mutex);
            xcb_connection_t* connection = shared->connection;
            if (!connection) return Answer::Answered;
            const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(connection);
            if (xcb_flush(connection) <= 0) return Answer::Answered;
            for (;;) {
                void* reply = nullptr;
                xcb_generic_error_t* error = nullptr;
                if (xcb_poll_for_reply(connection, cookie.sequence, &reply, &error) != 0) {
                    std::free(reply);
                    std::free(error);
                    return Answer::Answered;
                }
                if (std::chrono::steady_clock::now() >= end) {
                    xcb_discard_reply(connection, cookie.sequence);
                    return Answer::Silent;
                }
                lock.unlock();
                std::this_thread::sleep_for(milliseconds(10));
                lock.lock();
                if (!shared->connection) return Answer::Answered;
            }
        },
        timeout);
}

void ConnectionQuestion::withdraw() {
    const std::lock_guard lock(shared_->mutex);
    shared_->connection = nullptr;
}

std::optional<std::string> waylandSocketPath(const DisplaySetting& setting) {
    // As the Wayland client library finds it: the name, by default wayland-0, in the runtime
    // folder, unless the name is a whole path.
    const std::string name =
        setting.waylandDisplay ? *setting.waylandDisplay : std::string("wayland-0");
    if (!name.empty() && name.front() == '/') return name;
    if (!setting.runtimeDir || setting.runtimeDir->empty()) return std::nullopt;
    return *setting.runtimeDir + "/" + name;
}

Diagnosis diagnose(const DisplaySetting& setting, milliseconds timeout, bool stopAtSilence) {
    Diagnosis diagnosis;
    bool waylandTried = false;
    for (const std::string& name : platformsTried(setting)) {
        Verdict verdict;
        if (name == "xcb") {
            verdict = x11Verdict(setting, timeout);
            verdict.reason = "X11: " + verdict.reason;
        } else if (name.rfind("wayland", 0) == 0) {
            waylandTried = true;
            verdict = waylandVerdict(setting, timeout);
            verdict.reason = "Wayland: " + verdict.reason;
        } else {
            // One of Qt's other platforms: nothing here knows how to ask it.
            verdict = {name + ": could not be opened", Outcome::Usable};
        }
        diagnosis.reasons.push_back(verdict.reason);
        if (stopAtSilence && verdict.outcome != Outcome::Unusable) {
            diagnosis.silent = verdict.outcome == Outcome::Silent;
            break;
        }
    }
    if (setting.platform.empty() && !waylandTried)
        diagnosis.reasons.emplace_back("Wayland: WAYLAND_DISPLAY is not set");
    return diagnosis;
}

std::string noDisplayLine(const DisplaySetting& setting, const Diagnosis& diagnosis) {
    std::string line = "Tolvane: needs a graphical session, but no display could be opened (";
    std::string_view separator;
    if (!setting.platform.empty()) {
        line += setting.platformSource == "-platform" ? "-platform " + setting.platform
                                                      : "QT_QPA_PLATFORM=" + setting.platform;
        separator = "; ";
    }
    for (const std::string& reason : diagnosis.reasons) {
        line.append(separator).append(reason);
        separator = "; ";
    }
    return line + ")";
}

// --- The watch ---

struct DisplayWatch::State {
    State() { ::sem_init(&armed, 0, 0); }
    ~State() { ::sem_destroy(&armed); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    Question question;
    std::function<void(const std::string&)> onSilence;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    // Posted by arm(), which a signal handler may call: a semaphore is what it may touch.
    sem_t armed{};
};

namespace {

std::chrono::nanoseconds cpuTimeOf(clockid_t clock) {
    timespec spent{};
    if (::clock_gettime(clock, &spent) != 0) return std::chrono::nanoseconds::max();
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

}  // namespace

DisplayWatch::DisplayWatch(Question question,
                           std::function<void(const std::string& said)> onSilence, From from)
    : state_(std::make_shared<State>()) {
    state_->question = std::move(question);
    state_->onSilence = std::move(onSilence);
    clockid_t clock{};
    if (::pthread_getcpuclockid(::pthread_self(), &clock) != 0) return;
    try {
        std::thread([state = state_, clock, from] {
            if (from == From::armed) {
                while (::sem_wait(&state->armed) != 0 && errno == EINTR) {
                }
            }
            using Clock = std::chrono::steady_clock;
            // Waiting: less than this much work in a whole tick.
            constexpr auto tick = milliseconds(250);
            constexpr auto working = std::chrono::milliseconds(2);
            constexpr auto idleBeforeAsking = std::chrono::seconds(1);
            auto lastCpu = cpuTimeOf(clock);
            auto idleSince = Clock::now();
            std::unique_lock lock(state->mutex);
            while (!state->wake.wait_for(lock, tick, [&] { return state->done; })) {
                const auto cpu = cpuTimeOf(clock);
                if (cpu - lastCpu > working) idleSince = Clock::now();
                lastCpu = cpu;
                if (Clock::now() - idleSince < idleBeforeAsking) continue;
                const auto asked = Clock::now();
                lock.unlock();
                const std::optional<std::string> silence = state->question();
                lock.lock();
                // Only a thread that is still waiting is judged: one that got what it waited for
                // while the question ran has gone back to work.
                const auto spent = cpuTimeOf(clock) - lastCpu;
                const bool stillWaiting = spent <= working * ((Clock::now() - asked) / tick + 1);
                if (silence && stillWaiting && !state->done) state->onSilence(*silence);
                // Answered: asked again only after another whole second of waiting.
                lastCpu = cpuTimeOf(clock);
                idleSince = Clock::now();
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the wait goes unwatched, as it always went.
    }
}

void DisplayWatch::arm() noexcept { ::sem_post(&state_->armed); }

DisplayWatch::~DisplayWatch() {
    const std::lock_guard lock(state_->mutex);
    state_->done = true;
    state_->wake.notify_all();
    // A watch still waiting to be armed wakes to find it done.
    ::sem_post(&state_->armed);
}

// --- The application object ---

namespace {

// Where the environment tells Qt to look for its platform plugins.
std::vector<std::string> platformPluginDirs() {
    std::vector<std::string> dirs;
    if (const char* path = std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH")) dirs.emplace_back(path);
    if (const char* paths = std::getenv("QT_PLUGIN_PATH")) {
        std::string_view rest = paths;
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find(':'), rest.size());
            if (end > 0) dirs.push_back(std::string(rest.substr(0, end)) + "/platforms");
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
    }
    return dirs;
}

// Qt's own folder. Asked only once Qt has given up, or from the watch while Qt waits on a display,
// which it does once it has loaded its platform plugin from there: Qt's answer is made by then,
// and only read.
std::string qtPluginDir() { return QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString(); }

const DisplaySetting* startSetting = nullptr;
std::atomic_flag noDisplayWritten = ATOMIC_FLAG_INIT;

// Once, from whichever thread comes first; the other waits for the end.
[[noreturn]] void endWithoutDisplay(const std::string& line) {
    if (!noDisplayWritten.test_and_set()) {
        writeStandardError(line);
        ::_exit(1);
    }
    for (;;) ::pause();
}

// Messages Qt logs while the application object is being made. They are held back, so that a
// start that fails says one thing only; a start that succeeds passes them on as Qt would have.
std::mutex heldMutex;
std::vector<QString> heldMessages;

void holdStartMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Qt gives up on every platform it tried, and would abort next.
    if (type == QtFatalMsg && startSetting)
        endWithoutDisplay(
            noDisplayLine(*startSetting, diagnose(*startSetting, DisplayWatch::answerTimeout)));
    const std::lock_guard lock(heldMutex);
    heldMessages.push_back(qFormatLogMessage(type, context, text));
}

void passMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    writeStandardError(qFormatLogMessage(type, context, text).toLocal8Bit().toStdString());
}

}  // namespace

OpenedDisplay openApplication(int& argc, char** argv) {
    static const DisplaySetting setting = [&] {
        DisplaySetting read = readDisplaySetting(argc, argv, platformPluginDirs(), std::getenv);
        read.qtPluginDir = qtPluginDir;
        return read;
    }();
    startSetting = &setting;
    qInstallMessageHandler(holdStartMessages);
    // An X server that another client has grabbed takes new connections and answers them only
    // once the grab is over, and may then drop those made meanwhile (Xvfb drops some): Qt's own
    // connection would be lost with them. So when Qt goes to X11 first, the server is asked first,
    // as patiently, and Qt connects once it has answered.
    if (const std::vector<std::string> tried = platformsTried(setting);
        !tried.empty() && tried.front() == "xcb" && setting.x11Display &&
        !setting.x11Display->empty()) {
        const Answer answer = askX11(*setting.x11Display, startPatience);
        if (answer == Answer::Silent) {
            Diagnosis diagnosis;
            diagnosis.reasons.push_back("X11: " +
                                        x11Verdict(setting, answer, startPatience).reason);
            diagnosis.silent = true;
            if (setting.platform.empty())
                diagnosis.reasons.emplace_back("Wayland: WAYLAND_DISPLAY is not set");
            endWithoutDisplay(noDisplayLine(setting, diagnosis));
        }
    }
    OpenedDisplay opened;
    {
        const DisplayWatch watch(
            [] {
                const Diagnosis diagnosis = diagnose(setting, startPatience, true);
                return diagnosis.silent ? std::optional(noDisplayLine(setting, diagnosis))
                                        : std::nullopt;
            },
            endWithoutDisplay);
        opened.application = std::make_unique<QApplication>(argc, argv);
    }
    qInstallMessageHandler(passMessage);
    {
        const std::lock_guard lock(heldMutex);
        for (const QString& message : std::exchange(heldMessages, {}))
            writeStandardError(message.toLocal8Bit().toStdString());
    }
    // Qt's offscreen platform answers as X11 too, with no connection.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        opened.x11 = x11->connection();
    return opened;
}

}  // namespace tolvane::session
