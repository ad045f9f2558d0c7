#include "app/view/ending.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tolvane::view {

void writeError(const std::string& text) {
    std::fprintf(stderr, "Tolvane: %s\n", text.c_str());
    std::fflush(stderr);
}

// --- No display ---

namespace {

// Messages Qt logs while the application object is being made. They are held back, so that a
// start that fails says one thing only; a start that succeeds passes them on as Qt would have.
std::mutex heldMutex;
std::vector<QString> heldMessages;

void holdStartMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Qt gives up on the platform, and would abort next.
        const std::string line =
            noDisplayMessage(std::getenv("DISPLAY"), std::getenv("QT_QPA_PLATFORM"));
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        _exit(1);
    }
    const std::lock_guard lock(heldMutex);
    heldMessages.push_back(qFormatLogMessage(type, context, text));
}

}  // namespace

std::string noDisplayMessage(const char* display, const char* platform) {
    std::string line = "Tolvane: needs a graphical session, but no display could be opened (";
    if (display && *display)
        line += std::string("DISPLAY=") + display;
    else
        line += "DISPLAY is not set";
    if (platform && *platform) line += std::string(", QT_QPA_PLATFORM=") + platform;
    return line + ")";
}

std::unique_ptr<QApplication> openApplication(int& argc, char** argv) {
    const QtMessageHandler previous = qInstallMessageHandler(holdStartMessages);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    const std::lock_guard lock(heldMutex);
    for (const QString& message : std::exchange(heldMessages, {}))
        std::fprintf(stderr, "%s\n", qPrintable(message));
    return application;
}

// --- A window-manager close while a box blocks the window ---

// Qt drops a close request for a window that a modal box blocks, so a window manager's close
// (or a session's) would go unanswered until someone closes the box. On X11 the request is
// seen here, before Qt drops it, and the program answers it itself once the events read with it
// have been handled: the box is dismissed and the window closed. The request is not consumed:
// when nothing blocks the window, Qt closes it as usual, and whichever comes second does
// nothing.
class Ending::CloseWhileBlocked : public QAbstractNativeEventFilter {
public:
    CloseWhileBlocked(xcb_connection_t* connection, Ending& ending)
        : connection_(connection), ending_(ending) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        const WId window = ending_.window_.internalWinId();
        if (window == 0 || client->window != window || client->format != 32) return false;
        if (!atomsKnown_) {
            wmProtocols_ = atom("WM_PROTOCOLS");
            wmDeleteWindow_ = atom("WM_DELETE_WINDOW");
            atomsKnown_ = true;
        }
        if (client->type == wmProtocols_ && client->data.data32[0] == wmDeleteWindow_) {
            QMetaObject::invokeMethod(
                &ending_, [ending = &ending_] { ending->closeRequested(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    xcb_atom_t atom(std::string_view name) {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection_, 1, static_cast<std::uint16_t>(name.size()), name.data());
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    }

    xcb_connection_t* connection_;
    Ending& ending_;
    bool atomsKnown_ = false;
    xcb_atom_t wmProtocols_ = XCB_ATOM_NONE;
    xcb_atom_t wmDeleteWindow_ = XCB_ATOM_NONE;
};

// --- The end of the session ---

Ending::Ending(QWidget& window) : window_(window) {
    // The end is this class's business: Qt's last-window rule can be cancelled by a list that
    // opens before its quit event is delivered.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    window_.installEventFilter(this);
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        closeWhileBlocked_ = std::make_unique<CloseWhileBlocked>(x11->connection(), *this);
        qApp->installNativeEventFilter(closeWhileBlocked_.get());
    }
}

Ending::~Ending() {
    if (savingOnExit_ == this) savingOnExit_ = nullptr;
    if (closeWhileBlocked_) qApp->removeNativeEventFilter(closeWhileBlocked_.get());
    if (inputStopped_) qApp->removeEventFilter(this);
}

bool Ending::eventFilter(QObject* watched, QEvent* event) {
    // Closing the window hides it; a minimised window gets a spontaneous hide and stays visible.
    if (watched == &window_ && event->type() == QEvent::Hide && !event->spontaneous() &&
        !window_.isVisible())
        windowClosed();
    else if (inputStopped_ && event->isInputEvent() && inWindow(watched))
        return true;
    return QObject::eventFilter(watched, event);
}

void Ending::windowClosed() {
    if (state_ != State::Running) return;
    state_ = State::Closing;
    stopInput();
    closePopups();
    QCoreApplication::exit(0);
}

void Ending::closeRequested() {
    if (state_ != State::Running) return;
    dismissBoxes();
    if (!window_.close()) window_.hide();
}

void Ending::endNow() {
    state_ = State::Forced;
    stopInput();
    dismissBoxes();
    closePopups();
    window_.hide();
    QCoreApplication::exit(0);
}

void Ending::saveOnExit(std::function<void()> save) {
    static const bool registered = std::atexit(&Ending::processExiting) == 0;
    if (!registered) return;
    exitSave_ = std::move(save);
    exitThread_ = std::this_thread::get_id();
    savingOnExit_ = exitSave_ ? this : nullptr;
}

// Runs inside exit(), on the thread that called it: Qt calls it from the event loop of the main
// thread, where no handler of the form is half done, or only one that waits for its box. Another
// thread must not touch the form; its exit() ends the process as it always would.
void Ending::processExiting() {
    Ending* ending = savingOnExit_;
    if (!ending || std::this_thread::get_id() != ending->exitThread_) return;
    savingOnExit_ = nullptr;
    ending->state_ = State::Forced;
    ending->exitSave_();
    std::fflush(nullptr);
    // The display is gone; the rest of Qt's clean-up has nothing left to do for the user.
    std::_Exit(0);
}

void Ending::loopEnded() {
    if (state_ != State::Forced) state_ = State::Closed;
}

// Input that was already on its way when the window closed would otherwise still reach it: a
// press would drop a list open, a key would raise a box, in a window that is gone. The boxes of
// the close-time save keep theirs.
void Ending::stopInput() {
    if (inputStopped_) return;
    inputStopped_ = true;
    qApp->installEventFilter(this);
}

bool Ending::inWindow(const QObject* object) const {
    for (; object; object = object->parent()) {
        if (qobject_cast<const QMessageBox*>(object)) return false;
        if (object == &window_) return true;
    }
    return false;
}

void Ending::closePopups() {
    // Bounded: a popup that refuses to close is hidden, so each round removes one.
    for (int round = 0; round < 16; ++round) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) return;
        if (!popup->close() || popup->isVisible()) popup->hide();
    }
}

// Innermost first, as each box runs an event loop nested in the one of the box before it; each
// returns once its box is gone. The texts are written oldest first.
void Ending::dismissBoxes() {
    std::vector<std::string> texts;
    for (int round = 0; round < 64; ++round) {
        const QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal) break;
        if (auto* box = qobject_cast<QMessageBox*>(modal.data())) {
            texts.push_back(box->text().toStdString());
            box->done(QMessageBox::Ok);
        } else {
            modal->close();
        }
        if (modal && modal->isVisible()) modal->hide();
    }
    for (auto text = texts.rbegin(); text != texts.rend(); ++text) writeError(*text);
}

}  // namespace tolvane::view
