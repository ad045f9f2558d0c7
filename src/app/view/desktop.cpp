#include "app/view/desktop.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QImageReader>
#include <QLocale>
#include <QMessageBox>
#include <QProxyStyle>
#include <QResource>
#include <QStyleFactory>
#include <QUrl>
#include <array>
#include <cerrno>
#include <csignal>

#include "app/form.h"
#include "app/view/font_book.h"
#include "app/view/picture_pixels.h"

namespace tolvane::view {

namespace {

// Fusion, with tabs as narrow as the six page captions need to share the page control's width,
// and lists that drop down below their box showing as many items as each list asks for (a
// menu-like popup would ignore that count).
class LayoutStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace) return 12;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

}  // namespace

void prepareApplication() {
    QApplication::setApplicationName(QString::fromUtf8(TForm1::ApplicationTitle));
    // Every place and size is in pixels; the layout was checked against Fusion's metrics, and a
    // desktop style with wider frames would cut texts off.
    QApplication::setStyle(new LayoutStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    // The window font everywhere, the error box and tooltips included: one face, loaded once.
    QApplication::setFont(fontFor(windowFont));
    // Lets a Wayland compositor find the desktop entry, and with it the icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(desktopFileId));
    QIcon icon;
    icon.addPixmap(readPicture(applicationIcon, qApp->devicePixelRatio()));
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

QPixmap readPicture(std::string_view resource, qreal devicePixelRatio) {
    const QString name =
        QString::fromUtf8(resource.data(), static_cast<qsizetype>(resource.size()));
    if (devicePixelRatio > 1.0) {
        // Dense screens get the picture drawn at twice the size, kept as PNG.
        QImageReader reader(name + QStringLiteral("@2x.png"), QByteArrayLiteral("png"));
        reader.setAutoDetectImageFormat(false);
        QPixmap pixmap = QPixmap::fromImage(reader.read());
        pixmap.setDevicePixelRatio(2.0);
        return pixmap;
    }
    // Stored decoded and uncompressed, so the resource's bytes are read where they lie.
    return QPixmap::fromImage(
        imageFromPixels(QResource(name + QStringLiteral(".pixels")).uncompressedData()));
}

char decimalSeparatorFrom(QStringView decimalPoint) {
    if (decimalPoint.size() != 1) return '.';
    const char16_t c = decimalPoint.front().unicode();
    // Digits, signs, the exponent letter and blanks would make numbers ambiguous.
    const bool plain = c > u' ' && c < 0x7f && !(c >= u'0' && c <= u'9') && c != u'+' &&
                       c != u'-' && c != u'E' && c != u'e';
    return plain ? static_cast<char>(c) : '.';
}

char systemDecimalSeparator() { return decimalSeparatorFrom(QLocale::system().decimalPoint()); }

ErrorSink errorBoxSink(std::function<QWidget*()> parent) {
    return [parent = std::move(parent)](const std::string& text) {
        QMessageBox box(QMessageBox::Critical, QString::fromUtf8(TForm1::ApplicationTitle),
                        QString::fromStdString(text), QMessageBox::Ok, parent ? parent() : nullptr);
        box.exec();
    };
}

void openWithDesktop(const std::string& address) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

namespace {

constexpr std::array<int, 3> endingSignals{SIGTERM, SIGINT, SIGHUP};
// Written by the handler, read by the event loop. Never closed: a signal may arrive until the
// process has ended.
std::array<int, 2> signalPipe{-1, -1};
volatile std::sig_atomic_t signalReceived = 0;

void onEndingSignal(int) {
    const int saved = errno;
    signalReceived = 1;
    const char byte = 1;
    // Full after a storm of signals: one byte waiting is as good as many.
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0,
                                          signalPipe.data()) != 0)
        signalPipe = {-1, -1};
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    // Every handler blocks the others, so a storm of them never nests.
    for (const int signal : endingSignals) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (const int signal : endingSignals) ::sigaction(signal, &action, nullptr);
}

void TerminationSignals::listen(std::function<void()> onSignal) {
    if (signalPipe[1] < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, qApp,
                     [onSignal = std::move(onSignal)] {
                         char bytes[64];
                         while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
                         }
                         if (onSignal) onSignal();
                     });
}

bool TerminationSignals::received() const { return signalReceived != 0; }

// The handlers stay: the default action would end the program, before its end had run, at the
// next signal of a storm.
TerminationSignals::~TerminationSignals() = default;

}  // namespace tolvane::view
