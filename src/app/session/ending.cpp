#include "app/session/ending.h"

#include <sys/socket.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/form.h"
#include "app/session/display.h"
#include "base/standard_streams.h"

namespace tolvane::session {

void writeError(const std::string& text) { writeStandardError("Tolvane: " + text); }

// --- What the window system says of the window ---

// Qt drops a close request for a window that a modal box blocks, so a window manager's close
// (or a session's) would go unanswered until someone closes the box; and Qt takes no notice when
// another client destroys the window (as `xdotool windowclose` does), leaving the program running
// with nothing on screen. On X11 both are seen here, before Qt handles them. The server's word
// that the window was destroyed begins the end at once; boxes and lists go once the events read
// with it have been handled. A close request is answered then too (boxes dismissed, the window
// closed), and is not consumed: when nothing blocks the window, Qt closes it as usual, and
// whichever comes second does nothing. The errors of Qt's own requests on a window that no longer
// exists are dropped.
class Ending::WindowEvents : public QAbstractNativeEventFilter {
public:
    WindowEvents(xcb_connection_t* connection, Ending& ending)
        : connection_(connection), ending_(ending) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
            case 0:
                return destroyed_ != 0 &&
                       static_cast<const xcb_generic_error_t*>(message)->resource_id == destroyed_;
            case XCB_CLIENT_MESSAGE:
                closeRequest(*static_cast<const xcb_client_message_event_t*>(message));
                return false;
            case XCB_DESTROY_NOTIFY:
                destroyNotify(*static_cast<const xcb_destroy_notify_event_t*>(message));
                return false;
            default:
                return false;
        }
    }

private:
    // The window's id while Qt still has it: Qt destroying its own window forgets the id first.
    WId window() const {
        return ending_.window_ && ending_.window_->testAttribute(Qt::WA_WState_Created)
                   ? ending_.window_->internalWinId()
                   : 0;
    }

    void closeRequest(const xcb_client_message_event_t& client) {
        const WId ours = window();
        if (ours == 0 || client.window != ours || client.format != 32) return;
        if (!atomsKnown_) {
            wmProtocols_ = atom("WM_PROTOCOLS");
            wmDeleteWindow_ = atom("WM_DELETE_WINDOW");
            atomsKnown_ = true;
        }
        if (client.type == wmProtocols_ && client.data.data32[0] == wmDeleteWindow_) later();
    }

    // The end begins with the server's word, whatever Qt then makes of its lost window.
    void destroyNotify(const xcb_destroy_notify_event_t& destroy) {
        const WId ours = window();
        if (ours == 0 || destroy.window != ours) return;
        destroyed_ = destroy.window;
        ending_.windowDestroyed();
    }

    void later() {
        QMetaObject::invokeMethod(
            &ending_, [ending = &ending_] { ending->closeRequested(); }, Qt::QueuedConnection);
    }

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
    std::uint32_t destroyed_ = 0;
};

// --- The end of the session ---

namespace {
// Set on a box whose text the end has kept, so that it is written once.
constexpr const char* textTaken = "tolvaneTextTaken";
}  // namespace

Ending::Ending(xcb_connection_t* x11) {
    // The end is this class's business: Qt's last-window rule can be cancelled by a list that
    // opens before its quit event is delivered.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (x11) {
        // Qt waits for the X server's answer to many a request (where the pointer is, when a box
        // or the window hides; a shared image, when one paints; the wake-up of its reader thread,
        // at its teardown): a server that has stopped answering this connection (frozen, or at
        // the far end of a link or channel that died without a word, while it answers others)
        // keeps the program in that wait for good, where no end can reach it. Once the end has
        // begun, the connection is asked whenever the program has been waiting a whole second;
        // when it does not answer, it is cut. Qt's wait then returns, and the end goes on as it
        // does when the display is lost: the save, then status 0.
        question_ = std::make_unique<ConnectionQuestion>(x11);
        const int socket = xcb_get_file_descriptor(x11);
        endWatch_ = std::make_unique<DisplayWatch>(
            [question = *question_]() -> std::optional<std::string> {
                if (question.ask(endWatchAnswerTimeout) != Answer::Silent) return std::nullopt;
                return "the X server does not answer";
            },
            [socket](const std::string&) { ::shutdown(socket, SHUT_RDWR); },
            DisplayWatch::From::armed);
        armedBySignal_.store(endWatch_.get());
    }
}

void Ending::watch(QWidget& window) {
    window_ = &window;
    window_->installEventFilter(this);
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Qt's offscreen platform answers as X11 too, with no connection.
    if (x11 && x11->connection()) {
        windowEvents_ = std::make_unique<WindowEvents>(x11->connection(), *this);
        qApp->installNativeEventFilter(windowEvents_.get());
    }
}

Ending::~Ending() {
    if (savingOnExit_ == this) savingOnExit_ = nullptr;
    // A handler on another thread may have the watch in hand; it lets go within instructions.
    armedBySignal_.store(nullptr);
    while (inSignalArrived_.load() != 0) std::this_thread::yield();
    if (question_) question_->withdraw();
    endWatch_.reset();
    if (!qApp) return;
    if (windowEvents_) qApp->removeNativeEventFilter(windowEvents_.get());
    if (inputStopped_) qApp->removeEventFilter(this);
}

void Ending::closeApplication(std::unique_ptr<QApplication> application) {
    if (question_) question_->withdraw();
    armedBySignal_.store(nullptr);
    while (inSignalArrived_.load() != 0) std::this_thread::yield();
    endWatch_.reset();
    if (windowEvents_) qApp->removeNativeEventFilter(windowEvents_.get());
    windowEvents_.reset();
    if (inputStopped_) qApp->removeEventFilter(this);
    inputStopped_ = false;
    // Qt's teardown waits on the display too (its reader thread ends on an event that comes back
    // from the server). The save and the messages are out by now: a teardown that has waited a
    // second and this long again ends the process where it stands, with status 0.
    const DisplayWatch teardown(
        [] {
            std::this_thread::sleep_for(endWatchAnswerTimeout);
            return std::optional<std::string>("Qt's teardown waits");
        },
        [](const std::string&) { std::_Exit(0); });
    application.reset();
}

ErrorSink Ending::errorSink(std::function<QWidget*()> parent) {
    return [this, parent = std::move(parent)](const std::string& text) { report(text, parent); };
}

bool Ending::boxAllowed() const {
    // A signal seen or not yet seen: a session that ends may have nobody left to close a box.
    if (signalled_.load()) return false;
    return state_ == State::Running || (state_ == State::Saving && closedWhileRunning_);
}

void Ending::report(const std::string& text, const std::function<QWidget*()>& parent) {
    if (!boxAllowed()) {
        deferred_.push_back(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(TForm1::ApplicationTitle),
                    QString::fromStdString(text), QMessageBox::Ok, parent ? parent() : nullptr);
    box.exec();
}

bool Ending::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close)
        closeBegins();
    else if (inputStopped_ && event->isInputEvent() && inWindow(watched))
        return true;
    return QObject::eventFilter(watched, event);
}

// The window has no close handler of its own, so its close event is the close itself.
void Ending::closeBegins() {
    if (state_ != State::Running) return;
    state_ = State::Unwinding;
    closedWhileRunning_ = loopRunning_ && !signalled_.load();
    if (endWatch_) endWatch_->arm();
    stopInput();
    closePopups();
    QCoreApplication::exit(0);
}

void Ending::forcedBegins() {
    if (state_ == State::Running) state_ = State::Unwinding;
    closedWhileRunning_ = false;
    if (endWatch_) endWatch_->arm();
}

void Ending::closeRequested() {
    if (state_ != State::Running || !window_) return;
    dismissBoxes();
    if (!window_->close() && state_ == State::Running) {
        closeBegins();
        window_->hide();
    }
}

void Ending::windowDestroyed() {
    if (state_ != State::Running) return;
    forcedBegins();
    // Boxes and lists go once the events read with this one have been handled.
    QMetaObject::invokeMethod(this, &Ending::unwind, Qt::QueuedConnection);
}

void Ending::endNow() {
    forcedBegins();
    unwind();
}

void Ending::unwind() {
    stopInput();
    dismissBoxes();
    closePopups();
    if (window_) window_->hide();
    QCoreApplication::exit(0);
}

void Ending::runLoop() {
    if (state_ == State::Running) {
        loopRunning_ = true;
        QApplication::exec();
        loopRunning_ = false;
        // The loop was quit without an end (a measuring tool does): as a close.
        if (state_ == State::Running) closedWhileRunning_ = !signalled_.load();
    }
    state_ = State::Saving;
}

void Ending::signalArrived() noexcept {
    signalled_.store(true);
    ++inSignalArrived_;
    if (DisplayWatch* watch = armedBySignal_.load()) watch->arm();
    --inSignalArrived_;
}

void Ending::saveOnExit(std::function<void()> save) {
    static const bool registered = std::atexit(&Ending::processExiting) == 0;
    if (!registered) return;
    exitSave_ = std::move(save);
    exitThread_ = std::this_thread::get_id();
    savingOnExit_ = this;
}

// Runs inside exit(), on the thread that called it: Qt calls it from the event loop of the main
// thread, where no handler of the form is half done, or only one that waits for its box (the form
// then decides whether its controls may be saved). Another thread must not touch the form; its
// exit() ends the process as it always would.
void Ending::processExiting() {
    Ending* ending = savingOnExit_;
    if (!ending || std::this_thread::get_id() != ending->exitThread_) return;
    savingOnExit_ = nullptr;
    ending->forcedBegins();
    ending->state_ = State::Saving;
    // A box still open when the display went can be read no more: its text is written after the
    // save, as a signal's end writes it.
    if (qApp) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible() && !box->property(textTaken).toBool())
                ending->deferred_.push_back(box->text().toStdString());
        }
    }
    if (ending->exitSave_) ending->exitSave_();
    ending->writeDeferred();
    // The display is gone; the rest of Qt's clean-up has nothing left to do for the user.
    std::_Exit(0);
}

void Ending::writeDeferred() {
    for (const std::string& text : std::exchange(deferred_, {})) writeError(text);
}

// Input that was already on its way when the window closed would otherwise still reach it: a
// press would drop a list open, a key would raise a box, in a window that is gone. The box of the
// close-time save keeps its own.
void Ending::stopInput() {
    if (inputStopped_) return;
    inputStopped_ = true;
    qApp->installEventFilter(this);
}

bool Ending::inWindow(const QObject* object) const {
    for (; object; object = object->parent()) {
        if (qobject_cast<const QMessageBox*>(object)) return false;
        if (object == window_) return true;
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
// returns once its box is gone. The texts are kept oldest first.
void Ending::dismissBoxes() {
    std::vector<std::string> texts;
    for (int round = 0; round < 64; ++round) {
        const QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal) break;
        if (auto* box = qobject_cast<QMessageBox*>(modal.data())) {
            texts.push_back(box->text().toStdString());
            box->setProperty(textTaken, true);
            box->done(QMessageBox::Ok);
        } else {
            modal->close();
        }
        if (modal && modal->isVisible()) modal->hide();
    }
    deferred_.insert(deferred_.end(), texts.rbegin(), texts.rend());
}

}  // namespace tolvane::session
